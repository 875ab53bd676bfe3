#include "io/grid_import.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "database/document_record.h"
#include "io/import_messages.h"
#include "io/transfer_units.h"
#include "platform/text_scanner.h"

namespace {

// Every height takes at least one digit and one separator in the file (the
// last one no separator).
constexpr std::int64_t kMinBytesPerHeight = 2;

// The token reader of a grid file: tokens separated by runs of CR, LF, TAB,
// blank, "," or ";", read as numbers with "." and no digit grouping.
class GridTokens {
public:
    GridTokens() {
        clearCharSet(separators_);
        for (unsigned char c : {'\r', '\n', '\t', ' ', ',', ';'}) addCharToSet(separators_, c);
    }
    bool open(const char* path) { return scanner_.open(path) == 0; }
    // The next token's leading number (0 for a token without one); false at
    // the end of the file, and for a number that is not finite.
    bool next(double& value) {
        char token[kTokenBufferSize];
        scanner_.readToken(token, separators_, false);
        if (!token[0]) return false;
        value = parseNumberToken(token, '.', 0);
        return std::isfinite(value);
    }
    // Passes over the next token; false at the end of the file.
    bool skip() {
        char token[kTokenBufferSize];
        scanner_.readToken(token, separators_, false);
        return token[0] != 0;
    }

private:
    TextScanner scanner_;
    CharSet separators_;
};

struct GridHeader {
    std::int64_t nx = 0, ny = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// A node count: a whole number (by truncation) from 1 to the point table's
// limit.
bool readCount(GridTokens& tokens, std::int64_t& count) {
    double v = 0;
    if (!tokens.next(v) || !(v >= 1.0) || v >= static_cast<double>(kMaxArrayElements) + 1.0) return false;
    count = static_cast<std::int64_t>(v);
    return true;
}

bool readHeader(GridTokens& tokens, GridHeader& h) {
    double ignored = 0;
    if (!tokens.skip()) return false;  // the word the export writes as "SITE"
    if (!readCount(tokens, h.nx) || !readCount(tokens, h.ny)) return false;
    if (!tokens.next(h.xmin) || !tokens.next(h.xmax) || !tokens.next(h.ymin) || !tokens.next(h.ymax))
        return false;
    return tokens.next(ignored) && tokens.next(ignored);  // the z range
}

// The nodes fit the point table and the file holds enough bytes for them.
bool nodesFit(const GridHeader& h, const char* path) {
    const std::int64_t nodes = h.nx * h.ny;
    const DocumentRecord& doc = *currentDocument;
    if (nodes + doc.points.count > kMaxArrayElements) return false;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    return !error && nodes <= (static_cast<std::int64_t>(bytes) + 1) / kMinBytesPerHeight;
}

// Spacing of n nodes over the range; 0 for a single node.
double spacing(double min, double max, std::int64_t n) { return n > 1 ? (max - min) / (n - 1) : 0.0; }

bool readHeights(GridTokens& tokens, const GridHeader& h, std::vector<Point3D>& points) {
    const double dx = spacing(h.xmin, h.xmax, h.nx);
    const double dy = spacing(h.ymin, h.ymax, h.ny);
    points.resize(static_cast<std::size_t>(h.nx * h.ny));
    for (std::int64_t j = 0; j < h.nx; ++j) {
        for (std::int64_t i = 0; i < h.ny; ++i) {
            double z = 0;
            if (!tokens.next(z)) return false;
            const Point3D p{(h.xmin + j * dx) * metresPerUnit, (h.ymin + i * dy) * metresPerUnit,
                            z * metresPerUnit};
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
            points[static_cast<std::size_t>(j * h.ny + i)] = p;
        }
    }
    return true;
}

}  // namespace

GridImport importGridFile(const char* path) {
    const std::string name = fileNameOfPath(path);
    if (!currentDocument) return GridImport::Unreadable;
    std::vector<Point3D>& points = currentDocument->documentPointList;
    points.clear();
    GridTokens tokens;
    if (!tokens.open(path)) {
        alertImportProblem(kTextImportUnreadable, name);
        return GridImport::Unreadable;
    }
    GridHeader header;
    if (!readHeader(tokens, header) || !nodesFit(header, path) || !readHeights(tokens, header, points)) {
        points.clear();
        alertImportProblem(kTextImportUnreadable, name);
        return GridImport::Damaged;
    }
    return GridImport::Read;
}
