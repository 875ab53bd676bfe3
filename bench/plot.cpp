// Plotting speed: a document of 100,000 items (70 % lines, 20 % polylines of
// five vertices, 10 % circles) on a 2 km site, pens 1 to 8, plotted in HP-GL
// with 8 pen passes into a plot file through the plot-file export's entry
// point. The floor to compare with writes the same command text (byte for
// byte the plot file) by snprintf into a buffered file in one pass over the
// same geometry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "bench_documents.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/tile_index.h"
#include "records/vertex_lists.h"
#include "planview/plot/plot_settings.h"
#include "planview/plot/plotting_pass.h"
#include "platform/file_object.h"
#include "platform/program_resources.h"

namespace {

// makeDrawing produces one geometry from a fixed seed, and both rows write it as HP-GL.
// BM_PlotHpgl inserts it into a document once, untimed, and times startPlot together with
// emptying, opening and closing the file; BM_HpglFloor sends the same arrays straight through a
// FloorWriter. The two share the scale of kUnitsPerMm and the pen blocks, which penOf sets for the
// document and slice for the floor.
constexpr int kPens = 8;
constexpr int kPolylineVertices = 5;
constexpr double kUnitsPerMm = 40.0;

// The geometry of the document, its items of one pen next to each other so
// that the floor's one pass writes them in the plot's pen order.
struct Drawing {
    std::vector<std::array<double, 4>> lines;
    std::vector<std::array<Point2D, kPolylineVertices>> polylines;
    // Centre x, centre y, radius.
    std::vector<std::array<double, 3>> circles;
    // Lower left corner of everything drawn, which FloorWriter subtracts. It starts at infinity so
    // that the first point replaces it.
    double ox = HUGE_VAL, oy = HUGE_VAL;
};

Drawing makeDrawing(int items) {
    Drawing d;
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> x(0, 2000), y(0, 1100), step(-20, 20), r(1, 15);
    d.lines.resize(items * 7 / 10);
    d.polylines.resize(items * 2 / 10);
    // The circles take what the rounded-down shares leave, so the counts add up to items: 15 gives
    // 10 lines, 3 polylines and 2 circles.
    d.circles.resize(items - d.lines.size() - d.polylines.size());
    for (auto& l : d.lines) {
        l = {x(rng), y(rng), 0, 0};
        l[2] = l[0] + step(rng);
        l[3] = l[1] + step(rng);
    }
    for (auto& p : d.polylines) {
        p[0] = {x(rng), y(rng)};
        for (int k = 1; k < kPolylineVertices; ++k) p[k] = {p[k - 1].x + step(rng), p[k - 1].y + step(rng)};
    }
    for (auto& c : d.circles) c = {x(rng), y(rng), r(rng)};
    // Line ends and later vertices can step outside the area the start points are drawn from, so
    // the corner is taken from the finished geometry and may be negative.
    const auto extend = [&](double px, double py) {
        d.ox = std::min(d.ox, px);
        d.oy = std::min(d.oy, py);
    };
    for (const auto& l : d.lines) extend(std::min(l[0], l[2]), std::min(l[1], l[3]));
    for (const auto& p : d.polylines)
        for (const Point2D& v : p) extend(v.x, v.y);
    for (const auto& c : d.circles) extend(c[0] - c[2], c[1] - c[2]);
    return d;
}

// Pen of item i of n: pens 1 to 8 in blocks.
int penOf(std::size_t i, std::size_t n) { return 1 + static_cast<int>(i * kPens / n); }

DocumentRecord* buildDocument(const Drawing& d) {
    DocumentRecord* doc = newBenchDocument();
    doc->viewKind = kPlanView;
    long flag = 0;
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.props.colour = penOf(i, d.lines.size());
        l.props.lineStyle = 0;
        l.start = {d.lines[i][0], d.lines[i][1], 0};
        l.end = {d.lines[i][2], d.lines[i][3], 0};
        DBaseInsert(&l.header, flag);
    }
    for (std::size_t i = 0; i < d.polylines.size(); ++i) {
        VertexListItem v;
        v.header.kind = Kind::Polyline;
        v.props.colour = penOf(i, d.polylines.size());
        v.props.lineStyle = 0;
        initVertexList(&v);
        for (int k = 0; k < kPolylineVertices; ++k) {
            const Point3D p{d.polylines[i][k].x, d.polylines[i][k].y, 0};
            setCurveVertex(&v, &p, k);
        }
        DBaseInsert(&v.header, flag);
        freeVertexList(&v);
    }
    for (std::size_t i = 0; i < d.circles.size(); ++i) {
        CircleItem c;
        c.header.kind = Kind::Circle;
        c.props.colour = penOf(i, d.circles.size());
        c.props.lineStyle = 0;
        c.centre = {d.circles[i][0], d.circles[i][1], 0};
        c.radius = d.circles[i][2];
        DBaseInsert(&c.header, flag);
    }
    return doc;
}

