// The kit's DXF reader: ASCII DXF of the versions AC1009 to AC1032 into an
// in-memory drawing. Sections it does not use (CLASSES, OBJECTS, ...) and
// table entries other than layers, line types and dimension styles are
// skipped; the kit gives every record its own handle.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>

#include "desktop/cad_kit.h"
#include "desktop/cad_kit_internal.h"

namespace desktop::cad {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
// Text pieces the data stream hands out hold at most this many bytes.
constexpr std::size_t kTextPieceBytes = 250;

// ------------------------------------------------------------------ texts

// Code page 1252 bytes 0x80 to 0x9F by their Unicode values; 0 where the
// code page has no character.
constexpr std::uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char cp1252Of(std::uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == code) return static_cast<char>(0x80 + i);
    return '?';
}

// One UTF-8 sequence at s[i]: its code and length; length 1 when the
// sequence is not valid.
std::uint32_t decodeUtf8(std::string_view s, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    length = 1;
    const int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC0 && b < 0xE0 ? 1 : 0;
    if (extra == 0 || i + static_cast<std::size_t>(extra) >= s.size()) return b;
    std::uint32_t code = b & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) return b;
        code = (code << 6) | (c & 0x3Fu);
    }
    length = static_cast<std::size_t>(extra) + 1;
    return code;
}

bool hexValue(std::string_view s, std::uint32_t& out) {
    out = 0;
    for (char c : s) {
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (v < 0) return false;
        out = out * 16 + static_cast<std::uint32_t>(v);
    }
    return true;
}

// The text in code page 1252: UTF-8 decoded when the file is UTF-8, every
// \U+XXXX escape replaced by its character.
std::string toCp1252(std::string_view s, bool utf8) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t code = 0;
        if (s[i] == '\\' && i + 7 <= s.size() && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+' &&
            hexValue(s.substr(i + 3, 4), code)) {
            out += cp1252Of(code);
            i += 7;
            continue;
        }
        if (utf8 && static_cast<unsigned char>(s[i]) >= 0x80) {
            std::size_t length = 1;
            code = decodeUtf8(s, i, length);
            out += length == 1 ? '?' : cp1252Of(code);
            i += length;
            continue;
        }
        out += s[i++];
    }
    return out;
}

// ------------------------------------------------------------------ groups

// The value of a plain decimal ("-12.375", "3", "0.5"; no exponent) whose
// digits fit 2^53 and that has at most 22 decimals: the digits as a whole
// number and the power of ten are both exact doubles, so the one division
// gives the correctly rounded value, as from_chars would. False for any
// other text, which from_chars reads.
bool plainDecimal(std::string_view t, double& out) {
    static constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
    const bool negative = !t.empty() && t[0] == '-';
    std::size_t i = negative ? 1 : 0;
    std::uint64_t digits = 0;
    int decimals = 0;
    bool any = false, point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        if (digits > kExactLimit) return false;
        any = true;
        if (point && ++decimals > 22) return false;
    }
    if (!any) return false;
    const double v = static_cast<double>(digits) / kPowersOfTen[decimals];
    out = negative ? -v : v;
    return true;
}

// The group pairs of a file: a code line and a value line each. The file is
// read a piece at a time into one buffer that is used again, so that a large
// drawing never sits in memory as a whole; a value stays valid until the
// next pair is read.
class GroupReader {
public:
    explicit GroupReader(std::FILE* file)
        : file_(file),
          capacity_(firstPieceSize(file)),
          buffer_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

    // The first bytes of the file, at most n, before any pair is read.
    std::string_view start(std::size_t n) {
        while (end_ < n && !atEnd_) refill();
        return {buffer_.get(), std::min(n, end_)};
    }
    // True when reading the file failed (not its end).
    bool readFailed() const { return readFailed_; }

