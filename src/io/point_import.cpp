/*
 * Turns a text list of coordinates into points and comment texts of the current document.
 * importPointTextFile converts the column letters to column numbers, then readLines loops over the
 * file: readTextLine fetches a line, readLineFields cuts and parses it, and storeLine puts the
 * result into the document. Points with a height wait in documentPointList, while points at height
 * 0 and comments are inserted during the loop. ImportItems carries the counters and stop flags out
 * of that loop, and they decide the final result and message.
 */
#include "io/point_import.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/preferences.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "io/import_messages.h"
#include "io/transfer_units.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "tools/input_wcontrol.h"
#include "database/text_item.h"

namespace {

constexpr int kColumnsField = 256;
// Layers of what a point list brings: points at height 0, comment texts.
constexpr std::int32_t kZeroLevelPointLayer = 100;
constexpr std::int32_t kCommentLayer = 102;
// Comment texts are 3 length units high, placed by their reference point.
constexpr double kCommentHeightUnits = 3.0;
constexpr int kCommentAlignment = 512;
constexpr std::uint32_t kLowFlags = 0xFFFF;

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The column numbers of the layout: the last X, Y and Z win; every C column
// in order.
struct ColumnLayout {
    int x = -1, y = -1, z = -1;
    // Ascending, because scanLayout appends from left to right; lastNamed needs that order to take
    // the last element as the largest.
    std::vector<int> comments;
    bool complete() const { return x >= 0 && y >= 0 && z >= 0; }
    int lastNamed() const {
        int last = std::max(x, std::max(y, z));
        return comments.empty() ? last : std::max(last, comments.back());
    }
};

// A letter's position is its column number, counted from 0: "XYCZ" gives x = 0, y = 1, z = 3 and
// comment column 2. Other letters still take up a column, so in "NXYZ" x is 1.
ColumnLayout scanLayout(const std::string& layout) {
    ColumnLayout c;
    for (int i = 0; i < static_cast<int>(layout.size()); ++i) {
        switch (layout[i]) {
        case 'X':
            c.x = i;
            break;
        case 'Y':
            c.y = i;
            break;
        case 'Z':
            c.z = i;
            break;
        case 'C':
            c.comments.push_back(i);
            break;
        default:
            break;
        }
    }
    return c;
}

// Drops the line's leading separator: one separator that is not a blank or
// TAB, or every leading blank or TAB that is a separator.
const char* stripLineStart(const char* line, const CharSet& separators) {
    // Without this step a line such as " 12 7 3", with the blank as separator, would begin with an
    // empty field and shift its numbers one column to the right.
    if (!*line || !isCharInSet(separators, static_cast<unsigned char>(*line))) return line;
    if (!isBlankOrTab(*line)) return line + 1;
    while (isBlankOrTab(*line) && isCharInSet(separators, static_cast<unsigned char>(*line))) ++line;
    return line;
}

// What one line of the list gives.
struct LineFields {
    // Columns that are empty or missing at the line's end leave their 0, so "4,5" read as "XYZ"
    // gives the point (4, 5, 0).
    double x = 0.0, y = 0.0, z = 0.0;
    bool bad = false;            // a coordinate field is not a number
    bool anyCoordinate = false;  // some coordinate column held a value
    std::string comment;
};

// An empty field sets neither flag and leaves value at 0. A field that is no number sets bad,
// which keeps the whole point out in storeLine.
void takeCoordinate(const char* field, const PointListSettings& s, double& value, LineFields& out) {
    switch (parseCoordinateField(field, s.decimal, s.grouping, value)) {
    case NumberScan::Read:
        out.anyCoordinate = true;
        break;
    case NumberScan::NotNumber:
        out.bad = true;
        out.anyCoordinate = true;
        break;
    case NumberScan::Empty:
        break;
    }
}

LineFields readLineFields(const char* line, const PointListSettings& s, const ColumnLayout& columns) {
    LineFields out;
    char field[kFieldBufferSize];
    line = stripLineStart(line, s.separators);
    const int last = columns.lastNamed();
    for (int number = 0; number <= last; ++number) {
        const TextField take = nextTextField(line, field, kFieldBufferSize, s.separators);
        if (take != TextField::Field && take != TextField::LastField) break;
        if (number == columns.x) {
            takeCoordinate(field, s, out.x, out);
        } else if (number == columns.y) {
            takeCoordinate(field, s, out.y, out);
        } else if (number == columns.z) {
            takeCoordinate(field, s, out.z, out);
        } else {
            for (int c : columns.comments) {
                if (c != number) continue;
                if (!out.comment.empty()) out.comment += '\n';
                out.comment += field;
            }
        }
    }
    return out;
}

// The records an import inserts, prepared once from the document's defaults.
struct ImportItems {
    // Filled once by prepareZeroPoint and reused; storeLine changes just its position between
    // insertions.
    PointItem zeroPoint;
    ColumnLayout columns;
    long long pointsRead = 0;
    long long linesTooLong = 0;
    bool tableFull = false;
    bool cancelled = false;
};

// Needs a current document, whose settings supply the colour. Of the default flags the low 16 bits
// are kept, the higher ones are cleared, and AppendOnly is then added.
void prepareZeroPoint(PointItem& point) {
    initItemFromDefaults(Kind::Point, &point.header, false);
    point.header.kind = Kind::Point;
    point.props.layerId = kZeroLevelPointLayer;
    point.props.colour = currentDocument->settings.pointImportWord;
    point.props.flags = (point.props.flags & kLowFlags) | ItemFlag::AppendOnly;
}

// Room for one more point in the point table, counting those still waiting
// in the point list.
bool pointTableHasRoom(const DocumentRecord& doc) {
    // Queued points count because they take a place in the table later. The sum is made in 64 bits
    // so that it cannot overflow.
    return static_cast<long long>(doc.points.count) + static_cast<long long>(doc.documentPointList.size()) <
           kMaxTableRecords;
}

// x and y come in the list's length unit and are converted here, like the text height: 3 units
// become 0.003 m when metresPerUnit is 0.001. The record belongs to this function and is freed on
// return.
void placeComment(const std::string& comment, double x, double y) {
    auto text = std::make_unique<DBText>();
    initItemFromDefaults(Kind::Text, &text->header, false);
    text->header.kind = Kind::Text;
    text->props.layerId = kCommentLayer;
    text->text.assign(comment.c_str());
    text->box.setReference(x * metresPerUnit, y * metresPerUnit, 0.0, 0.0, kCommentAlignment);
    text->font.height = kCommentHeightUnits * metresPerUnit;
    text->layout(false);
    insertItem(&text->header);
}

// Puts what the line gave into the document. False when the point table is
// full (the line's point is then not stored).
bool storeLine(const LineFields& line, ImportItems& items) {
    DocumentRecord& doc = *currentDocument;
    if (!line.bad && line.anyCoordinate) {
        // The fields are finite, but the product may not be: 1e308 with metresPerUnit = 1000
        // overflows to infinity, hence the test after the conversion.
        const Point3D p{line.x * metresPerUnit, line.y * metresPerUnit, line.z * metresPerUnit};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            // Out of range once in metres: the line is bad.
        } else if (!pointTableHasRoom(doc)) {
            // Returns before the comment is placed, so a refused line leaves nothing behind.
            return false;
        } else if (line.z != 0.0) {
            doc.documentPointList.push_back(p);
            ++items.pointsRead;
        } else {
            items.zeroPoint.position = {p.x, p.y, 0.0};
            if (insertItem(&items.zeroPoint.header) < 0) return false;
            ++items.pointsRead;
        }
    }
    if (!line.comment.empty()) placeComment(line.comment, line.x, line.y);
    return true;
}

