// Drawing units of DXF drawings, with ezdxf as the peer: a drawing that
// names its unit ($INSUNITS) opens in that unit whatever the document's, and
// says so when the two differ; an export names the document's unit and
// opens again where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/preferences.h"
#include "database/document_record.h"
#include "database/text_records.h"
#include "dxf_peer_fixture.h"

namespace {

using io_test::DxfPeerTest;
using io_test::liveTexts;

constexpr int kDocumentMetres = 3;
constexpr int kDocumentFeet = 10;
constexpr int kDocumentMillimetres = 0;

// A document unit of the preferences, the metres of one of its units and
// its name in the messages.
struct DocumentUnit {
    int code;
    double metres;
    const char* name;
};
constexpr DocumentUnit kMetreDocument{kDocumentMetres, 1.0, "metres"};
constexpr DocumentUnit kFootDocument{kDocumentFeet, 0.3048, "feet"};

// The messages of the last open that tell of a unit conversion.
std::vector<std::string> unitMessages(const std::vector<std::string>& messages) {
    std::vector<std::string> out;
    for (const std::string& m : messages)
        if (m.find("is drawn in") != std::string::npos) out.push_back(m);
    return out;
}

// ezdxf code that writes into the folder of path, for each name and unit
// (-1: no $INSUNITS), the drawing "units-<name>.dxf" of one line from
// (50, 50, 100) to (200, 100, 0) and a text 0.5 high, and prints the unit
// ezdxf reads in each.
std::string lineDrawings(const std::vector<std::pair<std::string, int>>& units) {
    std::string code = "import os\nfor name, units in [";
    for (const auto& [name, unit] : units) code += "('" + name + "', " + std::to_string(unit) + "), ";
    code +=
        "]:\n"
        "    doc = ezdxf.new('R2000')\n"
        "    msp = doc.modelspace()\n"
        "    msp.add_line((50, 50, 100), (200, 100, 0))\n"
        "    msp.add_text('T', dxfattribs={'insert': (0, 0), 'height': 0.5})\n"
        "    if units < 0:\n"
        "        del doc.header['$INSUNITS']\n"
        "    else:\n"
        "        doc.header['$INSUNITS'] = units\n"
        "    p = os.path.join(os.path.dirname(path), 'units-' + name + '.dxf')\n"
        "    doc.saveas(p)\n"
        "    print(ezdxf.readfile(p).header.get('$INSUNITS', -1))\n";
    return code;
}

TEST_F(DxfPeerTest, DrawingUnitsScaleWhatIsReadAndAreNamed) {
    struct Case {
        const char* name;
        int insunits;            // -1: the drawing names no unit
        double metresPerNumber;  // 0: the document's unit
        const char* unitName;
    } cases[] = {
        {"mm", 4, 0.001, "millimetres"}, {"m", 6, 1.0, "metres"},       {"ft", 2, 0.3048, "feet"},
        {"none", -1, 0.0, nullptr},      {"unitless", 0, 0.0, nullptr},
    };
    std::vector<std::pair<std::string, int>> drawings;
    for (const Case& c : cases) drawings.emplace_back(c.name, c.insunits);
    const std::string peer = peerDrawing("units-mm.dxf", lineDrawings(drawings));
    const std::vector<std::vector<double>> written = io_test::numberLines(peer);
    ASSERT_EQ(written.size(), std::size(cases)) << peer;
    for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i][0], cases[i].insunits) << peer;

    for (const DocumentUnit& document : {kMetreDocument, kFootDocument}) {
        preferences.setI32(pref::LengthUnit, document.code);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " drawing in a " + document.name + " document");
            const std::string file = std::string("units-") + c.name + ".dxf";
            takeMessages();
            ASSERT_EQ(open(file), 0);
            const double f = c.metresPerNumber > 0.0 ? c.metresPerNumber : document.metres;
            const std::vector<LineItem> lines = io_test::liveRecords<LineItem>(currentDocument->lines);
            ASSERT_FALSE(lines.empty());
            const LineItem& line = lines.back();
            const double dx = currentDocument->originX, dy = currentDocument->originY;
            EXPECT_NEAR(line.start.x + dx, 50 * f, 1e-9);
            EXPECT_NEAR(line.start.y + dy, 50 * f, 1e-9);
            EXPECT_NEAR(line.start.z, 100 * f, 1e-9);
            EXPECT_NEAR(line.end.x + dx, 200 * f, 1e-9);
            EXPECT_NEAR(line.end.y + dy, 100 * f, 1e-9);
            const std::vector<const DBText*> texts = liveTexts();
            ASSERT_FALSE(texts.empty());
            EXPECT_NEAR(texts.back()->font.height, 0.5 * f, 1e-12);
            // Told only when the drawing's unit is not the document's.
            const std::vector<std::string> told = unitMessages(takeMessages());
            if (c.unitName && f != document.metres) {
                ASSERT_EQ(told.size(), 1u);
                EXPECT_EQ(told[0], "\"" + file + "\" is drawn in " + c.unitName +
                                       ": its lengths were converted to " + document.name +
                                       ", the unit of the document.");
            } else {
                EXPECT_TRUE(told.empty()) << told.front();
            }
        }
    }
}