    // The next pair; false at the end of the bytes or on a bad code (error set).
    bool next() {
        if (badNumber_) return false;  // a value before did not read as a number
        std::string_view codeLine, valueLine;
        if (!line(codeLine)) return false;
        const std::size_t codeLineNumber = lineNumber_;
        // The code is read before the value line, which may move the buffer.
        const std::string_view trimmed = trim(codeLine);
        int parsed = 0;
        bool codeIsNumber = shortNumber(trimmed, parsed);
        if (!codeIsNumber) {
            auto res = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), parsed);
            codeIsNumber = !trimmed.empty() && res.ec == std::errc() &&
                           res.ptr == trimmed.data() + trimmed.size();
        }
        if (!line(valueLine)) {
            cutShortAt(codeLineNumber);
            return false;
        }
        if (!codeIsNumber) {
            badGroup_ = true;
            badLine_ = codeLineNumber;
            return false;
        }
        code = parsed;
        value = valueLine;
        valueLineNumber = lineNumber_;
        return true;
    }
    // Reads on to the next pair with code 0 unless the current one is one.
    bool skipToNextEntity() {
        while (next())
            if (code == 0) return true;
        return false;
    }
    void pushBack() { pushedBack_ = true; }
    bool take() {
        if (pushedBack_) {
            pushedBack_ = false;
            return true;
        }
        return next();
    }

    // The value as a number. A value that is not one whole, finite number
    // ("1.2.3e", "nan", "1e999") ends the load with an error naming its
    // line, and reads as 0 meanwhile; an empty value reads as 0.
    double number() const {
        std::string_view t = trim(value);
        double v = 0.0;
        if (plainDecimal(t, v) || t.empty()) return v;
        if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
        const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
        if (res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(v)) return v;
        if (!failed()) {
            badNumber_ = true;
            badLine_ = valueLineNumber;
            badText_.assign(t.substr(0, 40));
        }
        return 0.0;
    }
    int integer() const {
        const double v = number();
        return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
    }
    std::string_view trimmedValue() const { return trim(value); }

    bool failed() const { return badGroup_ || cutShort_ || badNumber_; }
    std::string errorText() const {
        char buf[160];
        if (badGroup_)
            std::snprintf(buf, sizeof buf, "Line %zu: a group code that is not a number.", badLine_);
        else if (badNumber_)
            std::snprintf(buf, sizeof buf, "Line %zu: \"%s\" is not a number.", badLine_, badText_.c_str());
        else
            std::snprintf(buf, sizeof buf, "Line %zu: the file ends before its end marker.", badLine_);
        return buf;
    }
    KitError error() const {
        return badGroup_ ? KitError::BadGroup : badNumber_ ? KitError::BadNumber : KitError::CutShort;
    }
    void cutShortAt(std::size_t lineNumber) {
        if (failed()) return;
        cutShort_ = true;
        badLine_ = lineNumber;
    }
    std::size_t lineNumber() const { return lineNumber_; }

    int code = 0;
    std::string_view value;
    std::size_t valueLineNumber = 0;

private:
    // A group code of one to nine digits (nearly all of them); false for any
    // other text, which from_chars reads.
    static bool shortNumber(std::string_view t, int& out) {
        if (t.empty() || t.size() > 9) return false;
        int v = 0;
        for (char c : t) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return true;
    }
    static std::string_view trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    }
    bool line(std::string_view& out) {
        for (;;) {
            const char* from = buffer_.get() + pos_;
            const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - pos_));
            if (newline || atEnd_) {
                if (!newline && pos_ >= end_) return false;
                const std::size_t length = newline ? static_cast<std::size_t>(newline - from) : end_ - pos_;
                out = std::string_view(from, length);
                if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
                pos_ += newline ? length + 1 : length;
                ++lineNumber_;
                return true;
            }
            refill();
        }
    }
    // Moves the unread bytes to the front, makes room (twice the buffer when
    // they fill it: a very long line) and reads on.
    void refill() {
        const std::size_t unread = end_ - pos_;
        if (pos_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + pos_, unread);
            pos_ = 0;
            end_ = unread;
        }
        if (end_ == capacity_) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
            std::memcpy(larger.get(), buffer_.get(), end_);
            buffer_ = std::move(larger);
            capacity_ *= 2;
        }
        const std::size_t n = std::fread(buffer_.get() + end_, 1, capacity_ - end_, file_);
        end_ += n;
        if (n == 0) {
            atEnd_ = true;
            readFailed_ = std::ferror(file_) != 0;
        }
    }

    // The first buffer: a piece, or for a smaller file its size and one
    // byte (room for the read that meets the end), so that a drawing of a
    // few kilobytes does not take a block of a quarter megabyte.
    static std::size_t firstPieceSize(std::FILE* file) {
        struct stat st {};
        if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return kPiece;
        return std::clamp(static_cast<std::size_t>(st.st_size) + 1, kSmallestPiece, kPiece);
    }

    static constexpr std::size_t kPiece = 256 * 1024;
    static constexpr std::size_t kSmallestPiece = 4096;
    std::FILE* file_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t end_ = 0;  // bytes in the buffer
    bool atEnd_ = false;
    bool readFailed_ = false;
    std::size_t pos_ = 0;
    std::size_t lineNumber_ = 0;
    bool pushedBack_ = false;
    bool badGroup_ = false;
    bool cutShort_ = false;
    // Set while a value is read as a number (a const look at the value).
    mutable bool badNumber_ = false;
    mutable std::string badText_;
    mutable std::size_t badLine_ = 0;
};

// ------------------------------------------------------------------ hatches

