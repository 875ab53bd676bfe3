/*
 * Keeps an in-memory table of byte blocks and decodes the image blocks among them. Adding goes
 * through put, which builds an upper-case Key, stores a copy of the bytes and advances the
 * generation counter; lookups build the same Key, so spelling case does not matter. The table owns
 * the Resource objects, and callers get plain pointers into it. Image decoding does not touch the
 * table: decodeImage picks a format from the first bytes, the chosen decoder checks sizes before
 * allocate, and a failure part way leaves an empty image. encodeDib writes a form that decodeDib
 * reads back.
 */
#include "desktop/resources.h"
#include "desktop/resource_lookup.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <utility>

namespace desktop {

Resource::Resource(std::string type, int id, std::string name, std::vector<unsigned char> bytes)
    : type_(std::move(type)), id_(id), name_(std::move(name)), bytes_(std::move(bytes)) {
    // size() subtracts this extra byte, so it must be there even for an empty resource; without it
    // size() would wrap around to a huge number.
    bytes_.push_back(0);
}

namespace {

std::string upper(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // plain char may give for bytes above 127.
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Key of a resource: upper-case type, numeric id, upper-case name (empty for ids).
struct Key {
    std::string type;
    int id;
    std::string name;
    // The order matters beyond lookup: resourcesOfType walks the table and returns entries in it.
    // Within a type, numbered entries come first by id, then the named ones, whose id is 0, by
    // name.
    bool operator<(const Key& o) const {
        if (type != o.type) return type < o.type;
        if (name.empty() != o.name.empty()) return name.empty();  // numbered first
        if (id != o.id) return id < o.id;
        return name < o.name;
    }
};

// The map is built on the first call, so resources can be added even from the initialisers of
// other static objects.
std::map<Key, std::unique_ptr<Resource>>& table() {
    static std::map<Key, std::unique_ptr<Resource>> t;
    return t;
}

std::atomic<std::uint64_t> generation{0};

// "#123" names the numeric id 123.
bool numericName(std::string_view name, int& id) {
    if (name.size() < 2 || name[0] != '#') return false;
    // The number must reach the end of the name: "#12x" is an ordinary name. In that case id may
    // already hold 12, so callers must not use it after a false result.
    auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), id);
    return ec == std::errc() && p == name.data() + name.size();
}

const Resource* put(std::string_view type, int id, std::string_view name,
                    std::span<const unsigned char> bytes) {
    // A resource has either an id or a name: when a name is given the id is dropped to 0. An empty
    // name in the key is what marks a numbered entry, so id 0 without a name cannot collide with a
    // named one.
    Key key{upper(type), name.empty() ? id : 0, upper(name)};
    auto res = std::make_unique<Resource>(std::string(type), key.id, std::string(name),
                                          std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const Resource* p = res.get();
    // Storing under an existing key destroys the Resource held there, which ends pointers to it.
    // Entries under other keys keep their addresses.
    table()[std::move(key)] = std::move(res);
    ++generation;
    return p;
}

std::span<const unsigned char> bytesOf(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace

const Resource* addResource(std::string_view type, int id, std::span<const unsigned char> bytes) {
    return put(type, id, {}, bytes);
}

const Resource* addResource(std::string_view type, int id, std::string_view text) {
    return put(type, id, {}, bytesOf(text));
}

const Resource* addNamedResource(std::string_view type, std::string_view name,
                                 std::span<const unsigned char> bytes) {
    int id = 0;
    // "#7" is stored under id 7 with no name, so the numeric lookup finds it too. The test
    // precedes the fallback to a name, and findResource makes the same choice.
    if (numericName(name, id)) return put(type, id, {}, bytes);
    if (name.empty()) return nullptr;
    return put(type, 0, name, bytes);
}

const Resource* addNamedResource(std::string_view type, std::string_view name, std::string_view text) {
    return addNamedResource(type, name, bytesOf(text));
}

void clearResources() {
    table().clear();
    ++generation;
}

std::uint64_t resourceGeneration() { return generation.load(); }

namespace {
ResourceLookupObserver lookupObserver = nullptr;
}  // namespace

ResourceLookupObserver setResourceLookupObserver(ResourceLookupObserver observer) {
    // Hands back the previous observer so that a caller can put it back afterwards.
    return std::exchange(lookupObserver, observer);
}

const Resource* findResource(std::string_view type, int id) {
    // Called before the search, so ids that turn out to be missing are reported as well. Lookups
    // by a real name do not pass here; "#123" names do, through the overload below.
    if (lookupObserver) lookupObserver(type, id);
    auto it = table().find(Key{upper(type), id, {}});
    return it == table().end() ? nullptr : it->second.get();
}

const Resource* findResource(std::string_view type, std::string_view name) {
    int id = 0;
    if (numericName(name, id)) return findResource(type, id);
    if (name.empty()) return nullptr;
    auto it = table().find(Key{upper(type), 0, upper(name)});
    return it == table().end() ? nullptr : it->second.get();
}

std::vector<const Resource*> resourcesOfType(std::string_view type) {
    std::vector<const Resource*> out;
    const std::string t = upper(type);
    for (auto& [key, res] : table())
        if (key.type == t) out.push_back(res.get());
    return out;
}

std::size_t resourceCount() { return table().size(); }

int loadString(int id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Emptied before the lookup, so a missing id leaves a valid empty string.
    buffer[0] = '\0';
    const Resource* r = findResource(kResString, id);
    if (!r) return 0;
    // One place is kept for the zero: with size 5, a text of 9 characters gives 4 characters and
    // the zero at buffer[4].
    const std::size_t n = std::min<std::size_t>(r->size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, r->data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

std::string loadString(int id) {
    const Resource* r = findResource(kResString, id);
    return r ? std::string(r->text()) : std::string();
}

// ---------------------------------------------------------------------------
// Image resources

namespace {

// Takes long long so that the sizes read are checked before they are narrowed to int. The limit
// also keeps width times height, at most 8192 x 8192, within int.
bool validSize(long long w, long long h) { return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide; }

void reset(DecodedImage& out) { out = DecodedImage{}; }

void allocate(DecodedImage& out, int w, int h) {
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    // Pixels start out opaque; only the XPM decoder changes the mask.
    out.opaque.assign(static_cast<std::size_t>(w) * h, 1);
}

// Reads the whitespace-separated tokens of a PNM text file, skipping comments.
class PnmReader {
public:
    explicit PnmReader(std::string_view t) : t_(t) {}
    bool number(long long& v) {
        skip();
        if (pos_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[pos_]))) return false;
        v = 0;
        while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) {
            v = v * 10 + (t_[pos_++] - '0');
            // Checked after each digit, so v cannot overflow however long the run of digits is. A
            // sign is not a digit and makes the read fail.
            if (v > 1000000000LL) return false;
        }
        return true;
    }
    // One bit of a P1 image: the digits may be written without blanks.
    bool bit(int& b) {
        // Takes a single character, so "101" gives three bits where number() would read one
        // hundred and one.
        skip();
        if (pos_ >= t_.size() || (t_[pos_] != '0' && t_[pos_] != '1')) return false;
        b = t_[pos_++] - '0';
        return true;
    }
    std::size_t pos() const { return pos_; }

private:
    void skip() {
        while (pos_ < t_.size()) {
            if (t_[pos_] == '#') {
                while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(t_[pos_]))) {
                ++pos_;
            } else {
                break;
            }
        }
    }
    std::string_view t_;
    std::size_t pos_ = 0;
};

// The caller has already checked that the text begins with P and 1, 2 or 3, so t[1] exists. A
// false return may leave out partly filled; decodeImage clears it.
bool decodePnm(std::string_view t, DecodedImage& out) {
    const char kind = t[1];
    PnmReader r(t.substr(2));
    long long w = 0, h = 0, maxval = 1;
    if (!r.number(w) || !r.number(h) || !validSize(w, h)) return false;
    // P1 has no maximum value in its header; reading one there would swallow the first pixels.
    if (kind != '1' && (!r.number(maxval) || maxval < 1 || maxval > 65535)) return false;
    // Every sample takes at least one character: refuse sizes the text cannot hold.
    const long long samples = w * h * (kind == '3' ? 3 : 1);
    if (samples > static_cast<long long>(t.size())) return false;
    allocate(out, static_cast<int>(w), static_cast<int>(h));
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        std::uint32_t px = 0;
        if (kind == '1') {
            int b = 0;
            if (!r.bit(b)) return false;
            // In a P1 image a set bit is black.
            px = b ? 0x000000 : 0xFFFFFF;
        } else if (kind == '2') {
            long long g = 0;
            if (!r.number(g) || g > maxval) return false;
            // Scales to 0..255, rounding down: with maxval 15 a sample of 7 gives 7 * 255 / 15 =
            // 119. The check against maxval above keeps the result within one byte.
            const auto v = static_cast<std::uint32_t>(g * 255 / maxval);
            px = (v << 16) | (v << 8) | v;
        } else {
            long long c[3];
            for (long long& v : c)
                if (!r.number(v) || v > maxval) return false;
            px = static_cast<std::uint32_t>((c[0] * 255 / maxval) << 16 | (c[1] * 255 / maxval) << 8 |
                                            (c[2] * 255 / maxval));
        }
        out.pixels[i] = px;
    }
    return true;
}

// The double-quoted strings of an XPM file, in order.
bool xpmStrings(std::string_view t, std::vector<std::string_view>& lines) {
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            const std::size_t e = t.find("*/", i + 2);
            if (e == std::string_view::npos) return false;
            i = e + 2;
        } else if (t[i] == '"') {
            const std::size_t e = t.find('"', i + 1);
            if (e == std::string_view::npos) return false;
            lines.push_back(t.substr(i + 1, e - i - 1));
            i = e + 1;
        } else {
            ++i;
        }
    }
    return true;
}

