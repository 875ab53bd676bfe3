/*
 * Fills the desktop resource table from the files embedded in the program.
 * registerProgramResources walks the embedded list, takes the type from a file's folder and the id
 * or name from its file name, and converts string tables, palettes, bitmaps and link tables before
 * adding them. A file that fails to convert is noted and skipped, so the rest still go in.
 * ensureProgramResources does this work unless g_registered shows it was started before.
 */
#include "platform/program_resources.h"

#include "platform/link_table_text.h"

#include <cctype>
#include <charconv>

#include "desktop/resources.h"
#include "resources/embedded_files.h"

namespace {

// The casts matter: isspace is undefined for a negative char, which a byte above 127 can be. A
// text of blanks only becomes empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a double-quoted text with C escapes; the rest after the closing quote
// must be blank.
bool readQuoted(std::string_view s, std::string& out) {
    out.clear();
    if (s.size() < 2 || s.front() != '"') return false;
    std::size_t i = 1;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') break;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
        case 'r':
            out.push_back('\r');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case '"':
            out.push_back('"');
            break;
        // Exactly two hex digits are taken, unlike in C, so \x41B gives 4 * 16 + 1 = 65, the
        // letter A, and then a plain B.
        case 'x': {
            if (i + 2 >= s.size()) return false;
            const int h = hexDigit(s[i + 1]), l = hexDigit(s[i + 2]);
            if (h < 0 || l < 0) return false;
            out.push_back(static_cast<char>(h * 16 + l));
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    if (i >= s.size()) return false;  // no closing quote
    return trim(s.substr(i + 1)).empty();
}

// The whole text must be the number: 12a, a leading blank, a plus sign or a value too large for
// int all fail. After a failure v may already be overwritten, as 12a stores 12.
bool parseInt(std::string_view s, int& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

bool g_registered = false;

}  // namespace

// On failure out keeps the entries of the lines before the bad one, so a caller that wants all or
// nothing passes a fresh vector, as registerProgramResources does. Blank and # lines count towards
// the line number.
bool parseStringTable(std::string_view text, std::vector<StringTableEntry>& out, int* errorLine) {
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view t = trim(line);
        if (t.empty() || t.front() == '#') continue;

        // In 12 q "Hi" the first space is at 2 and the quote at 5: the id lies before the space,
        // the flag between the two. A tab after the id would become part of it and fail the line.
        const std::size_t sp1 = t.find(' ');
        const std::size_t q = t.find('"');
        StringTableEntry e;
        bool ok = sp1 != std::string_view::npos && q != std::string_view::npos && sp1 < q &&
                  parseInt(t.substr(0, sp1), e.id) && e.id >= 0;
        if (ok) {
            const std::string_view flag = trim(t.substr(sp1, q - sp1));
            if (flag == "q")
                e.authored = false;
            else if (flag == "a")
                e.authored = true;
            else
                ok = false;
        }
        if (ok) ok = readQuoted(t.substr(q), e.text);
        if (!ok) {
            if (errorLine) *errorLine = lineNo;
            return false;
        }
        out.push_back(std::move(e));
    }
    if (errorLine) *errorLine = 0;
    return true;
}

// out is filled only after every line has passed, so a failure leaves it empty. The result is a
// 4-byte header and 256 * 4 bytes of entries, 1028 in all.
bool paletteFromText(std::string_view text, std::vector<unsigned char>& out) {
    out.clear();
    std::vector<unsigned char> entries;
    bool first = true;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (first) {
            first = false;
            if (line != "GIMP Palette") return false;
            continue;
        }
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") || line.starts_with("Columns:"))
            continue;
        // "r g b [name]"
        int rgb[3];
        std::string_view rest = line;
        for (int& v : rgb) {
            rest = trim(rest);
            std::size_t n = 0;
            while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) ++n;
            if (n == 0 || !parseInt(rest.substr(0, n), v) || v > 255) return false;
            rest.remove_prefix(n);
        }
        // Keeps 10 20 30x from being read as 10 20 30; a colour name needs a blank before it.
        if (!rest.empty() && !std::isspace(static_cast<unsigned char>(rest.front()))) return false;
        if (entries.size() == 256 * 4) return false;  // more than 256 colours
        for (int v : rgb) entries.push_back(static_cast<unsigned char>(v));
        entries.push_back(0);  // flags
    }
    if (entries.size() != 256 * 4) return false;
    out = {0x00, 0x03, 0x00, 0x01};  // version 0x300, 256 entries, little-endian
    out.insert(out.end(), entries.begin(), entries.end());
    return true;
}