// The groups of a HATCH after its common ones: the boundary paths, then the
// pattern, collected as they come and put into the data stream at the end
// (the counts the file gives are not used). Groups 10 to 51 and 72 to 74 mean
// something else in each part of the entity, so the part being read decides.
class HatchGroups {
public:
    // Takes the group when it belongs to the paths or the pattern; false
    // for the groups of the entity itself (elevation, extrusion, flags ...).
    // The value is read as a number only for the codes of numbers.
    template <class ReadNumber>
    bool take(int code, ReadNumber readNumber) {
        const bool number = (code >= 10 && code <= 59) || (code >= 70 && code <= 99);
        if (part_ == Part::Entity) {
            if (code == 91) part_ = Part::Paths;
            return code == 91;
        }
        if (code == 330 && part_ == Part::Paths) return true;  // a source object of the path
        if (!number) return false;
        const double value = readNumber();
        if (part_ == Part::Paths && takePathGroup(code, value)) return true;
        part_ = Part::Pattern;
        return takePatternGroup(code, value);
    }
    // The stream of the entity, as DataStream reads it.
    void appendTo(std::vector<double>& out) const;

private:
    struct Edge {
        HatchEdge kind = HatchEdge::Line;
        std::vector<double> values;  // fixed values, or for a spline its degree, rational flag
        std::vector<double> knots;
        std::vector<double> controls;  // x, y, weight
        std::size_t weightsRead = 0;
    };
    struct Path {
        int flags = 0;
        bool polyline = false;
        bool closed = false;
        std::vector<double> vertices;  // x, y, bulge
        std::vector<Edge> edges;
    };
    struct PatternLine {
        double values[5] = {0, 0, 0, 0, 0};  // angle, base x, y, offset x, y
        std::vector<double> dashes;
    };
    enum class Part { Entity, Paths, Pattern };

    static std::size_t edgeValueCount(HatchEdge kind) {
        return kind == HatchEdge::Line ? 4 : kind == HatchEdge::Arc ? 6 : kind == HatchEdge::EllipseArc ? 8 : 2;
    }
    // The slot of a fixed edge value by group code (a line, arc or ellipse
    // edge), -1 for none.
    static int edgeSlot(HatchEdge kind, int code) {
        static constexpr int kLine[] = {10, 20, 11, 21};
        static constexpr int kArc[] = {10, 20, 40, 50, 51, 73};
        static constexpr int kEllipse[] = {10, 20, 11, 21, 40, 50, 51, 73};
        const int* codes = kind == HatchEdge::Line ? kLine : kind == HatchEdge::Arc ? kArc : kEllipse;
        const int n = static_cast<int>(edgeValueCount(kind));
        for (int i = 0; i < n; ++i)
            if (codes[i] == code) return i;
        return -1;
    }
    bool takePathGroup(int code, double value);
    void takeSplineGroup(Edge& e, int code, double value);
    bool takePatternGroup(int code, double value);

    Part part_ = Part::Entity;
    std::vector<Path> paths_;
    std::vector<PatternLine> lines_;
};

bool HatchGroups::takePathGroup(int code, double value) {
    constexpr int kPolylinePath = 2;
    if (code == 92) {
        Path path;
        path.flags = static_cast<int>(value);
        path.polyline = (path.flags & kPolylinePath) != 0;
        paths_.push_back(std::move(path));
        return true;
    }
    // The counts of a path are not used.
    if (code == 93 || code == 97) return true;
    if (paths_.empty()) return false;
    Path& path = paths_.back();
    if (path.polyline) {
        if (code == 72) return true;  // the bulges flag: a missing bulge reads 0
        if (code == 73) {
            path.closed = value != 0.0;
            return true;
        }
        if (code == 10) path.vertices.insert(path.vertices.end(), {value, 0.0, 0.0});
        if ((code == 20 || code == 42) && !path.vertices.empty())
            path.vertices[path.vertices.size() - (code == 20 ? 2 : 1)] = value;
        return code == 10 || code == 20 || code == 42;
    }
    if (code == 72) {
        const int kind = static_cast<int>(value);
        Edge edge;
        edge.kind = kind >= 1 && kind <= 4 ? static_cast<HatchEdge>(kind) : HatchEdge::Line;
        edge.values.assign(edgeValueCount(edge.kind), 0.0);
        if (edge.kind == HatchEdge::Arc || edge.kind == HatchEdge::EllipseArc) edge.values.back() = 1.0;
        path.edges.push_back(std::move(edge));
        return true;
    }
    if (path.edges.empty()) return false;
    Edge& edge = path.edges.back();
    if (edge.kind == HatchEdge::Spline) {
        const bool splineGroup = code == 94 || code == 73 || code == 74 || code == 95 || code == 96 ||
                                 code == 40 || code == 42 || (code >= 10 && code <= 13) ||
                                 (code >= 20 && code <= 23);
        if (splineGroup) takeSplineGroup(edge, code, value);
        return splineGroup;
    }
    const int slot = edgeSlot(edge.kind, code);
    if (slot >= 0) edge.values[static_cast<std::size_t>(slot)] = value;
    return slot >= 0;
}

void HatchGroups::takeSplineGroup(Edge& e, int code, double value) {
    if (code == 94)
        e.values[0] = value;
    else if (code == 73)
        e.values[1] = value != 0.0 ? 1.0 : 0.0;
    else if (code == 40)
        e.knots.push_back(value);
    else if (code == 10)
        e.controls.insert(e.controls.end(), {value, 0.0, 1.0});
    else if (code == 20 && !e.controls.empty())
        e.controls[e.controls.size() - 2] = value;
    else if (code == 42 && 3 * e.weightsRead < e.controls.size())
        e.controls[3 * e.weightsRead++ + 2] = value;
    // Periodic flag, counts, fit points and tangents: the control points say it all.
}