// The progress of a long read (in KB of the file) goes to the status bar
// every so many lines, and Esc pressed meanwhile cancels it.
constexpr long long kLinesPerPoll = 4096;

bool cancelPolled(std::FILE* file, long long line, long long fileKilobytes) {
    if (line % kLinesPerPoll != 0) return false;
    const long long at = std::ftell(file) / 1024;
    // The position is capped at the total, which fits an int because fileKilobytesOf limits it to
    // INT_MAX.
    return checkCancel(static_cast<int>(fileKilobytes), static_cast<int>(std::min(at, fileKilobytes))) ==
           kPollCancel;
}

// Goes back to where the file stood, so reading continues behind a byte-order mark already passed.
// Whole KB are counted: 10,000 bytes give 9. A failed seek gives 0.
long long fileKilobytesOf(std::FILE* file) {
    const long start = std::ftell(file);
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(file);
    std::fseek(file, start, SEEK_SET);
    return std::min<long long>(end / 1024, INT_MAX);
}

void readLines(std::FILE* file, const PointListSettings& settings, ImportItems& items) {
    std::vector<char> line(kLineBufferSize);
    const long long kilobytes = fileKilobytesOf(file);
    for (long long number = 0;; ++number) {
        if (cancelPolled(file, number, kilobytes)) {
            items.cancelled = true;
            return;
        }
        const LineRead read = readTextLine(file, line.data(), kLineBufferSize);
        if (read == LineRead::EndOfFile) return;
        if (read == LineRead::TooLong) {
            ++items.linesTooLong;
            continue;
        }
        if (!storeLine(readLineFields(line.data(), settings, items.columns), items)) {
            items.tableFull = true;
            return;
        }
    }
}