int registerProgramResources(std::vector<std::string>* problems) {
    // Set before the work, so ensureProgramResources does not repeat it even when some files fail;
    // a direct call here registers again.
    g_registered = true;
    int count = 0;
    auto problem = [&](const char* path) {
        if (problems) problems->emplace_back(path);
    };
    for (const resources::EmbeddedFile* f = resources::kEmbeddedFiles; f->path; ++f) {
        const std::string_view path(f->path);
        const std::size_t slash = path.find('/');
        if (slash == std::string_view::npos) continue;  // files at the top are not resources
        // For dialogs/sub/12.en.txt the folder is dialogs, the file 12.en.txt and the stem 12:
        // folders in between are ignored and the stem stops at the first dot.
        const std::string_view folder = path.substr(0, slash);
        const std::string_view file = path.substr(path.rfind('/') + 1);
        const std::string_view stem = file.substr(0, file.find('.'));
        if (stem.empty() || upper(stem) == "README") continue;
        const std::string_view text(reinterpret_cast<const char*>(f->data), f->size);
        const std::span<const unsigned char> bytes(f->data, f->size);

        if (folder == "strings") {
            std::vector<StringTableEntry> entries;
            if (!parseStringTable(text, entries)) {
                problem(f->path);
                continue;
            }
            // Reached only when the whole table parsed, so a bad file adds none of its strings.
            // Each string counts as one resource.
            for (const StringTableEntry& e : entries) {
                desktop::addResource(desktop::kResString, e.id, e.text);
                ++count;
            }
            continue;
        }

        std::string type;
        std::vector<unsigned char> converted;
        bool useConverted = false;
        if (folder == "menus")
            type = desktop::kResMenu;
        else if (folder == "accelerators")
            type = desktop::kResAccelerators;
        else if (folder == "dialogs" && file.ends_with(".ilnk")) {
            // This branch has to stand before the plain dialogs one, which would take the file and
            // store its text unconverted.
            type = "ILNK";
            if (!linkTableFromText(text, converted)) {
                problem(f->path);
                continue;
            }
            useConverted = true;
        } else if (folder == "dialogs")
            type = desktop::kResDialog;
        else if (folder == "icons")
            type = desktop::kResIcon;
        else if (folder == "cursors")
            type = desktop::kResCursor;
        else if (folder == "owndata")
            type = desktop::kResOwnData;
        else if (folder == "bitmaps") {
            type = desktop::kResBitmap;
            desktop::DecodedImage img;
            if (!desktop::decodeImage(bytes, img)) {
                problem(f->path);
                continue;
            }
            converted = desktop::encodeDib(img);
            useConverted = true;
        } else if (folder == "palettes") {
            type = desktop::kResPalette;
            if (!paletteFromText(text, converted)) {
                problem(f->path);
                continue;
            }
            useConverted = true;
        } else {
            // An unknown folder is no error: its upper-case name becomes the type, so sounds/3.wav
            // goes in as type SOUNDS with id 3.
            type = upper(folder);
        }

        const std::span<const unsigned char> data = useConverted ? std::span<const unsigned char>(converted)
                                                                 : bytes;
        int id = 0;
        const desktop::Resource* r = nullptr;
        // 7.bin and 007.bin both give id 7; a stem such as -7, 12a or a number too large for int
        // is used as a name instead.
        if (parseInt(stem, id) && id >= 0)
            r = desktop::addResource(type, id, data);
        else
            r = desktop::addNamedResource(type, stem, data);
        if (r)
            ++count;
        else
            problem(f->path);
    }
    return count;
}

// Passes no problem list, so files that fail are skipped here without a report.
void ensureProgramResources() {
    if (!g_registered) registerProgramResources();
}

std::uint64_t resourceTableGeneration() { return desktop::resourceGeneration(); }