bool HatchGroups::takePatternGroup(int code, double value) {
    if (code == 53) {
        lines_.emplace_back();
        lines_.back().values[0] = value * kDegreesToRadians;
        return true;
    }
    if (code >= 43 && code <= 46 && !lines_.empty()) {
        lines_.back().values[code - 42] = value;
        return true;
    }
    if (code == 49 && !lines_.empty()) {
        lines_.back().dashes.push_back(value);
        return true;
    }
    if (code == 52) return false;  // the entity's pattern angle
    // Seed points and the counts of the pattern are not used.
    return code == 10 || code == 20 || code == 30 || code == 78 || code == 79 || code == 98;
}

void HatchGroups::appendTo(std::vector<double>& out) const {
    out.push_back(static_cast<double>(paths_.size()));
    for (const Path& path : paths_) {
        const HatchPath kind = !path.polyline ? HatchPath::Edges
                               : path.closed  ? HatchPath::ClosedPolyline
                                              : HatchPath::OpenPolyline;
        out.insert(out.end(),
                   {static_cast<double>(path.flags), static_cast<double>(kind),
                    static_cast<double>(path.polyline ? path.vertices.size() / 3 : path.edges.size())});
        if (path.polyline) {
            out.insert(out.end(), path.vertices.begin(), path.vertices.end());
            continue;
        }
        for (const Edge& e : path.edges) {
            out.push_back(static_cast<double>(e.kind));
            std::vector<double> values = e.values;
            if (e.kind == HatchEdge::Arc) values[3] *= kDegreesToRadians, values[4] *= kDegreesToRadians;
            if (e.kind == HatchEdge::EllipseArc) values[5] *= kDegreesToRadians, values[6] *= kDegreesToRadians;
            out.insert(out.end(), values.begin(), values.end());
            if (e.kind != HatchEdge::Spline) continue;
            out.push_back(static_cast<double>(e.knots.size()));
            out.insert(out.end(), e.knots.begin(), e.knots.end());
            out.push_back(static_cast<double>(e.controls.size() / 3));
            out.insert(out.end(), e.controls.begin(), e.controls.end());
        }
    }
    out.push_back(static_cast<double>(lines_.size()));
    for (const PatternLine& line : lines_) {
        out.insert(out.end(), std::begin(line.values), std::end(line.values));
        out.push_back(static_cast<double>(line.dashes.size()));
        out.insert(out.end(), line.dashes.begin(), line.dashes.end());
    }
}

// ------------------------------------------------------------------ the loader

class Loader {
public:
    Loader(GroupReader& in, Drawing& d) : in_(in), d_(d) {}
    bool run();

private:
    std::string text() const { return toCp1252(in_.value, utf8_); }
    bool readHeader();
    bool readTables();
    bool readTable(const std::string& name);
    bool readBlocks();
    bool readEntities(KitHandle modelSpace, KitHandle paperSpace, bool inBlock, bool keepEndBlock = false);
    bool skipSection();
    bool readEntity(const std::string& typeName, Entity& e, bool& paperSpace);
    void readFixedGroup(Entity& e, bool& paperSpace);
    KitHandle layerHandle(const std::string& name);
    KitHandle lineTypeHandle(const std::string& name);
    // The handle of the layer or line type an entity names by the text of
    // its group, remembered by that text: most entities name one of a few.
    KitHandle namedHandle(std::unordered_map<std::string, KitHandle>& known, const std::string& raw,
                          KitHandle (Loader::*find)(const std::string&));
    void forgetNamedHandles() {
        knownLayers_.clear();
        knownLineTypes_.clear();
        layerNames_.clear();
        takenLayerNames_.clear();
    }
    // The layer named so in the file, by its name in code page 1252.
    KitHandle layerByFileName(const std::string& raw) { return layerHandle(layerName(raw)); }
    std::string layerName(std::string_view raw);
    KitHandle blockHandle(const std::string& name);
    // The drawing's number of an entity name the kit does not list; Unknown
    // for an empty name and past kMostUnlistedTypes names.
    int unlistedType(const std::string& name);
    KitHandle lineTypeByFileName(const std::string& raw) { return lineTypeHandle(toCp1252(raw, utf8_)); }
    void finish();

    GroupReader& in_;
    Drawing& d_;
    bool utf8_ = false;
    bool canHoldLwpolyline_ = false;
    std::vector<std::pair<std::size_t, std::string>> layerLineTypes_;  // layer index, line-type name
    std::vector<std::pair<KitHandle, std::string>> pendingBlockRefs_;  // entity handle, block name
    // By the raw group text.
    std::unordered_map<std::string, KitHandle> knownLayers_, knownLineTypes_;
    // Layer names as the file spells them (in capitals: names are alike
    // whatever their case) and as the drawing holds them; and the latter's
    // capitals, taken.
    std::unordered_map<std::string, std::string> layerNames_;
    std::unordered_set<std::string> takenLayerNames_;
};

