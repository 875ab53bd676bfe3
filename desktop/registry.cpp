/*
 * Implements a registry of keys and typed values on top of one text file per root. A handle holds
 * only a root number and a path, so queries and opens load and parse the whole file again and see
 * what other processes have saved. Changes go through modifyStore, which locks, loads, applies a
 * callback and saves. Paths and names compare without regard to ASCII case but keep their
 * spelling. The set of open handles is shared by all calls and decides which handles are accepted.
 */
#include "desktop/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "desktop/product.h"
#include "desktop/replacement_file.h"

namespace desktop {

// What a handle points to. It holds no values, so it stays usable when the file changes; if its
// key is gone from the file, calls that look it up return kRegNotFound.
class RegistryKey {
public:
    RegistryKey(int root, std::string path, bool predefined)
        : root(root), path(std::move(path)), predefined(predefined) {}
    int root;          // 0 current user, 1 local machine, 2 classes root
    std::string path;  // components joined by '\', as first written; empty for the root
    // Marks the three static roots, which regCloseKey must not delete.
    bool predefined;
};

namespace {

RegistryKey gCurrentUser(0, "", true);
RegistryKey gLocalMachine(1, "", true);
RegistryKey gClassesRoot(2, "", true);

// Indexed by RegistryKey::root, so the order must match the root numbers.
const char* const kRootFiles[] = {"current-user.reg", "local-machine.reg", "classes-root.reg"};
constexpr std::string_view kHeader = "desktop-settings 1";
// A store file larger than this is not read (it cannot be one of ours).
constexpr std::size_t kMaxFileSize = 256u * 1024u * 1024u;

// The handles given out by newHandle and not yet closed.
std::set<const RegistryKey*>& openKeys() {
    static std::set<const RegistryKey*> keys;
    return keys;
}

// Compares only the pointer value and does not look inside the key, so a handle that was closed
// can be rejected without reading freed memory.
bool validKey(HKEY key) {
    if (!key) return false;
    if (key == &gCurrentUser || key == &gLocalMachine || key == &gClassesRoot) return true;
    return openKeys().count(key) != 0;
}

// Folds only A to Z, independent of the locale; bytes of other characters are unchanged, so
// accented letters still differ by case.
std::string fold(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Joins a parent path and a backslash-separated sub path, dropping empty components.
std::string joinPath(const std::string& parent, const char* sub) {
    std::string out = parent;
    if (!sub) return out;
    std::string_view rest(sub);
    // Parent "Software" with sub path "\App\\Main" gives "Software\App\Main": the empty parts
    // before and between the backslashes are skipped.
    while (!rest.empty()) {
        std::size_t cut = rest.find('\\');
        std::string_view part = rest.substr(0, cut);
        if (!part.empty()) {
            if (!out.empty()) out += '\\';
            out.append(part);
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return out;
}

struct Value {
    std::string name;
    std::uint32_t type = kRegNone;
    std::vector<unsigned char> data;
};

struct Key {
    // As first written, while the map is keyed by the folded form. Apart from the root, an empty
    // path marks an entry that operator[] has just made; parseStore and regCreateKey rely on this.
    std::string path;
    std::vector<Value> values;

    Value* find(std::string_view name) {
        std::string f = fold(name);
        for (Value& v : values)
            if (fold(v.name) == f) return &v;
        return nullptr;
    }
};

struct Store {
    // A std::map keeps its entries in place as others are added, so pointers to a Key stay valid.
    // Its sorted order also puts a key before its subkeys in the saved file.
    std::map<std::string, Key> keys;  // by folded path; the root ("") always exists

    Store() { keys[""] = Key{}; }
    Key* find(const std::string& path) {
        auto it = keys.find(fold(path));
        return it == keys.end() ? nullptr : &it->second;
    }
};

// ---- file format -------------------------------------------------------
//
//   desktop-settings 1
//   key <path>
//   value <name> <type> <hex bytes or ->
//
// Paths and names are written with %XX escapes for blanks, control bytes,
// bytes above 0x7E, '%' and '@'; a lone "@" stands for the empty path or name.

std::string escape(std::string_view s) {
    // "My App" becomes "My%20App". A name that is really "@" is written "%40", so it cannot be
    // confused with the empty one.
    if (s.empty()) return "@";
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // Blanks separate the fields and newlines end the records, so neither may appear
        // unescaped.
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '@') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescape(std::string_view s, std::string& out) {
    out.clear();
    if (s == "@") return true;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be there: "%41" has size 3 and passes at i = 0, while "%4" is refused.
        // On failure out may hold the part decoded so far.
        if (i + 2 >= s.size()) return false;
        int hi = hexDigit(s[i + 1]);
        int lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool decodeHex(std::string_view s, std::vector<unsigned char>& out) {
    out.clear();
    // The dash stands for empty data, since an empty field would vanish when the line is split at
    // blanks.
    if (s == "-") return true;
    // Two digits make one byte, so an odd length is damaged. The size limit is checked before any
    // memory is reserved.
    if (s.size() % 2 != 0 || s.size() / 2 > kRegMaxValueSize) return false;
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
        int hi = hexDigit(s[i]);
        int lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// The parts are views into line and are valid only as long as its text. Runs of blanks produce no
// empty parts.
std::vector<std::string_view> splitBlanks(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) parts.push_back(line.substr(start, i - start));
    }
    return parts;
}

// Parses a store file. Lines that cannot be read are passed over, so a damaged
// line costs only its own key or value.
void parseStore(std::string_view text, Store& store) {
    // The key that following value lines belong to. It is null before the first key and after an
    // unreadable key line, so those values are skipped and not added to the wrong key.
    Key* current = nullptr;
    bool first = true;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            // A first line that is not the header is parsed like any other, so a file without a
            // header still loads.
            if (line == kHeader) continue;
        }
        std::vector<std::string_view> parts = splitBlanks(line);
        if (parts.empty()) continue;
        if (parts[0] == "key" && parts.size() == 2) {
            std::string path;
            if (!unescape(parts[1], path)) {
                current = nullptr;
                continue;
            }
            path = joinPath("", path.c_str());
            // Key lines whose paths differ only in case share one entry, which keeps the first
            // spelling and collects the values of both.
            Key& k = store.keys[fold(path)];
            if (k.path.empty()) k.path = path;
            current = &k;
        } else if (parts[0] == "value" && parts.size() == 4 && current) {
            Value v;
            if (!unescape(parts[1], v.name)) continue;
            unsigned long type = 0;
            std::string typeText(parts[2]);
            char* end = nullptr;
            errno = 0;
            type = std::strtoul(typeText.c_str(), &end, 10);
            // The whole field must be a number that fits 32 bits: "12x" stops at the x and the
            // line is skipped.
            if (errno != 0 || !end || *end != '\0' || type > 0xFFFFFFFFul) continue;
            v.type = static_cast<std::uint32_t>(type);
            if (!decodeHex(parts[3], v.data)) continue;
            // For a repeated name the later line wins and takes the place of the earlier one.
            if (Value* old = current->find(v.name))
                *old = std::move(v);
            else
                current->values.push_back(std::move(v));
        }
    }
}

// Produces the text parseStore reads. A value "Size" of type 3 with the bytes 0A 00 becomes "value
// Size 3 0a00".
std::string formatStore(const Store& store) {
    static const char* hex = "0123456789abcdef";
    std::string out(kHeader);
    out += '\n';
    for (const auto& [folded, key] : store.keys) {
        // The root is in every store, so it is written, as "key @", only when it has values of its
        // own.
        if (folded.empty() && key.values.empty()) continue;
        out += "key ";
        out += escape(key.path);
        out += '\n';
        for (const Value& v : key.values) {
            out += "value ";
            out += escape(v.name);
            out += ' ';
            out += std::to_string(v.type);
            out += ' ';
            if (v.data.empty()) out += '-';
            for (unsigned char c : v.data) {
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            out += '\n';
        }
    }
    return out;
}

// ---- files -------------------------------------------------------------

std::string rootFile(int root) { return registryFolder() + "/" + kRootFiles[root]; }

void loadStore(int root, Store& store) {
    std::FILE* f = std::fopen(rootFile(root).c_str(), "rb");
    // When the file does not exist yet, the store keeps just its empty root, so reading needs no
    // set-up.
    if (!f) return;
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (text.size() + n > kMaxFileSize) {
            text.clear();
            break;
        }
        text.append(buf, n);
    }
    std::fclose(f);
    parseStore(text, store);
}

// Makes each folder along the path in turn: "/home/ann" tries "/home", then "/home/ann". The empty
// part before a leading slash is skipped, and folders that already exist are accepted.
bool makeFolders(const std::string& path) {
    std::string part;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t cut = path.find('/', i);
        if (cut == std::string::npos) cut = path.size();
        part = path.substr(0, cut);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        i = cut + 1;
    }
    // mkdir reports EEXIST for an ordinary file too, so the end result is checked to be a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write may take only part of the text, so the loop goes on from where it stopped.
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    return true;
}

// Writes the store to a temporary file beside the target, flushes it and
// renames it over the target. The store is the user's own: only they read it.
bool saveStore(int root, const Store& store) {
    ReplacementFile file;
    if (!file.create(rootFile(root))) return false;
    const int fd = ::open(file.temporaryPath().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // The permissions are narrowed before any text is written, so the settings are not readable by
    // others even for a moment.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, formatStore(store));
    // close stands first so that it runs even after a failed write; its own error also counts as a
    // failed save.
    ok = ::close(fd) == 0 && ok;
    return ok && file.putInPlace(std::string()) == ReplaceResult::Replaced;
}

// Runs a read-modify-write of one root file under an exclusive lock, so
// concurrent writers never lose each other's changes. 'change' returns the
// result code and sets 'changed' when the store must be written.
template <class F>
long modifyStore(int root, F change) {
    std::string folder = registryFolder();
    if (!makeFolders(folder)) return kRegAccessDenied;
    // The lock is a file of its own because saving replaces the store file. A lock on the store
    // would stay with the replaced file and not hold back a writer opening the new one.
    std::string lockName = folder + "/" + kRootFiles[root] + ".lock";
    int lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) {
        while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // Loaded after the lock is taken, so the change starts from what the previous writer saved.
    Store store;
    loadStore(root, store);
    bool changed = false;
    long result = change(store, changed);
    // An unchanged store is not written. The save comes before the lock is released, so the next
    // writer sees it.
    if (result == kRegOk && changed && !saveStore(root, store)) result = kRegCannotWrite;
    if (lock >= 0) ::close(lock);  // closing releases the lock
    return result;
}

// The caller owns the handle and gives it back with regCloseKey, which deletes it.
HKEY newHandle(int root, std::string path) {
    HKEY key = new RegistryKey(root, std::move(path), false);
    openKeys().insert(key);
    return key;
}

}  // namespace

HKEY const HKEY_CURRENT_USER = &gCurrentUser;
HKEY const HKEY_LOCAL_MACHINE = &gLocalMachine;
HKEY const HKEY_CLASSES_ROOT = &gClassesRoot;

// The program's own variable is used as it is, without the product folder added. XDG_CONFIG_HOME
// counts only when absolute; otherwise the folder is under .config in the home folder.
std::string registryFolder() {
    if (const char* own = productEnvironment("CONFIG_HOME"); own && *own) return own;
    const std::string& folder = productIdentity().configFolder;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/" + folder;
    return userHomeFolder() + "/.config/" + folder;
}

long regCreateKey(HKEY parent, const char* subKey, HKEY* result, bool* created) {
    if (!validKey(parent)) return kRegInvalidHandle;
    if (!result) return kRegInvalidParameter;
    std::string path = joinPath(parent->path, subKey);
    bool isNew = false;
    long rc = modifyStore(parent->root, [&](Store& store, bool& changed) -> long {
        if (!store.find(parent->path)) return kRegNotFound;  // parent vanished
        // Every missing key along the path is made.
        std::string prefix;
        std::size_t i = 0;
        // An empty path is the root itself, which exists already, so nothing is made. For
        // "Software\App\Main" the passes visit "Software", "Software\App" and the full path.
        while (i <= path.size() && !path.empty()) {
            std::size_t cut = path.find('\\', i);
            if (cut == std::string::npos) cut = path.size();
            prefix = path.substr(0, cut);
            Key& k = store.keys[fold(prefix)];
            // A path still empty means the entry was made just now. Only the last component sets
            // isNew, so created stays false when the key itself was there already.
            if (k.path.empty()) {
                k.path = prefix;
                if (cut == path.size()) isNew = true;
                changed = true;
            }
            i = cut + 1;
        }
        return kRegOk;
    });
    // The handle is made only after the change was saved; on failure result and created are left
    // untouched.
    if (rc != kRegOk) return rc;
    *result = newHandle(parent->root, path);
    if (created) *created = isNew;
    return kRegOk;
}

long regOpenKey(HKEY parent, const char* subKey, HKEY* result) {
    if (!validKey(parent)) return kRegInvalidHandle;
    if (!result) return kRegInvalidParameter;
    std::string path = joinPath(parent->path, subKey);
    // Read without the lock: a save renames a complete file into place, so a reader gets either
    // the old text or the new, not a mixture.
    Store store;
    loadStore(parent->root, store);
    Key* key = store.find(path);
    // The new handle takes the spelling stored in the file rather than the caller's.
    if (!key) return kRegNotFound;
    *result = newHandle(parent->root, key->path.empty() ? path : key->path);
    return kRegOk;
}

long regCloseKey(HKEY key) {
    if (!validKey(key)) return kRegInvalidHandle;
    if (key->predefined) return kRegOk;
    // Removed from the set before the delete, so validKey no longer accepts this pointer.
    openKeys().erase(key);
    delete key;
    return kRegOk;
}

long regQueryValue(HKEY key, const char* name, std::uint32_t* type, void* data, std::uint32_t* size) {
    if (!validKey(key)) return kRegInvalidHandle;
    if (data && !size) return kRegInvalidParameter;
    Store store;
    loadStore(key->root, store);
    Key* k = store.find(key->path);
    if (!k) return kRegNotFound;
    Value* v = k->find(name ? name : "");
    if (!v) return kRegNotFound;
    if (type) *type = v->type;
    std::uint32_t real = static_cast<std::uint32_t>(v->data.size());
    // Without a buffer the call only reports type and size, which lets a caller allocate before
    // asking again.
    if (!data) {
        if (size) *size = real;
        return kRegOk;
    }
    // For a 10-byte value and a 4-byte buffer, size is set to 10 and nothing is copied. The type
    // has already been filled in.
    if (*size < real) {
        *size = real;
        return kRegMoreData;
    }
    // An empty value is skipped because its vector may give a null pointer, which memcpy must not
    // receive.
    if (real) std::memcpy(data, v->data.data(), real);
    *size = real;
    return kRegOk;
}

long regSetValue(HKEY key, const char* name, std::uint32_t type, const void* data, std::uint32_t size) {
    if (!validKey(key)) return kRegInvalidHandle;
    // Null data is allowed with size 0 and stores an empty value.
    if ((size && !data) || size > kRegMaxValueSize) return kRegInvalidParameter;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return modifyStore(key->root, [&](Store& store, bool& changed) -> long {
        Key* k = store.find(key->path);
        // Setting a value does not create its key; regCreateKey has to come first.
        if (!k) return kRegNotFound;
        Value v;
        v.name = name ? name : "";
        v.type = type;
        if (size) v.data.assign(bytes, bytes + size);
        // Replacing also takes over the new spelling of the name; a new value goes to the end of
        // the list.
        if (Value* old = k->find(v.name))
            *old = std::move(v);
        else
            k->values.push_back(std::move(v));
        changed = true;
        return kRegOk;
    });
}

long regSetString(HKEY key, const char* name, const std::string& text) {
    // The terminating null is stored as part of the value, so "abc" takes 4 bytes.
    return regSetValue(key, name, kRegString, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

namespace {

// A string value of the registration key; empty when it is missing or not a
// string.
std::string registrationValue(const char* name) {
    HKEY key = nullptr;
    if (regOpenKey(HKEY_LOCAL_MACHINE, kRegistrationKey, &key) != kRegOk) return "";
    std::string text;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // The first query gets the size, the second the bytes. If the value grows in between, the
    // second fails and the text stays empty.
    if (regQueryValue(key, name, &type, nullptr, &size) == kRegOk && type == kRegString && size > 0) {
        std::vector<char> buf(size);
        if (regQueryValue(key, name, &type, buf.data(), &size) == kRegOk) {
            // Forces an end on the text whatever was stored. For a string saved with its null this
            // changes nothing; one saved without it loses its last character.
            buf.back() = '\0';
            text = buf.data();
        }
    }
    regCloseKey(key);
    return text;
}

}  // namespace

std::string registeredOwner() { return registrationValue("RegisteredOwner"); }

std::string registeredOrganization() { return registrationValue("RegisteredOrganization"); }

}  // namespace desktop
