// The contour computation over a site of 1 km x 1 km whose ground rises
// 1 m per 100 m: 100 traced contour levels of 1,000 pieces each (100,000
// pieces) against 500 plateaus with four slope faces each, half of them
// fills (slant-down faces) and half cuts (slant-up).  Each run builds the
// contour items into the document; the items are deleted again outside the
// timing.  The peak resident size of the process is reported.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vector>

#include "contours/contour_items.h"
#include "contours/contour_set.h"
#include "database/contour_breaks.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/plateau_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"

namespace {

constexpr double kSite = 1000.0;
constexpr int kLevels = 100;
constexpr int kPiecesPerLine = 1000;
constexpr int kPlateauColumns = 25;
constexpr int kPlateauRows = 20;

double ground(double x) { return x / 100.0; }

double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void addBoundary(DocumentRecord& doc) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    b.header.state = 1;
    initBoundaryRecord(&b);
    const Point3D corners[5] = {{0, 0, 0}, {kSite, 0, 0}, {kSite, kSite, 0}, {0, kSite, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
    b.extentMin = {0, 0, 0};
    b.extentMax = {kSite, kSite, ground(kSite)};
    RecordTable& t = doc.boundaries;
    if (!t.storage) t.storage = newHandle(0);
    setHandleSize(t.storage, static_cast<std::int32_t>((t.count + 1) * sizeof(BoundaryItem)));
    handleData<BoundaryItem>(t.storage)[t.count] = b;
    doc.boundaryIndex = t.count++;
    doc.minElevation = 0.0;
    doc.maxElevation = ground(kSite);
}

// Level k at x = 10 k, running down the site so that the higher ground lies
// on its left, in pieces of 1 m.
void addContours(DocumentRecord& doc) {
    for (int k = 1; k <= kLevels; ++k) {
        const double x = 10.0 * k;
        ContourLine line;
        initContourLine(&line);
        setContourSmoothFlag(&line, 1);
        setContourLevel(&line, ground(x));
        ContourPiece piece;
        for (int i = 0; i < kPiecesPerLine; ++i) {
            resetContourPiece(&piece);
            const double y0 = kSite - i * kSite / kPiecesPerLine, y1 = y0 - kSite / kPiecesPerLine;
            piece.start = {x, y0};
            piece.end = {x, y1};
            piece.startTangent = piece.endTangent = {0.0, y1 - y0};
            setContourPiece(&line, i, piece);
        }
        freeContourPieceVertices(&piece);
        contourBoundingBox(&line);
        ContourLevel level;
        level.resetToOneLine();
        level.setZ(ground(x));
        level.appendLine(line);
        doc.contourSet.appendLevel(level);
        freeContourLine(&line);
    }
}

// A square plateau 12 m wide whose faces run 3 m out and 3 m down (fill,
// set 2 m above the ground) or up (cut, 2 m below it).
void addPlateau(DocumentRecord& doc, double x0, double y0, bool fill) {
    const double size = 12.0, run = 3.0;
    const double level = ground(x0 + size / 2) + (fill ? 2.0 : -2.0);
    const double outer = fill ? level - 3.0 : level + 3.0;
    const int side = fill ? 0 : 1;
    PlateauItem p;
    p.header.kind = Kind::Plateau;
    p.header.state = 1;
    p.header.itemId = doc.plateaus.count + 1;
    initPlateauRecord(&p);
    const Point2D c[4] = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    const Point2D n[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int i = 0; i <= 4; ++i) setPlateauNode(&p, {c[i % 4].x, c[i % 4].y, level}, i);
    p.level = level;
    p.makeSlopes = 1;
    for (int i = 0; i < 4; ++i) {
        const Point2D a = c[i], b = c[(i + 1) % 4];
        const Point2D np = n[(i + 3) % 4], nn = n[(i + 1) % 4];
        const Point3D pts[5] = {{a.x + run * (n[i].x + np.x), a.y + run * (n[i].y + np.y), outer},
                                {b.x + run * (n[i].x + nn.x), b.y + run * (n[i].y + nn.y), outer},
                                {b.x, b.y, level},
                                {a.x, a.y, level},
                                {a.x + run * (n[i].x + np.x), a.y + run * (n[i].y + np.y), outer}};
        SlopeFace f;
        initSlopeFace(&f);
        for (int k = 0; k < 5; ++k) setSlopeFacePoint(&f, pts[k], k);
        // The plane through the first three points.
        const double ux = pts[1].x - pts[0].x, uy = pts[1].y - pts[0].y, uz = pts[1].z - pts[0].z;
        const double vx = pts[2].x - pts[0].x, vy = pts[2].y - pts[0].y, vz = pts[2].z - pts[0].z;
        f.a = uy * vz - uz * vy;
        f.b = uz * vx - ux * vz;
        f.c = ux * vy - uy * vx;
        f.d = -(f.a * pts[0].x + f.b * pts[0].y + f.c * pts[0].z);
        f.angle = fill ? -45.0 : 45.0;
        setPlateauSlopeFace(&p, f, i, side);
        freeSlopeFace(&f);
    }
    RecordTable& t = doc.plateaus;
    if (!t.storage) t.storage = newHandle(0);
    setHandleSize(t.storage, static_cast<std::int32_t>((t.count + 1) * sizeof(PlateauItem)));
    handleData<PlateauItem>(t.storage)[t.count++] = p;
}

void BM_ComputeContours(benchmark::State& state) {
    DocumentRecord* doc = new DocumentRecord;
    currentDocument = doc;
    initDocumentDatabase();
    doc->settings.contourStep = ground(10.0);
    doc->contourCancelAllowed = 0;
    addBoundary(*doc);
    addContours(*doc);
    for (int r = 0; r < kPlateauRows; ++r)
        for (int c = 0; c < kPlateauColumns; ++c)
            addPlateau(*doc, 20.0 + c * 40.0, 20.0 + r * 50.0, (r + c) % 2 == 0);
    int items = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(computeContours());
        state.PauseTiming();
        items = doc->contours.count;
        deleteAllContours(false, false);
        state.ResumeTiming();
    }
    state.counters["pieces"] = kLevels * kPiecesPerLine;
    state.counters["plateaus"] = doc->plateaus.count;
    state.counters["item_slots"] = items;
    state.counters["peak_rss_mb"] = peakResidentMb();
    for (int i = 0; i < doc->plateaus.count; ++i) freePlateauRecord(tableRecord<PlateauItem>(doc->plateaus, i));
    releaseDocumentDatabase();
    currentDocument = nullptr;
    delete doc;
}
BENCHMARK(BM_ComputeContours)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