bool Loader::run() {
    while (in_.take()) {
        if (in_.code != 0) continue;
        const std::string_view v = in_.trimmedValue();
        if (v == "EOF") {
            finish();
            return true;
        }
        if (v != "SECTION") continue;
        if (!in_.next()) break;
        const std::string section(in_.trimmedValue());
        bool ok = section == "HEADER"     ? readHeader()
                  : section == "TABLES"   ? readTables()
                  : section == "BLOCKS"   ? readBlocks()
                  : section == "ENTITIES" ? readEntities(0, 0, false)
                                          : skipSection();
        if (!ok) break;
    }
    in_.cutShortAt(in_.lineNumber());
    return false;
}

bool Loader::skipSection() {
    while (in_.next())
        if (in_.code == 0 && in_.trimmedValue() == "ENDSEC") return true;
    return false;
}

bool Loader::readHeader() {
    forgetNamedHandles();  // the version decides how texts read
    HeaderVariable* current = nullptr;
    while (in_.next()) {
        if (in_.code == 0 && in_.trimmedValue() == "ENDSEC") return true;
        if (in_.code == 9) {
            d_.header.push_back({std::string(in_.trimmedValue()), 0, 0.0, {}, {}});
            current = &d_.header.back();
            continue;
        }
        if (!current) continue;
        const int code = in_.code;
        if (current->code == 0) current->code = code >= 10 && code < 40 ? 10 : code;
        if (code >= 10 && code < 40) {
            const double v = in_.number();
            (code < 20 ? current->point.x : code < 30 ? current->point.y : current->point.z) = v;
        } else if ((code >= 1 && code <= 9) || code == 5 || code == 105) {
            current->text = std::string(in_.trimmedValue());
        } else {
            current->number = in_.number();
        }
        if (current->name == "$ACADVER" && code == 1) {
            d_.version = current->text;
            utf8_ = d_.version >= "AC1021";
            canHoldLwpolyline_ = d_.version > "AC1009";
        }
    }
    return false;
}

bool Loader::readTables() {
    forgetNamedHandles();  // a line type read now is found from here on
    while (in_.next()) {
        if (in_.code != 0) continue;
        const std::string_view v = in_.trimmedValue();
        if (v == "ENDSEC") return true;
        if (v != "TABLE") continue;
        if (!in_.next()) return false;
        if (!readTable(std::string(in_.trimmedValue()))) return false;
    }
    return false;
}

bool Loader::readTable(const std::string& table) {
    // Groups up to the first entry belong to the table itself.
    while (in_.take()) {
        if (in_.code != 0) continue;
        const std::string entry(in_.trimmedValue());
        if (entry == "ENDTAB") return true;
        if (entry != table) continue;
        LayerRecord layer;
        LineTypeRecord lineType;
        DimStyleRecord dimStyle;
        std::string layerLineType = kContinuous;
        bool more = false;
        while ((more = in_.next()) && in_.code != 0) {
            const int c = in_.code;
            if (c == 2) {
                lineType.name = dimStyle.name = text();
                if (table == "LAYER") layer.name = layerName(in_.value);
            }
            if (table == "LAYER") {
                if (c == 62) layer.colour = in_.integer();
                if (c == 70) layer.flags = in_.integer();
                if (c == 6) layerLineType = text();
            } else if (table == "LTYPE") {
                if (c == 3) lineType.description = text();
                if (c == 49) lineType.dashes.push_back(in_.number());
            } else if (table == "DIMSTYLE") {
                if (c == 41) dimStyle.dimasz = in_.number();
                if (c == 140) dimStyle.dimtxt = in_.number();
                if (c == 147) dimStyle.dimgap = in_.number();
            }
        }
        // A bad pair or the end of the file leaves the entry's own code 0
        // behind: pushing that back would read the entry for ever.
        if (!more) return false;
        in_.pushBack();
        KitHandle existing = 0;
        if (table == "LAYER" && !layer.name.empty() && !d_.layers.findByName(layer.name, existing)) {
            d_.layers.add(&d_, layer);
            layerLineTypes_.emplace_back(d_.layers.records_.size() - 1, layerLineType);
        } else if (table == "LTYPE" && !lineType.name.empty() &&
                   !d_.lineTypes.findByName(lineType.name, existing)) {
            d_.lineTypes.records_.push_back(lineType);
            d_.lineTypes.records_.back().handle = d_.newHandle();
            reindex(d_.lineTypes);
        } else if (table == "DIMSTYLE" && !dimStyle.name.empty() &&
                   !d_.dimStyles.findByName(dimStyle.name, existing)) {
            d_.dimStyles.add(&d_, dimStyle);
        }
    }
    return false;
}

// The name of a layout block: model space and paper space under their names
// of the different versions.
enum class Layout { None, Model, Paper };

Layout layoutOfBlockName(const std::string& name) {
    const std::string key = nameKey(name);
    if (key == "*MODEL_SPACE" || key == "$MODEL_SPACE") return Layout::Model;
    if (key.rfind("*PAPER_SPACE", 0) == 0 || key == "$PAPER_SPACE") return Layout::Paper;
    return Layout::None;
}

