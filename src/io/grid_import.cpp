#include "io/grid_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/document_record.h"
#include "io/import_messages.h"
#include "io/transfer_units.h"
#include "platform/file_object.h"
#include "platform/text_scanner.h"

namespace {

// Bytes read from the file at a time.
constexpr std::int32_t kReadChunk = 65536;

// The order of the heights in the file.
enum class HeightOrder {
    ColumnByColumn,  // x outer: all heights of one x with rising y
    RowByRow,        // y outer: all heights of one y with rising x
};

// A token of the file with the line structure before it.
struct GridToken {
    char text[kTokenBufferSize] = {};
    bool cut = false;        // longer than a token may be
    int lineEnds = 0;        // line ends passed since the previous token
    bool blankLine = false;  // one of them ended a line without a token
};

// The token reader of a grid file: tokens separated by runs of CR, LF, TAB,
// blank, "," or ";", with the line ends between them counted (CR LF, LF or a
// lone CR each end one line).
class GridTokens {
public:
    GridTokens() = default;
    ~GridTokens() {
        if (open_) closeFile();
    }
    GridTokens(const GridTokens&) = delete;
    GridTokens& operator=(const GridTokens&) = delete;

    // Opens the file through the global file object. Its bytes are read
    // straight into the chunk, which is left unfilled until then: a grid
    // file of a few lines costs no clearing of buffers a thousand times its
    // size.
    bool open(const char* path) {
        open_ = openFile(path, -1, nullptr, true) == 0;
        if (open_) chunk_ = std::make_unique_for_overwrite<char[]>(kReadChunk);
        return open_;
    }

    // The next token; false at the end of the file.
    bool next(GridToken& token) {
        token.cut = false;
        int length = 0;
        for (int c = byte(); c >= 0; c = byte()) {
            const bool lineEnd = c == '\r' || c == '\n';
            const bool crLf = c == '\n' && lastWasCr_;
            lastWasCr_ = c == '\r';
            if (lineEnd) {
                if (!crLf) endLine();
                if (length > 0) break;
                continue;
            }
            if (isSeparator(c)) {
                if (length > 0) break;
                continue;
            }
            if (length == 0) startToken(token);
            if (length < kTokenBufferSize - 1)
                token.text[length++] = static_cast<char>(c);
            else
                token.cut = true;
        }
        token.text[length] = '\0';
        return length > 0;
    }

private:
    static bool isSeparator(int c) { return c == '\t' || c == ' ' || c == ',' || c == ';'; }

    void endLine() {
        ++lineEnds_;
        if (!lineHasToken_) blankLine_ = true;
        lineHasToken_ = false;
    }

    void startToken(GridToken& token) {
        token.lineEnds = lineEnds_;
        token.blankLine = blankLine_;
        lineEnds_ = 0;
        blankLine_ = false;
        lineHasToken_ = true;
    }

    // The next byte, or -1 at the end of the file.
    int byte() {
        if (at_ >= filled_) {
            std::int32_t count = kReadChunk;
            if (open_) readFile(-1, count, chunk_.get());
            filled_ = open_ ? count : 0;
            at_ = 0;
            if (filled_ <= 0) return -1;
        }
        return static_cast<unsigned char>(chunk_[static_cast<std::size_t>(at_++)]);
    }

    bool open_ = false;
    std::unique_ptr<char[]> chunk_;
    std::int32_t filled_ = 0, at_ = 0;
    int lineEnds_ = 0;
    bool blankLine_ = false;
    bool lineHasToken_ = false;
    bool lastWasCr_ = false;
};

// A token read as a number: its leading numeric part, which must exist and
// be finite.
bool tokenNumber(const GridToken& token, double& value) {
    if (token.cut) return false;
    char* end = nullptr;
    value = std::strtod(token.text, &end);
    return end != token.text && std::isfinite(value);
}

struct GridHeader {
    HeightOrder order = HeightOrder::ColumnByColumn;
    std::int64_t nx = 0, ny = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;

