// Entities of a DXF drawing whose extrusion is not +z stand in their object
// coordinate system: the import places them in world coordinates where ezdxf
// places them, block references (mirrored, nested, tilted) exploded, in
// drawings ezdxf writes as R12 and as R2000 (tests/io/dxf_ocs_drawings.py).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "database/layers.h"
#include "database/text_records.h"
#include "desktop/message_box.h"
#include "dxf_peer_fixture.h"
#include "import_fixture.h"
#include "io/open_by_type.h"
#include "platform/memory.h"
#include "support/ezdxf_peer.h"

namespace {

// Turns one drawing into two lists of facts and matches them one to one. The script writes the
// drawing and prints the facts ezdxf reads; the import fills currentDocument, from which
// documentFacts builds the other list in the same number layout. Each expected fact uses up one
// equal fact of ours, so a missing, misplaced or surplus entity fails. The drawing must exist
// before the script reads it or the import opens it.
constexpr double kTolerance = 1e-6;
constexpr double kPi = 3.14159265358979323846;

// One thing the drawing shows: its layer ("-" for points, which the import
// puts on its own layer), kind and numbers, in the form the script prints.
struct Fact {
    std::string layer, kind;
    // Layout by kind: SEG and CURVE hold two points, CIRCLE centre and radius, ARC centre, radius,
    // start, end and middle point (13 numbers), TEXT x, y and degrees, SOLID its corners, POINT
    // one point. The comparison indexes by these offsets, so a change here must reach the script
    // too.
    std::vector<double> v;
};

std::string describe(const Fact& f) {
    std::ostringstream out;
    out.precision(10);
    out << f.layer << " " << f.kind;
    for (double x : f.v) out << " " << x;
    return out.str();
}

// Compares n numbers from the given offsets without checking bounds; the caller must have made
// sure both vectors reach that far.
bool near(const std::vector<double>& a, std::size_t from, const std::vector<double>& b, std::size_t at,
          std::size_t n) {
    for (std::size_t k = 0; k < n; ++k)
        if (std::fabs(a[from + k] - b[at + k]) > kTolerance) return false;
    return true;
}

// Straight pieces and arcs may run either way; angles are the same modulo 360.
bool same(const Fact& a, const Fact& b) {
    // Equal sizes are settled first, because the offsets below are used on both vectors.
    if (a.layer != b.layer || a.kind != b.kind || a.v.size() != b.v.size()) return false;
    const std::vector<double>& x = a.v;
    const std::vector<double>& y = b.v;
    if (a.kind == "SEG")
        return (near(x, 0, y, 0, 3) && near(x, 3, y, 3, 3)) || (near(x, 0, y, 3, 3) && near(x, 3, y, 0, 3));
    // Centre, radius and middle point must agree as they stand; only the ends may be swapped. The
    // middle tells apart the two arcs that share the same ends on one circle.
    if (a.kind == "ARC")
        return near(x, 0, y, 0, 4) && near(x, 10, y, 10, 3) &&
               ((near(x, 4, y, 4, 3) && near(x, 7, y, 7, 3)) || (near(x, 4, y, 7, 3) && near(x, 7, y, 4, 3)));
    // The remainder is taken to the nearest multiple of 360, so 350 and -10 degrees differ by 0.
    if (a.kind == "TEXT")
        return near(x, 0, y, 0, 2) && std::fabs(std::remainder(x[2] - y[2], 360.0)) < kTolerance;
    return near(x, 0, y, 0, x.size());
}

std::string layerName(std::int32_t id) {
    char name[LayerNameBytes] = {};
    return getLayerName(name, id) ? name : "?";
}

void push(std::vector<double>& v, const Point3D& p) { v.insert(v.end(), {p.x, p.y, p.z}); }

// What the document holds after the import, as facts.
std::vector<Fact> documentFacts() {
    std::vector<Fact> out;
    for (const LineItem& l : io_test::liveRecords<LineItem>(currentDocument->lines)) {
        Fact f{layerName(l.props.layerId), "SEG", {}};
        push(f.v, l.start);
        push(f.v, l.end);
        out.push_back(f);
    }
    for (const VertexListItem& p : io_test::liveRecords<VertexListItem>(currentDocument->vertexLists)) {
        const Point3D* points = handleData<Point3D>(p.vertices);
        // A polyline of n vertices gives n - 1 facts, and one with fewer than two vertices gives
        // none.
        for (int k = 1; k < p.vertexCount; ++k) {
            Fact f{layerName(p.props.layerId), p.header.kind == Kind::Polyline ? "SEG" : "CURVE", {}};
            push(f.v, points[k - 1]);
            push(f.v, points[k]);
            out.push_back(f);
        }
    }
    for (const CircleItem& c : io_test::liveRecords<CircleItem>(currentDocument->circles)) {
        Fact f{layerName(c.props.layerId), c.header.kind == Kind::Arc ? "ARC" : "CIRCLE", {}};
        push(f.v, c.centre);
        f.v.push_back(c.radius);
        if (c.header.kind == Kind::Arc) {
            // The mean lies on the arc only while the end angle is not below the start: 350 to 370
            // gives 360, but 350 to 10 would give 180, the opposite side.
            const double middle = (c.startAngle + c.endAngle) / 2.0;
            for (double degrees : {c.startAngle, c.endAngle, middle}) {
                const double a = degrees * kPi / 180.0;
                push(f.v,
                     {c.centre.x + c.radius * std::cos(a), c.centre.y + c.radius * std::sin(a), c.centre.z});
            }
        }
        out.push_back(f);
    }
    for (int i = 0; i < currentDocument->texts.count; ++i) {
        const DBText* t = currentDocument->texts.storage.elementAt(i);
        if (!t || t->header.state < StateNormal) continue;
        const Point2D at = io_test::baseLineStart(*t);
        // The box angle is in radians, the script's in degrees.
        out.push_back({layerName(t->props.layerId), "TEXT", {at.x, at.y, t->box.angle * 180.0 / kPi}});
    }
    for (const HatchItem& h : io_test::liveRecords<HatchItem>(currentDocument->hatches)) {
        Fact f{layerName(h.props.layerId), "SOLID", {}};
        const Point3D* points = handleData<Point3D>(h.outline);
        // An outline of 5 stored points yields 4 corners, thus 12 numbers.
        for (int k = 0; k + 1 < h.outlineCount; ++k) push(f.v, points[k]);  // the closing point left out
        out.push_back(f);
    }
    for (int i = 0; i < currentDocument->points.count; ++i) {
        const PointItem* p = currentDocument->points.storage.elementAt(i);
        // Points flagged as origin points are left out, so they cannot remain as surplus facts at
        // the end.
        if (!p || p->header.state < StateNormal || (p->props.flags & ItemFlag::OriginPoint)) continue;
        Fact f{"-", "POINT", {}};
        push(f.v, p->position);
        out.push_back(f);
    }
    return out;
}

std::vector<Fact> parseFacts(const std::string& text) {
    std::vector<Fact> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        Fact f;
        in >> f.layer >> f.kind;
        // Reading stops at the first word that is no number or at the end of the line.
        for (double x; in >> x;) f.v.push_back(x);
        out.push_back(f);
    }
    return out;
}