bool Loader::readBlocks() {
    // Layout blocks are made at once so that their entities have a home.
    completeStandardRecords(d_);
    KitHandle model = 0, paper = 0;
    d_.blocks.findByName(kModelSpace, model);
    d_.blocks.findByName(kPaperSpace, paper);
    while (in_.take()) {
        if (in_.code != 0) continue;
        const std::string v(in_.trimmedValue());
        if (v == "ENDSEC") return true;
        if (v != "BLOCK") continue;
        Entity block;
        bool paperSpace = false;
        if (!readEntity(v, block, paperSpace)) return false;
        const Layout layout = layoutOfBlockName(block.data.name);
        KitHandle handle = layout == Layout::Model ? model : layout == Layout::Paper ? paper : 0;
        if (layout == Layout::None) {
            BlockHeader header;
            header.name = block.data.name;
            header.flags = block.data.flag[0];
            header.base = block.data.point[0];
            // A name met before keeps its first definition; the kit appends.
            handle = d_.blocks.add(&d_, header);
            block.header.handle = d_.newHandle();
            d_.entities[handle].push_back(block);
        }
        if (!readEntities(handle, handle, true, layout == Layout::None)) return false;
    }
    return false;
}

// Entities up to ENDSEC (model space and paper space by group 67) or, inside
// a block, up to and including its ENDBLK.
bool Loader::readEntities(KitHandle model, KitHandle paper, bool inBlock, bool keepEndBlock) {
    if (!inBlock) {
        completeStandardRecords(d_);
        d_.blocks.findByName(kModelSpace, model);
        d_.blocks.findByName(kPaperSpace, paper);
    }
    while (in_.take()) {
        if (in_.code != 0) continue;
        const std::string type(in_.trimmedValue());
        if (type == "ENDSEC") {
            if (inBlock) in_.pushBack();
            return true;
        }
        Entity e;
        bool paperSpace = false;
        if (!readEntity(type, e, paperSpace)) return false;
        e.header.handle = d_.newHandle();
        if (!e.data.name.empty() &&
            (e.header.type == EntityType::Insert || e.header.type == EntityType::Dimension))
            pendingBlockRefs_.emplace_back(e.header.handle, e.data.name);
        const bool blockEnd = inBlock && type == "ENDBLK";
        const KitHandle owner = paperSpace ? paper : model;
        if (owner != 0 && (!blockEnd || keepEndBlock)) d_.entities[owner].push_back(e);
        if (blockEnd) return true;
    }
    return false;
}

KitHandle Loader::layerHandle(const std::string& name) {
    KitHandle h = 0;
    if (d_.layers.findByName(name, h)) return h;
    LayerRecord layer;
    layer.name = name;
    d_.lineTypes.findByName(kContinuous, layer.lineType);
    return d_.layers.add(&d_, layer);
}

KitHandle Loader::namedHandle(std::unordered_map<std::string, KitHandle>& known, const std::string& raw,
                              KitHandle (Loader::*find)(const std::string&)) {
    auto it = known.find(raw);
    if (it != known.end()) return it->second;
    const KitHandle h = (this->*find)(raw);
    known.emplace(raw, h);
    return h;
}

// Names that differ in the file stay different layers: where two come out
// alike in code page 1252 (characters it lacks become "?"), the later one
// takes a number, "~2" on.
std::string Loader::layerName(std::string_view raw) {
    const std::string key = nameKey(std::string(raw));
    if (auto it = layerNames_.find(key); it != layerNames_.end()) return it->second;
    const std::string plain = toCp1252(raw, utf8_);
    std::string name = plain;
    for (int n = 2; takenLayerNames_.count(nameKey(name)) != 0; ++n) name = plain + "~" + std::to_string(n);
    takenLayerNames_.insert(nameKey(name));
    layerNames_.emplace(key, name);
    return name;
}

KitHandle Loader::lineTypeHandle(const std::string& name) {
    KitHandle h = 0;
    if (d_.lineTypes.findByName(name, h)) return h;
    d_.lineTypes.findByName(kByLayer, h);
    return h;
}