    std::int64_t nodes() const { return nx * ny; }
    // Heights of one line of the grid in the file's order, and of one line
    // the other way.
    std::int64_t lineLength() const { return order == HeightOrder::ColumnByColumn ? ny : nx; }
    std::int64_t otherLineLength() const { return order == HeightOrder::ColumnByColumn ? nx : ny; }
};

bool isRowByRowWord(const char* word) {
    return std::strlen(word) == 4 && std::toupper(static_cast<unsigned char>(word[0])) == 'D' &&
           std::toupper(static_cast<unsigned char>(word[1])) == 'S' &&
           std::toupper(static_cast<unsigned char>(word[2])) == 'A' &&
           std::toupper(static_cast<unsigned char>(word[3])) == 'A';
}

// A node count: a whole number (by truncation) of at least 1.
bool readCount(GridTokens& tokens, std::int64_t& count) {
    GridToken token;
    double v = 0;
    if (!tokens.next(token) || !tokenNumber(token, v) || !(v >= 1.0) ||
        v >= static_cast<double>(kMaxArrayElements) * kMaxArrayElements)
        return false;
    count = static_cast<std::int64_t>(v);
    return true;
}

bool readNumber(GridTokens& tokens, double& value) {
    GridToken token;
    return tokens.next(token) && tokenNumber(token, value);
}

bool readHeader(GridTokens& tokens, GridHeader& h) {
    GridToken word;
    if (!tokens.next(word)) return false;
    h.order = isRowByRowWord(word.text) ? HeightOrder::RowByRow : HeightOrder::ColumnByColumn;
    return readCount(tokens, h.nx) && readCount(tokens, h.ny) && readNumber(tokens, h.xmin) &&
           readNumber(tokens, h.xmax) && readNumber(tokens, h.ymin) && readNumber(tokens, h.ymax) &&
           readNumber(tokens, h.zmin) && readNumber(tokens, h.zmax) && h.zmin <= h.zmax;
}

// The heights as they stand in the file, with how the file's lines group
// them: the heights of every text line, and of every block of lines that
// blank lines separate.
struct GridHeights {
    std::vector<double> values;
    std::int64_t count = 0;  // heights in the file; beyond the nodes only counted
    std::vector<std::int64_t> perLine;
    std::vector<std::int64_t> perBlock;
    std::int64_t badToken = -1;  // number of the first height that is not a number
};

void readHeights(GridTokens& tokens, const GridHeader& h, GridHeights& out) {
    GridToken token;
    while (tokens.next(token)) {
        if (out.count == 0 || token.lineEnds > 0) out.perLine.push_back(0);
        if (out.count == 0 || token.blankLine) out.perBlock.push_back(0);
        ++out.perLine.back();
        ++out.perBlock.back();
        double z = 0;
        if (!tokenNumber(token, z) && out.badToken < 0) out.badToken = out.count;
        if (out.count < h.nodes()) out.values.push_back(z);
        ++out.count;
    }
}

// How the file's lines group the heights into lines of the grid: blocks
// when blank lines separate them, else text lines when some hold more than
// one height; empty when nothing groups them (one height per line, or all
// on one line).
const std::vector<std::int64_t>* gridLines(const GridHeights& heights) {
    if (heights.perBlock.size() > 1) return &heights.perBlock;
    if (heights.perLine.size() > 1 && *std::max_element(heights.perLine.begin(), heights.perLine.end()) > 1)
        return &heights.perLine;
    return nullptr;
}

// The message for a layout the reader can see is wrong, or 0 when the
// heights fit the header.
struct LayoutProblem {
    int text = 0;
    long long numbers[4] = {0, 0, 0, 0};  // the message's numbers in order
};

LayoutProblem checkLineLengths(const GridHeader& h, const GridHeights& heights) {
    const std::vector<std::int64_t>* lines = gridLines(heights);
    if (!lines) return {};
    const std::int64_t want = h.lineLength(), other = h.otherLineLength();
    if (want != other && std::all_of(lines->begin(), lines->end(), [&](std::int64_t n) { return n == other; }))
        return {h.order == HeightOrder::ColumnByColumn ? kTextGridRowsNotColumns : kTextGridColumnsNotRows,
                {other, want}};
    for (std::size_t i = 0; i < lines->size(); ++i)
        if ((*lines)[i] != want)
            return {kTextGridLineLength, {static_cast<long long>(i + 1), (*lines)[i], want}};
    return {};
}

// The x and y node numbers (from 1) of the k-th height in the file.
void nodeOfHeight(const GridHeader& h, std::int64_t k, std::int64_t& xNode, std::int64_t& yNode) {
    if (h.order == HeightOrder::ColumnByColumn) {
        xNode = k / h.ny;
        yNode = k % h.ny;
    } else {
        yNode = k / h.nx;
        xNode = k % h.nx;
    }
}

// How far a value printed with six significant digits may lie from the
// value it stands for: one unit of its sixth digit (more than the half unit
// of a rounding, so that a value rounded across a power of ten is covered
// too), and never less than a billionth of the value.
double printedRounding(double value) {
    const double size = std::fabs(value);
    const double sixthDigit = size > 0.0 ? std::pow(10.0, std::floor(std::log10(size)) - 5.0) : 0.0;
    return std::max(sixthDigit, 1e-9 * std::max(1.0, size));
}

LayoutProblem checkHeights(const GridHeader& h, const GridHeights& heights) {
    if (heights.count != h.nodes()) return {kTextGridCount, {heights.count, h.nx, h.ny, h.nodes()}};
    if (heights.badToken >= 0) return {kTextGridNotNumber, {heights.badToken + 1}};
    LayoutProblem lines = checkLineLengths(h, heights);
    if (lines.text) return lines;
    // The header's range and the heights may be printed with as few as six
    // significant digits (a plain "%g"), so a height beyond the range by
    // less than those roundings still belongs to the grid.
    const double low = h.zmin - printedRounding(h.zmin);
    const double high = h.zmax + printedRounding(h.zmax);
    for (std::size_t k = 0; k < heights.values.size(); ++k) {
        const double z = heights.values[k];
        if (z >= low && z <= high) continue;
        if (z >= low - printedRounding(z) && z <= high + printedRounding(z)) continue;
        std::int64_t xNode = 0, yNode = 0;
        nodeOfHeight(h, static_cast<std::int64_t>(k), xNode, yNode);
        return {kTextGridOutOfRange, {static_cast<long long>(k + 1), xNode + 1, yNode + 1}};
    }
    return {};
}

// The nodes fit the point table. The heights are collected as the file
// gives them, so a header promising more nodes than the file holds
// allocates nothing beyond the file's own heights.
bool nodesFit(const GridHeader& h) {
    return h.nx <= kMaxArrayElements && h.ny <= kMaxArrayElements &&
           h.nodes() + currentDocument->points.count <= kMaxArrayElements;
}

// Spacing of n nodes over the range; 0 for a single node.
double spacing(double min, double max, std::int64_t n) { return n > 1 ? (max - min) / (n - 1) : 0.0; }

// The nodes in the point list, entry x node x ny + y node, in metres.
bool placeNodes(const GridHeader& h, const GridHeights& heights, std::vector<Point3D>& points) {
    const double dx = spacing(h.xmin, h.xmax, h.nx);
    const double dy = spacing(h.ymin, h.ymax, h.ny);
    points.resize(static_cast<std::size_t>(h.nodes()));
    for (std::size_t k = 0; k < heights.values.size(); ++k) {
        std::int64_t j = 0, i = 0;
        nodeOfHeight(h, static_cast<std::int64_t>(k), j, i);
        const Point3D p{(h.xmin + j * dx) * metresPerUnit, (h.ymin + i * dy) * metresPerUnit,
                        heights.values[k] * metresPerUnit};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        points[static_cast<std::size_t>(j * h.ny + i)] = p;
    }
    return true;
}

GridImport refuse(std::vector<Point3D>& points, const std::string& name, int text,
                  std::initializer_list<long long> numbers = {}) {
    points.clear();
    alertImportProblem(text, name, numbers);
    return GridImport::Damaged;
}

}  // namespace

GridImport importGridFile(const char* path) {
    const std::string name = fileNameOfPath(path);
    if (!currentDocument) return GridImport::Unreadable;
    std::vector<Point3D>& points = currentDocument->documentPointList;
    points.clear();
    GridTokens tokens;
    if (!tokens.open(path)) {
        alertImportProblem(kTextGridUnreadable, name);
        return GridImport::Unreadable;
    }
    GridHeader header;
    if (!readHeader(tokens, header)) return refuse(points, name, kTextGridHeader);
    if (!nodesFit(header)) return refuse(points, name, kTextGridTooLarge, {kMaxArrayElements});
    GridHeights heights;
    readHeights(tokens, header, heights);
    const LayoutProblem problem = checkHeights(header, heights);
    if (problem.text) {
        const long long* n = problem.numbers;
        return refuse(points, name, problem.text, {n[0], n[1], n[2], n[3]});
    }
    if (!placeNodes(header, heights, points)) return refuse(points, name, kTextGridHeader);
    return GridImport::Read;
}