// The message names only what happened: skipped lines, a full point table,
// or both.
void tellPartialImport(const ImportItems& items, const std::string& name) {
    // Called after a partial import, so no long lines here means that the table was full.
    if (items.linesTooLong == 0)
        alertImportProblem(kTextImportFull, name, {items.pointsRead});
    else if (!items.tableFull)
        alertImportProblem(kTextImportSkipped, name, {items.linesTooLong, items.pointsRead});
    else
        alertImportProblem(kTextImportPartial, name, {items.linesTooLong, items.pointsRead});
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Passes over the byte-order mark that UTF-8 files of some programs begin
// with: left in place, it would stand before the first line's first number.
void skipByteOrderMark(std::FILE* file) {
    unsigned char mark[3] = {};
    if (std::fread(mark, 1, 3, file) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return;
    // Also taken by a file of fewer than three bytes: rewind clears the end-of-file state that the
    // short read left.
    std::rewind(file);
}

}  // namespace

// pntFiles picks one of two parallel sets of preference entries. storePointListSettings has to use
// the same entries and sizes, or stored settings would not come back unchanged.
PointListSettings pointListSettingsFromPreferences(bool pntFiles) {
    PointListSettings s;
    s.decimal = static_cast<char>(preferences.u8(pntFiles ? pref::PntDecimal : pref::XyzDecimal));
    s.grouping = static_cast<char>(preferences.u8(pntFiles ? pref::PntThousands : pref::XyzThousands));
    std::memcpy(s.separators.bits, preferences.data() + (pntFiles ? pref::PntSeparators : pref::XyzSeparators),
                sizeof s.separators.bits);
    s.layout = preferences.text(pntFiles ? pref::PntColumns : pref::XyzColumns, kColumnsField);
    return s;
}

void storePointListSettings(bool pntFiles, const PointListSettings& settings) {
    preferences.setU8(pntFiles ? pref::PntDecimal : pref::XyzDecimal,
                      static_cast<std::uint8_t>(settings.decimal));
    preferences.setU8(pntFiles ? pref::PntThousands : pref::XyzThousands,
                      static_cast<std::uint8_t>(settings.grouping));
    std::memcpy(preferences.data() + (pntFiles ? pref::PntSeparators : pref::XyzSeparators),
                settings.separators.bits, sizeof settings.separators.bits);
    preferences.setText(pntFiles ? pref::PntColumns : pref::XyzColumns, kColumnsField, settings.layout);
}

LineRead readTextLine(std::FILE* stream, char* buffer, int n) {
    if (buffer && n > 0) buffer[0] = '\0';
    int c = std::getc(stream);
    while (c == '\r' || c == '\n') c = std::getc(stream);
    if (n < 2 || !buffer) return LineRead::TooLong;
    if (c == EOF) return LineRead::EndOfFile;
    int length = 0;
    bool tooLong = false;
    for (; c != EOF && c != '\r' && c != '\n'; c = std::getc(stream)) {
        // One byte is kept for the terminating zero: with n = 4, "abc" fits and "abcd" is too
        // long. The loop runs on to the line end, so the next call starts on a new line.
        if (length + 1 >= n) tooLong = true;
        if (!tooLong) buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return tooLong ? LineRead::TooLong : LineRead::Line;
}

// Passes leading blanks, copies up to the next separator, then steps over it so that the next call
// starts on a new field. Except for BadSize, field comes back terminated.
TextField nextTextField(const char*& line, char* field, int size, const CharSet& separators) {
    if (size < 1) return TextField::BadSize;
    field[0] = '\0';
    if (!*line) return TextField::NoField;
    const char* p = line;
    while (isBlankOrTab(*p)) ++p;
    // When the last blank passed is itself a separator, p goes back onto it and the copy loop
    // below yields an empty field.
    if (p != line && isCharInSet(separators, static_cast<unsigned char>(p[-1]))) --p;
    if (!*p) {
        line = p;
        return TextField::NoField;
    }
    int length = 0;
    for (; *p && !isCharInSet(separators, static_cast<unsigned char>(*p)); ++p)
        if (length < size - 1) field[length++] = *p;
    field[length] = '\0';
    bool dropped = false;
    if (*p && !isBlankOrTab(*p)) {
        ++p;
        dropped = true;
    } else {
        while (isBlankOrTab(*p) && isCharInSet(separators, static_cast<unsigned char>(*p))) {
            ++p;
            dropped = true;
        }
    }
    line = p;
    // "7," gives LastField and "7" gives Field, since nothing was dropped behind the second; after
    // either, the next call gives NoField.
    return dropped && !*p ? TextField::LastField : TextField::Field;
}

NumberScan parseCoordinateField(const char* field, char decimal, char grouping, double& out) {
    out = 0.0;
    std::string text;
    for (const char* c = field; *c; ++c) {
        // With "." as grouping and "," as decimal, "1.234,5" becomes "1234.5".
        if (grouping && *c == grouping) continue;
        text += *c == decimal && decimal != '.' ? '.' : *c;
    }
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    if (begin == end) return NumberScan::Empty;
    // from_chars takes no plus sign, so one is passed over. It stays when another sign follows, or
    // "+-5" would be read as -5.
    if (*begin == '+' && begin + 1 < end && begin[1] != '-' && begin[1] != '+') ++begin;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    // Text behind the number is ignored, so "12.5m" reads as 12.5. "nan" and "inf" parse but are
    // not finite, and 1e999 sets ec.
    if (ptr == begin || ec != std::errc() || !std::isfinite(value)) return NumberScan::NotNumber;
    out = value;
    return NumberScan::Read;
}

PointImport importPointTextFile(const char* path, const PointListSettings& settings, const char*) {
    const std::string name = fileNameOfPath(path);
    ImportItems items;
    items.columns = scanLayout(settings.layout);
    if (!items.columns.complete() || !currentDocument) {
        alertImportProblem(kTextImportUnreadable, name);
        return PointImport::Unusable;
    }
    // Binary mode keeps file offsets in bytes for the progress and leaves CR for readTextLine to
    // handle.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) {
        alertImportProblem(kTextImportUnreadable, name);
        return PointImport::Unreadable;
    }
    skipByteOrderMark(file.get());
    prepareZeroPoint(items.zeroPoint);
    // Points left from an earlier read would be counted by pointTableHasRoom and mix with the new
    // ones.
    currentDocument->documentPointList.clear();
    // Insertions do not draw while the lines are read; the former value is put back afterwards,
    // cancelled or not.
    const bool drawing = drawOnInsert;
    drawOnInsert = false;
    if (inputControl) inputControl->beginProgress();
    readLines(file.get(), settings, items);
    if (inputControl) inputControl->endProgress();
    drawOnInsert = drawing;
    if (items.cancelled) {
        currentDocument->documentPointList.clear();
        return PointImport::Cancelled;
    }
    if (items.linesTooLong == 0 && !items.tableFull) return PointImport::Complete;
    tellPartialImport(items, name);
    return PointImport::Partial;
}