// Reads the groups of one entity whose type name was just read; stops before
// the next entity's group 0.
bool Loader::readEntity(const std::string& typeName, Entity& e, bool& paperSpace) {
    e.header.type = entityTypeOfName(typeName, canHoldLwpolyline_);
    if (e.header.type == EntityType::Unknown) e.header.type = unlistedType(typeName);
    HatchGroups hatch;
    // The raw group texts: kept as copies, since the reader's buffer moves on.
    std::string layer = "0", lineType = kByLayer;
    std::vector<double> knots, weights;
    std::vector<Vec3> controls, fits;
    int vertexElements = 0;     // MLINE: index of the element count of the vertex being read
    std::size_t countSlot = 0;  // MLINE: index of the parameter count being filled
    int vertices = 0;
    std::vector<double> lwVertex;  // x, y, bulge, start, end of the vertex being read
    auto flushLwVertex = [&] {
        if (lwVertex.empty()) return;
        e.data.numbers.insert(e.data.numbers.end(), lwVertex.begin(), lwVertex.end());
        lwVertex.clear();
    };
    const int type = e.header.type;
    if (type == EntityType::Insert) e.data.real[1] = e.data.real[2] = e.data.real[3] = 1.0;  // scales
    while (in_.next()) {
        const int c = in_.code;
        if (c == 0) {
            in_.pushBack();
            break;
        }
        if (c == 8)
            layer.assign(in_.value);
        else if (c == 6)
            lineType.assign(in_.value);
        else if (c == 62)
            e.header.colour = in_.integer();
        else if (c == 67)
            paperSpace = in_.integer() == 1;
        else if (type == EntityType::Hatch && hatch.take(c, [this] { return in_.number(); }))
            continue;
        else if (c == 52 && type == EntityType::Hatch)
            e.data.angle[0] = in_.number() * kDegreesToRadians;
        else if (type == EntityType::LwPolyline && (c == 10 || c == 20 || c == 42 || c == 40 || c == 41)) {
            if (c == 10) {
                flushLwVertex();
                lwVertex = {in_.number(), 0, 0, 0, 0};
                ++vertices;
            } else if (!lwVertex.empty()) {
                const int slot = c == 20 ? 1 : c == 42 ? 2 : c == 40 ? 3 : 4;
                lwVertex[static_cast<std::size_t>(slot)] = in_.number();
                if (c == 42) e.data.lwBulges = true;
                if (c == 40 || c == 41) e.data.lwWidths = true;
            }
        } else if (type == EntityType::Spline && (c == 40 || c == 41 || (c >= 10 && c <= 31 && c % 10 <= 1))) {
            std::vector<Vec3>& list = c % 10 == 0 ? controls : fits;
            if (c == 40)
                knots.push_back(in_.number());
            else if (c == 41)
                weights.push_back(in_.number());
            else if (c == 10 || c == 11)
                list.push_back({in_.number(), 0, 0});
            else if (!list.empty())
                (c < 30 ? list.back().y : list.back().z) = in_.number();
        } else if (type == EntityType::MLine &&
                   (c == 11 || c == 12 || c == 13 || c == 21 || c == 22 || c == 23 || c == 31 || c == 32 ||
                    c == 33 || c == 74 || c == 75 || c == 41 || c == 42)) {
            auto& nums = e.data.numbers;
            if (c == 11) {
                nums.insert(nums.end(),
                            {in_.number(), 0, 0, 0, 0, 0, 0, 0, 0, 0});  // point, direction, miter, elements
                vertexElements = static_cast<int>(nums.size()) - 1;
                countSlot = 0;
                ++vertices;
            } else if (vertexElements > 0 && c >= 12 && c <= 33) {
                const std::size_t base = static_cast<std::size_t>(vertexElements) - 9;
                nums[base + static_cast<std::size_t>((c % 10 - 1) * 3 + c / 10 - 1)] = in_.number();
            } else if (vertexElements > 0 && (c == 74 || c == 75)) {
                // Counts are those of the parameters that follow, not the file's.
                if (c == 74) nums[static_cast<std::size_t>(vertexElements)] += 1;
                nums.push_back(0);
                countSlot = nums.size() - 1;
            } else if (countSlot > 0) {
                nums.push_back(in_.number());
                nums[countSlot] += 1;
            }
        } else if (type == EntityType::MText && (c == 3 || c == 1)) {
            e.data.texts.push_back(text());
        } else if (c == 2) {
            e.data.name = text();
        } else if (c == 3 && type == EntityType::Dimension) {
            KitHandle style = 0;
            if (d_.dimStyles.findByName(text(), style)) e.data.dimStyle = style;
        } else {
            readFixedGroup(e, paperSpace);
        }
    }
    if (in_.failed()) return false;
    flushLwVertex();
    if (type == EntityType::LwPolyline) {
        // Every vertex holds x, y, bulge, widths: drop what the entity does not carry.
        std::vector<double> packed;
        for (std::size_t i = 0; i + 5 <= e.data.numbers.size(); i += 5) {
            packed.push_back(e.data.numbers[i]);
            packed.push_back(e.data.numbers[i + 1]);
            if (e.data.lwBulges) packed.push_back(e.data.numbers[i + 2]);
            if (e.data.lwWidths) packed.insert(packed.end(), {e.data.numbers[i + 3], e.data.numbers[i + 4]});
        }
        e.data.numbers = std::move(packed);
    }
    if (type == EntityType::Spline) {
        const bool rational = (e.data.flag[0] & 4) != 0;
        e.data.numbers = knots;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            e.data.numbers.insert(e.data.numbers.end(), {controls[i].x, controls[i].y, controls[i].z});
            if (rational) e.data.numbers.push_back(i < weights.size() ? weights[i] : 1.0);
        }
        for (const Vec3& f : fits) e.data.numbers.insert(e.data.numbers.end(), {f.x, f.y, f.z});
        e.data.flag[2] = static_cast<int>(knots.size());
        e.data.flag[3] = static_cast<int>(controls.size());
        e.data.flag[4] = static_cast<int>(fits.size());
    }
    if (type == EntityType::Hatch) hatch.appendTo(e.data.numbers);
    if (type == EntityType::MLine) e.data.flag[2] = vertices;
    if (type == EntityType::LwPolyline || type == EntityType::MLine) e.data.count = vertices;
    if (type == EntityType::MText) {
        // The last piece is group 1; the rest, in order, group 3.
        std::vector<std::string> pieces;
        for (const std::string& t : e.data.texts)
            for (std::size_t at = 0; at < t.size(); at += kTextPieceBytes)
                pieces.push_back(t.substr(at, kTextPieceBytes));
        e.data.texts = std::move(pieces);
    }
    e.header.layer = namedHandle(knownLayers_, layer, &Loader::layerByFileName);
    e.header.lineType = namedHandle(knownLineTypes_, lineType, &Loader::lineTypeByFileName);
    return true;
}