bool xpmColor(std::string_view colorText, std::uint32_t& px, bool& opaque) {
    opaque = true;
    std::string s = upper(colorText);
    if (s == "NONE") {
        opaque = false;
        px = 0;
        return true;
    }
    if (s.size() == 7 && s[0] == '#') {
        std::uint32_t v = 0;
        // The end pointer is checked too, since from_chars stops quietly at the first character
        // that is not a hex digit: "#12G456" is refused.
        auto [p, ec] = std::from_chars(s.data() + 1, s.data() + 7, v, 16);
        if (ec != std::errc() || p != s.data() + 7) return false;
        px = v;
        return true;
    }
    static const std::map<std::string, std::uint32_t> names = {{"BLACK", 0x000000}, {"WHITE", 0xFFFFFF},
                                                               {"RED", 0xFF0000},   {"GREEN", 0x00FF00},
                                                               {"BLUE", 0x0000FF},  {"YELLOW", 0xFFFF00},
                                                               {"GRAY", 0xBEBEBE},  {"GREY", 0xBEBEBE}};
    auto it = names.find(s);
    if (it == names.end()) return false;
    px = it->second;
    return true;
}

bool decodeXpm(std::string_view t, DecodedImage& out) {
    std::vector<std::string_view> lines;
    if (!xpmStrings(t, lines) || lines.empty()) return false;
    PnmReader head(lines[0]);
    long long w = 0, h = 0, ncolors = 0, cpp = 0, hx = 0, hy = 0;
    if (!head.number(w) || !head.number(h) || !head.number(ncolors) || !head.number(cpp)) return false;
    // The hot spot is optional and counts only when both numbers are present.
    const bool hasHot = head.number(hx) && head.number(hy);
    if (!validSize(w, h) || ncolors < 1 || cpp < 1 || cpp > 4) return false;
    // The strings are the header, one per colour, then one per row: a 16 x 16 image with 3 colours
    // needs 20. This check keeps the indexing of lines below in range; extra strings are ignored.
    if (static_cast<long long>(lines.size()) < 1 + ncolors + h) return false;
    std::map<std::string_view, std::pair<std::uint32_t, bool>> colors;
    for (long long c = 0; c < ncolors; ++c) {
        std::string_view l = lines[1 + c];
        if (static_cast<long long>(l.size()) < cpp) return false;
        // Cut off by length before the line is split into words, because a blank is a valid pixel
        // character.
        const std::string_view chars = l.substr(0, cpp);
        // The rest holds key/value pairs; the "c" (colour visual) pair is used.
        std::string_view rest = l.substr(cpp);
        std::vector<std::string_view> words;
        std::size_t i = 0;
        while (i < rest.size()) {
            while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
            std::size_t j = i;
            while (j < rest.size() && !std::isspace(static_cast<unsigned char>(rest[j]))) ++j;
            if (j > i) words.push_back(rest.substr(i, j - i));
            i = j;
        }
        bool found = false;
        // Steps by pairs so that a value is not mistaken for a key: "s mask c #FF0000" is read as
        // (s, mask) and (c, #FF0000).
        for (std::size_t k = 0; k + 1 < words.size(); k += 2) {
            if (words[k] == "c") {
                std::uint32_t px = 0;
                bool op = true;
                if (!xpmColor(words[k + 1], px, op)) return false;
                colors[chars] = {px, op};
                found = true;
            }
        }
        if (!found) return false;
    }
    allocate(out, static_cast<int>(w), static_cast<int>(h));
    for (long long y = 0; y < h; ++y) {
        std::string_view row = lines[1 + ncolors + y];
        if (static_cast<long long>(row.size()) != w * cpp) return false;
        for (long long x = 0; x < w; ++x) {
            // Characters that no colour line defined make the whole image fail.
            auto it = colors.find(row.substr(x * cpp, cpp));
            if (it == colors.end()) return false;
            const std::size_t k = static_cast<std::size_t>(y * w + x);
            out.pixels[k] = it->second.first;
            out.opaque[k] = it->second.second ? 1 : 0;
        }
    }
    if (hasHot) {
        // number() yields no negative values, so only the upper edge needs limiting.
        out.hotX = static_cast<int>(std::min(hx, w - 1));
        out.hotY = static_cast<int>(std::min(hy, h - 1));
    }
    return true;
}

