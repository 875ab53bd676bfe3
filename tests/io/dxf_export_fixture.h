// The drawing export under the running frame: items made in the test,
// drawings written by the export, and ezdxf's reading of them (one Python
// run for many drawings, tests/support/ezdxf_export_facts.py).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database/blocks.h"
#include "database/site_boundary.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "database/layers.h"
#include "desktop/dialog_helpers.h"
#include "desktop/file_dialog.h"
#include "io/dwg_export.h"
#include "io/symbol_names.h"
#include "io/export_fixture.h"
#include "io/transfer_units.h"
#include "support/pil_images.h"

namespace io_test {

// A name typed into the running file dialog, on the chosen type line (-1
// keeps the line shown).
inline void chooseInFileDialog(const std::string& name, int typeLine) {
    const dt::HWND dialog = dt::activeFileDialog();
    if (typeLine >= 0) dt::SendDlgItemMessage(dialog, dt::kFileDialogTypes, dt::CB_SETCURSEL, typeLine, 0);
    dt::SetFocus(dt::GetDlgItem(dialog, dt::kFileDialogName));
    dialog_test::pressWith(dt::VK_CONTROL, 'A');
    dt::injectText(name.c_str());
    dt::injectKeyPress(dt::VK_RETURN);
}

// What ezdxf reads in each drawing: its fact lines by path.
using DrawingFacts = std::map<std::string, std::vector<std::string>>;

inline DrawingFacts readDrawingFacts(const std::vector<std::string>& paths) {
    std::string script = LUMBRIX_SOURCE_DIR;
    script += "/tests/support/ezdxf_export_facts.py";
    std::string cmd = "/usr/bin/python3 ";
    cmd += pil::shellQuoted(script);
    for (const std::string& p : paths) cmd += " " + pil::shellQuoted(p);
    cmd += " 2>&1";
    DrawingFacts facts;
    std::FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return facts;
    std::string current;
    char buf[8192];
    std::string line;
    while (std::fgets(buf, sizeof buf, pipe)) {
        // A long polyline's fact line arrives in several reads.
        line += buf;
        if (line.back() != '\n') continue;
        std::string whole;
        whole.swap(line);
        whole.pop_back();
        if (whole.rfind("== ", 0) == 0) {
            current = whole.substr(3);
            continue;
        }
        facts[current].push_back(whole);
    }
    EXPECT_EQ(pclose(pipe), 0) << "ezdxf could not read a drawing";
    return facts;
}

// The lines that start with the prefix.
inline std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// The lines of one block (those after "block NAME flags ..." that are
// indented).
inline std::vector<std::string> blockLines(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines) {
        if (l.rfind("block ", 0) == 0)
            in = l.rfind("block " + name + " ", 0) == 0;
        else if (in && l.rfind("  ", 0) == 0)
            out.push_back(l.substr(2));
        else
            in = false;
    }
    return out;
}

// The entities of the drawing by their type and layer: "LINE ly=ROADS" in
// the model space, "PLATEAU_0: 3DFACE ly=PLATEAUS" in a block.  The model
// space's entity lines go to `lines` as they stand.
inline std::map<std::string, int> entitiesByKindAndLayer(const std::vector<std::string>& facts,
                                                         std::vector<std::string>* lines = nullptr) {
    std::map<std::string, int> out;
    std::string block;
    for (const std::string& l : facts) {
        std::string entity;
        if (l.rfind("block ", 0) == 0) {
            block = l.substr(6, l.find(' ', 6) - 6) + ": ";
            continue;
        }
        if (l.rfind("  ", 0) == 0) {
            entity = block + l.substr(2);
        } else if (l.rfind("model ", 0) == 0) {
            entity = l.substr(6);
            if (lines) lines->push_back(entity);
        } else {
            continue;
        }
        const std::size_t type = entity.find(' ', block.size() * (l[0] == ' '));
        const std::size_t layer = entity.find(" ly=");
        if (type == std::string::npos || layer == std::string::npos) continue;
        std::string kind = entity.substr(0, type);
        // Block names number the exported house blocks of the session.
        const std::size_t id = kind.find("_ID");
        if (id != std::string::npos) kind.erase(id + 3, kind.find(':') - id - 3);
        ++out[kind + entity.substr(layer, entity.find(' ', layer + 1) - layer)];
    }
    return out;
}

// All the lines, one a line, for failure messages.
inline std::string allLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