void Loader::readFixedGroup(Entity& e, bool&) {
    const int c = in_.code;
    EntityData& d = e.data;
    if (c == 1)
        d.text = text();
    else if (c >= 10 && c <= 16)
        d.point[c - 10].x = in_.number();
    else if (c >= 20 && c <= 26)
        d.point[c - 20].y = in_.number();
    else if (c >= 30 && c <= 36)
        d.point[c - 30].z = in_.number();
    else if (c == 38)
        d.elevation = in_.number();
    else if (c == 39)
        d.thickness = in_.number();
    else if (c >= 40 && c <= 49)
        d.real[c - 40] = in_.number();
    else if (c == 50 || c == 51)
        d.angle[c - 50] = in_.number() * kDegreesToRadians;
    else if (c >= 70 && c <= 79)
        d.flag[c - 70] = in_.integer();
    else if (c == 90)
        d.count = in_.integer();
    else if (c == 210)
        d.extrusion.x = in_.number();
    else if (c == 220)
        d.extrusion.y = in_.number();
    else if (c == 230)
        d.extrusion.z = in_.number();
}

int Loader::unlistedType(const std::string& name) {
    // A damaged file could name a new type for every entity.
    constexpr std::size_t kMostUnlistedTypes = 256;
    if (name.empty()) return EntityType::Unknown;
    const std::string key = toCp1252(name, utf8_);
    std::vector<std::string>& names = d_.unlistedTypes;
    auto it = std::find(names.begin(), names.end(), key);
    if (it == names.end()) {
        if (names.size() >= kMostUnlistedTypes) return EntityType::Unknown;
        it = names.insert(names.end(), key);
    }
    return EntityType::FirstUnlisted + static_cast<int>(it - names.begin());
}

KitHandle Loader::blockHandle(const std::string& name) {
    KitHandle h = 0;
    return d_.blocks.findByName(name, h) ? h : 0;
}

void Loader::finish() {
    completeStandardRecords(d_);
    for (const auto& [index, name] : layerLineTypes_)
        if (index < d_.layers.records_.size()) d_.layers.records_[index].lineType = lineTypeHandle(name);
    // INSERT and DIMENSION name their block; definitions may follow them.
    for (auto& [owner, list] : d_.entities)
        for (std::size_t i = 0; i < list.size(); ++i) {
            const int type = list.header(i).type;
            if ((type == EntityType::Insert || type == EntityType::Dimension) && !list.name(i).empty())
                list.setBlock(i, blockHandle(list.name(i)));
        }
    pendingBlockRefs_.clear();
}

// Closes the file of a load on every way out.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Drawing* loadDrawing(const char* path) {
    if (!kitStarted()) return failLoad(KitError::NotStarted, "The drawing kit is not started.");
    if (dwgReaderChosen()) return failLoad(KitError::DwgNotSupported, "DWG is not supported.");
    const auto cannotRead = [] {
        return failLoad(KitError::CannotOpen,
                        std::string("The file cannot be read: ") + std::strerror(errno) + ".");
    };
    std::unique_ptr<std::FILE, FileCloser> file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) return cannotRead();
    GroupReader in(file.get());
    const bool binary = in.start(18) == "AutoCAD Binary DXF";
    if (in.readFailed()) return cannotRead();
    if (binary)
        return failLoad(KitError::NotDxf,
                        "Line 1: binary DXF files are not read; save the drawing as ASCII DXF.");
    // The first group of a DXF file opens a section.
    const bool section = in.next() && in.code == 0 && in.trimmedValue() == "SECTION";
    if (in.readFailed()) return cannotRead();
    if (!section) return failLoad(KitError::NotDxf, "Line 1: this is not a DXF file.");
    in.pushBack();
    auto drawing = std::make_unique<Drawing>();
    Loader loader(in, *drawing);
    const bool loaded = loader.run();
    if (in.readFailed()) return cannotRead();
    if (!loaded) return failLoad(in.error(), in.errorText());
    const std::string& v = drawing->version;
    if (v < "AC1009" || v > "AC1032")
        return failLoad(KitError::BadVersion, "The DXF version " + v + " is not read.");
    setKitError(KitError::None, "");
    return drawing.release();
}

}  // namespace desktop::cad