// Runs a command of the drawing script.
pil::PythonRun runScript(const std::string& arguments) {
    std::string path = LUMBRIX_SOURCE_DIR;
    path += "/tests/io/dxf_ocs_drawings.py";
    return ezdxf_peer::runScript(path, arguments);
}

class DxfObjectCoordinatesTest : public io_test::ImportTest,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(DxfObjectCoordinatesTest, EveryEntityLiesWhereEzdxfPlacesIt) {
    // The version is part of the file name, which keeps the two runs' drawings apart.
    const std::string path = folder_ + "/ocs-" + GetParam() + ".DXF";
    const pil::PythonRun made = runScript(std::string("make ") + GetParam() + " " + pil::shellQuoted(path));
    ASSERT_TRUE(made.ok) << made.output;
    const pil::PythonRun peer = runScript("facts " + pil::shellQuoted(path));
    ASSERT_TRUE(peer.ok) << peer.output;
    const std::vector<Fact> expected = parseFacts(peer.output);
    // Guards against a script that prints fewer or more facts than the drawing is meant to cover.
    ASSERT_EQ(expected.size(), 17u) << peer.output;

    // The answer has to be queued before the import asks its question; clearing afterwards keeps
    // an unused one from reaching a later dialog.
    dt::pushMessageBoxAnswer(dt::IDNO);
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypeDxfPlan), 0);
    dt::clearMessageBoxAnswers();
    std::vector<Fact> ours = documentFacts();

    // Listed before the matching, which removes facts from ours, so that a failure shows the whole
    // document.
    std::string ourList;
    for (const Fact& f : ours) ourList += describe(f) + "\n";
    for (const Fact& e : expected) {
        bool found = false;
        for (auto it = ours.begin(); it != ours.end() && !found; ++it)
            if (same(e, *it)) {
                ours.erase(it);
                found = true;
            }
        EXPECT_TRUE(found) << "not in the document: " << describe(e) << "\nthe document holds:\n" << ourList;
    }
    // Whatever is still here matched no expected fact, such as an entity imported twice.
    for (const Fact& f : ours) ADD_FAILURE() << "not in the drawing: " << describe(f);
}

INSTANTIATE_TEST_SUITE_P(Versions, DxfObjectCoordinatesTest, ::testing::Values("R12", "R2000"));

}  // namespace