inline std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// What ezdxf reads in a 3D drawing of the site model, one fact a line
// (tests/support/ezdxf_site_model_facts.py).
inline std::vector<std::string> siteModelFacts(const std::string& file) {
    const pil::PythonRun run = pil::runPython(
        "import runpy, sys\nsys.argv = ['facts', sys.argv[1]]\n"
        "runpy.run_path('" LUMBRIX_SOURCE_DIR
        "/tests/support/ezdxf_site_model_facts.py', run_name='__main__')\n",
        file);
    EXPECT_TRUE(run.ok) << run.output;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < run.output.size()) {
        const std::size_t end = run.output.find('\n', start);
        lines.push_back(run.output.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The value after the prefix on the first line that starts with it.
inline double valueAfter(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) return std::stod(l.substr(prefix.size()));
    ADD_FAILURE() << "no line " << prefix;
    return 0.0;
}

// The plan area of the current document's site boundary.
inline double siteBoundaryArea() {
    std::int32_t count = 0;
    const Handle nodes = boundaryNodes(count);
    double a = 0.0;
    for (int i = 0; i + 1 < count; ++i) {
        const Point3D* p = handleData<Point3D>(nodes);
        a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    }
    return std::fabs(a / 2.0);
}

// The signed plan area of the mesh faces of every block but the site walls:
// the tops of the terrain and of the features.
inline double topFacesArea(const std::vector<std::string>& facts) {
    double top = 0.0;
    for (const std::string& l : linesWith(facts, "area "))
        if (l.rfind("area WALL_", 0) != 0) top += std::stod(l.substr(l.rfind(' ') + 1));
    return top;
}

class DxfExportTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        metresPerUnit = 1.0;
    }
    void TearDown() override {
        metresPerUnit = 1.0;
        ExportTest::TearDown();
    }

    // The plan export of the current document into the scratch folder.
    std::string exportPlan(const std::string& name) {
        const std::string p = path(name);
        EXPECT_TRUE(DwgExport(p.c_str(), kFileTypeDxfPlan)) << name;
        return p;
    }

    static PropertyBlock props(std::int32_t pen, std::int32_t style = 0, std::int32_t layer = 111) {
        PropertyBlock p;
        p.colour = pen;
        p.lineStyle = style;
        p.layerId = layer;
        return p;
    }
    static LineItem line(Point3D a, Point3D b, PropertyBlock p = props(1)) {
        LineItem l;
        initItemFromDefaults(Kind::Line, &l.header, false);
        l.props = p;
        l.start = a;
        l.end = b;
        return l;
    }
    static CircleItem arc(Point3D c, double r, double a0, double a1, ItemKind kind = Kind::Arc) {
        CircleItem a;
        initItemFromDefaults(kind, &a.header, false);
        a.header.kind = kind;
        a.props = props(1);
        a.centre = c;
        a.radius = r;
        a.startAngle = a0;
        a.endAngle = a1;
        return a;
    }
    // A vertex list of the kind holding the elements.
    template <class T>
    static VertexListItem vertexList(ItemKind kind, const std::vector<T>& elements,
                                     PropertyBlock p = props(1)) {
        VertexListItem v;
        initItemFromDefaults(kind, &v.header, false);
        v.header.kind = kind;
        for (int i = 0; i < static_cast<int>(elements.size()); ++i) setCurveVertex(&v, &elements[i], i);
        v.props = p;
        return v;
    }
    static ArcVertex arcVertex(Point3D point, double radius = -1.0, Point3D centre = {}, double turn = 0.0) {
        ArcVertex v;
        v.point = point;
        v.radius = radius;
        v.centre = centre;
        v.turn = turn;
        return v;
    }
    static void insert(ItemHeader& h) { ASSERT_GE(insertItem(&h), 0); }
    // Inserts a text of the font height whose box has its foot at (x, y).
    static void insertText(const char* string, double x, double y, double height) {
        DBText text;
        initItemFromDefaults(Kind::Text, &text.header, false);
        text.text.assign(string);
        text.font.height = height;
        text.box.setReference(x, y, 0, 0, 512);
        text.layout(false);
        insert(text.header);
    }
    // Inserts a copy of a record that owns buffers, then releases them.
    static void insertOwned(ItemHeader& h) {
        insert(h);
        releaseItemBuffers(&h);
    }
    // The name the export gives the document layer (one whose name clashes
    // with no other).
    static std::string exportedLayerName(std::int32_t id) {
        char name[LayerNameBytes] = {};
        EXPECT_TRUE(getLayerName(name, id));
        std::string out;
        sanitizeSymbolName(out, name, symbolNameReplacements());
        return out.substr(0, 31);
    }
};

}  // namespace io_test