void BM_PlotHpgl(benchmark::State& state) {
    ensureProgramResources();
    setFactoryPreferences(preferences, false);
    PlotSettings settings = readPlotSettings(preferences);
    settings.plotLanguage = static_cast<int>(PlotLanguage::Hpgl);
    settings.maxPen = kPens;
    settings.unitsPerMm = static_cast<int>(kUnitsPerMm);
    writePlotSettings(preferences, settings);
    // drawOnInsert outlives this run, so its value is put back at the end; the failure paths break
    // out of the loop rather than return, and so reach that too.
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    buildTileGrid(0, 0, 2000, 1100, documentTiles());
    DocumentRecord* doc = buildDocument(makeDrawing(static_cast<int>(state.range(0))));
    const std::string path = benchFilePath("plot.plt");
    for (auto _ : state) {
        // Opening for writing creates the file or cuts it to zero length, so each plot starts from
        // an empty file.
        std::FILE* empty = std::fopen(path.c_str(), "wb");
        if (empty) std::fclose(empty);
        std::int32_t ref = 0;
        if (openFile(path.c_str(), -1, &ref, false) != 0) {
            state.SkipWithError("the plot file could not be opened");
            break;
        }
        const bool plotted = startPlot(ref, 1000.0, 0.0, 0.0, 0);
        // Closed before the result is looked at, so a failed plot does not leave the file open.
        closeFile(ref);
        if (!plotted) {
            state.SkipWithError("the plot failed");
            break;
        }
    }
    // Each iteration rewrites the file from empty, so the size of the last one stands for all.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * benchFileSize(path));
    std::remove(path.c_str());
    releaseBenchDocument(doc);
    drawOnInsert = savedDraw;
}
BENCHMARK(BM_PlotHpgl)->Arg(100000)->Unit(benchmark::kMillisecond);

// The plot's command text for the same geometry, formatted by snprintf and
// written through a buffered file, each item visited once.
class FloorWriter {
public:
    FloorWriter(std::FILE* out, double ox, double oy) : out_(out), ox_(ox), oy_(oy) {}
    // The formatted length is also the length written, so a format must yield at most 127
    // characters to fit buffer_ with its terminator. The longest here, with two integers of 11
    // characters, stays under 40.
    template <class... Args>
    void text(const char* format, Args... args) {
        const int n = std::snprintf(buffer_, sizeof buffer_, format, args...);
        std::fwrite(buffer_, 1, static_cast<std::size_t>(n), out_);
    }
    // Distance from the corner in plot units, rounded to the nearest; adding 0.5 before trunc does
    // this because v is not below ox_. An offset of 1.26 gives 50.4, then 50.9, then 50; 1.27
    // gives 50.8, then 51.3, then 51.
    int x(double v) const { return static_cast<int>(std::trunc(kUnitsPerMm * (v - ox_) + 0.5)); }
    int y(double v) const { return static_cast<int>(std::trunc(kUnitsPerMm * (v - oy_) + 0.5)); }
    void pen(int p) { text("SP %d;\n", p); }
    void line(double x1, double y1, double x2, double y2) {
        text("PU;PA %d,%d;", x(x1), y(y1));
        text("PD;PA %d,%d;\n", x(x2), y(y2));
    }
    // Does not lower the pen itself, so it must follow line(), which leaves the pen down at the
    // end of its segment.
    void vertex(double vx, double vy) { text("PA %d,%d;\n", x(vx), y(vy)); }
    void circle(double cx, double cy, double r) {
        text("PU;PA %d,%d;", x(cx), y(cy));
        // The radius is a length, so it is scaled but not shifted by the corner: 1.5 gives 60.5
        // and so 60.
        text("CI %d,5;\n", static_cast<int>(std::trunc(kUnitsPerMm * r + 0.5)));
    }

private:
    std::FILE* out_;
    double ox_, oy_;
    char buffer_[128];
};

void BM_HpglFloor(benchmark::State& state) {
    const Drawing d = makeDrawing(static_cast<int>(state.range(0)));
    const std::string path = benchFilePath("floor.plt");
    // Half-open index range of one pen; its end is the next pen's start. With 70000 lines pen 3
    // gets 17500 to 26249, the indices penOf maps to 3. The two agree when the count divides by 8,
    // as all three counts do at 100000 items.
    const auto slice = [](std::size_t n, int pen) {
        return std::make_pair(n * (pen - 1) / kPens, n * pen / kPens);
    };
    for (auto _ : state) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            state.SkipWithError("the floor's file could not be made");
            break;
        }
        FloorWriter w(out, d.ox, d.oy);
        w.text("IN;LT;SP 0;PA %d,%d;\n", 0, 0);
        for (int pen = 1; pen <= kPens; ++pen) {
            w.pen(pen);
            const auto [l0, l1] = slice(d.lines.size(), pen);
            for (std::size_t i = l0; i < l1; ++i)
                w.line(d.lines[i][0], d.lines[i][1], d.lines[i][2], d.lines[i][3]);
            const auto [c0, c1] = slice(d.circles.size(), pen);
            for (std::size_t i = c0; i < c1; ++i) w.circle(d.circles[i][0], d.circles[i][1], d.circles[i][2]);
            const auto [p0, p1] = slice(d.polylines.size(), pen);
            for (std::size_t i = p0; i < p1; ++i) {
                const auto& p = d.polylines[i];
                // The first segment moves to the start and lowers the pen, the rest extend it:
                // five vertices give one line and three vertex calls.
                w.line(p[0].x, p[0].y, p[1].x, p[1].y);
                for (int k = 2; k < kPolylineVertices; ++k) w.vertex(p[k].x, p[k].y);
            }
        }
        w.text("PU;PA %d,%d;SP 0;\n", 0, 0);
        // Closing inside the loop counts the flush of the buffered text and completes the file
        // before its size is read.
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * benchFileSize(path));
    std::remove(path.c_str());
}
BENCHMARK(BM_HpglFloor)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