std::uint32_t le32(const unsigned char* p) {
    // The top byte is widened first, since shifting an int by 24 could reach its sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void put32(std::vector<unsigned char>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}
void put16(std::vector<unsigned char>& v, std::uint16_t x) {
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}

bool decodeDib(std::span<const unsigned char> b, DecodedImage& out) {
    if (b.size() < 40 || le32(b.data()) != 40) return false;
    const auto w = static_cast<std::int32_t>(le32(b.data() + 4));
    const auto hRaw = static_cast<std::int32_t>(le32(b.data() + 8));
    const int bits = le16(b.data() + 14);
    const std::uint32_t compression = le32(b.data() + 16);
    std::uint32_t used = le32(b.data() + 32);
    const bool topDown = hRaw < 0;
    // Widened before negating, because the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const long long h = topDown ? -static_cast<long long>(hRaw) : hRaw;
    if (!validSize(w, h) || le16(b.data() + 12) != 1 || compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    std::size_t tableEntries = 0;
    if (bits <= 8) {
        const std::size_t full = std::size_t{1} << bits;
        // A count of 0, or one too large for the depth, means a full table: at 4 bits that is 16
        // entries, so the rows start at 40 + 64 = 104.
        tableEntries = used == 0 || used > full ? full : used;
    }
    const std::size_t tableStart = 40;
    const std::size_t bitsStart = tableStart + tableEntries * 4;
    // Rows are rounded up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, giving 32
    // bytes.
    const std::size_t stride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    // The first test must come first: it keeps the subtraction in the second from wrapping around.
    if (bitsStart > b.size() || stride * static_cast<std::size_t>(h) > b.size() - bitsStart) return false;
    allocate(out, w, static_cast<int>(h));
    for (long long y = 0; y < h; ++y) {
        const long long srcRow = topDown ? y : h - 1 - y;
        const unsigned char* row = b.data() + bitsStart + stride * srcRow;
        for (int x = 0; x < w; ++x) {
            std::uint32_t px = 0;
            if (bits <= 8) {
                const std::size_t bitPos = static_cast<std::size_t>(x) * bits;
                const unsigned byte = row[bitPos / 8];
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and
                // takes the upper half of the byte, x = 1 shifts by 0 and takes the lower half.
                const unsigned idx = (byte >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
                // An index beyond a shortened table stays black instead of reading pixel data as a
                // colour.
                if (idx < tableEntries) {
                    const unsigned char* e = b.data() + tableStart + idx * 4;  // blue, green, red, 0
                    px = (static_cast<std::uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0];
                }
            } else {
                const unsigned char* p = row + static_cast<std::size_t>(x) * (bits / 8);
                // The fourth byte of a 32-bit pixel is ignored; it does not feed the opaque mask.
                px = (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
            }
            out.pixels[static_cast<std::size_t>(y) * w + x] = px;
        }
    }
    return true;
}

}  // namespace

bool decodeImage(std::span<const unsigned char> bytes, DecodedImage& out) {
    // Cleared first so that nothing from an earlier image, such as its hot spot, survives. The
    // format is then settled by the opening bytes alone: a broken P1 text is not tried as another
    // format.
    reset(out);
    bool ok = false;
    const std::string_view t(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (t.size() >= 2 && t[0] == 'P' && (t[1] == '1' || t[1] == '2' || t[1] == '3'))
        ok = decodePnm(t, out);
    else if (t.find("XPM") != std::string_view::npos && t.find("XPM") < 64)
        ok = decodeXpm(t, out);
    else
        ok = decodeDib(bytes, out);
    if (!ok) reset(out);
    return ok;
}

std::vector<unsigned char> encodeDib(const DecodedImage& image) {
    std::vector<unsigned char> v;
    // An image whose pixel count does not match its size gives an empty result. The mask and hot
    // spot are not stored, so they are lost on the way through this form.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        return v;
    const std::size_t stride = ((static_cast<std::size_t>(image.width) * 24 + 31) / 32) * 4;
    const std::size_t imageSize = stride * image.height;
    v.reserve(40 + imageSize);
    put32(v, 40);
    put32(v, static_cast<std::uint32_t>(image.width));
    put32(v, static_cast<std::uint32_t>(image.height));
    put16(v, 1);
    put16(v, 24);
    put32(v, 0);  // no compression
    put32(v, static_cast<std::uint32_t>(imageSize));
    put32(v, 2835);  // 72 dots per inch
    put32(v, 2835);
    // decodeDib reads this field as the number of colours used; 24-bit pixels have no colour
    // table.
    put32(v, 0);
    put32(v, 0);
    // The height was written as positive, which means the bottom row comes first.
    for (int y = image.height - 1; y >= 0; --y) {
        // Marks where the row begins, so that padding is counted per row: 3 pixels take 9 bytes
        // and get 3 zeros.
        const std::size_t start = v.size();
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t px = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            v.push_back(static_cast<unsigned char>(px));
            v.push_back(static_cast<unsigned char>(px >> 8));
            v.push_back(static_cast<unsigned char>(px >> 16));
        }
        while (v.size() - start < stride) v.push_back(0);
    }
    return v;
}

}  // namespace desktop