TEST_F(DxfPeerTest, ExportNamesTheDocumentsUnitAndOpensWhereItWas) {
    struct Case {
        int documentUnit;
        double metres;
        int insunits;
        const char* unitName;
    } cases[] = {
        {kDocumentMetres, 1.0, 6, "metres"},
        {kDocumentFeet, 0.3048, 2, "feet"},
        {kDocumentMillimetres, 0.001, 4, "millimetres"},
    };
    peerDrawing("units-plain.dxf", lineDrawings({{"plain", -1}}));
    // The drawing without a unit opens in each document's unit: its line
    // lies at (50, 50, 100) .. (200, 100, 0) document units.
    std::string names;
    for (const Case& c : cases) {
        preferences.setI32(pref::LengthUnit, c.documentUnit);
        ASSERT_NE(newDocument(), nullptr);
        ASSERT_EQ(open("units-plain.dxf"), 0);
        exportPlan(std::string("out-") + c.unitName + ".dxf");
        names += std::string("'out-") + c.unitName + ".dxf', ";
    }
    // ezdxf reads the unit and the line of each export.
    const std::string peer = peerReading(
        folder_ + "/out-metres.dxf",
        "import os\n"
        "for name in [" +
            names +
            "]:\n"
            "    doc = ezdxf.readfile(os.path.join(os.path.dirname(sys.argv[1]), name))\n"
            "    l = doc.modelspace().query('LINE')[0]\n"
            "    print(doc.header.get('$INSUNITS', -1), l.dxf.start.x, l.dxf.start.y, l.dxf.start.z, "
            "l.dxf.end.x, l.dxf.end.y)\n");
    const std::vector<std::vector<double>> facts = io_test::numberLines(peer);
    ASSERT_EQ(facts.size(), std::size(cases)) << peer;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.unitName);
        const std::vector<double> want{static_cast<double>(c.insunits), 50, 50, 100, 200, 100};
        ASSERT_EQ(facts[i].size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(facts[i][k], want[k], 1e-9) << k;

        // Opened in a metre document the line lands where it was, in metres.
        preferences.setI32(pref::LengthUnit, kDocumentMetres);
        ASSERT_NE(newDocument(), nullptr);
        takeMessages();
        ASSERT_EQ(open(std::string("out-") + c.unitName + ".dxf"), 0);
        const std::vector<LineItem> lines = io_test::liveRecords<LineItem>(currentDocument->lines);
        ASSERT_EQ(lines.size(), 1u);
        const double dx = currentDocument->originX, dy = currentDocument->originY;
        EXPECT_NEAR(lines[0].start.x + dx, 50 * c.metres, 1e-9);
        EXPECT_NEAR(lines[0].start.z, 100 * c.metres, 1e-9);
        EXPECT_NEAR(lines[0].end.y + dy, 100 * c.metres, 1e-9);
        EXPECT_EQ(unitMessages(takeMessages()).size(), c.metres == 1.0 ? 0u : 1u);
    }
}

}  // namespace
