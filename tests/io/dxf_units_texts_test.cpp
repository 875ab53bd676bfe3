// Drawing units and texts of DXF drawings, with ezdxf as the peer: a drawing
// that names its unit ($INSUNITS) opens in that unit whatever the
// document's, and says so when the two differ; an export names the
// document's unit and opens again where it was. Texts keep the place their
// justification gives them, their base line over round trips and their
// layer; MTEXT format codes are dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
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

// What ezdxf reads of every TEXT: its string, its layer, then its
// justification (ezdxf's TextEntityAlignment), the point that justification
// names (of aligned and fitted texts the first) and the base line's
// direction in degrees.
const char* const kTextFacts =
    "from ezdxf.enums import TextEntityAlignment as A\n"
    "for t in doc.modelspace().query('TEXT'):\n"
    "    align, p, end = t.get_placement()\n"
    "    turn = t.dxf.rotation\n"
    "    if align in (A.ALIGNED, A.FIT):\n"
    "        turn = math.degrees(math.atan2(end.y - p.y, end.x - p.x))\n"
    "    print(t.dxf.text, t.dxf.layer, align.value, p.x, p.y, turn)\n"
    "for layer in doc.layers:\n"
    "    print('@layer', layer.dxf.name)\n";

struct TextFact {
    std::string layer;
    int alignment = 0;
    double x = 0.0, y = 0.0, degrees = 0.0;
};

// The facts of kTextFacts by text, and the layer names of the drawing.
struct DrawingTexts {
    std::map<std::string, TextFact> texts;
    std::vector<std::string> layers;
};

DrawingTexts readTextFacts(const std::string& output) {
    DrawingTexts out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == "@layer") {
            out.layers.push_back(second);
            continue;
        }
        TextFact f;
        f.layer = second;
        if (words >> f.alignment >> f.x >> f.y >> f.degrees) out.texts[first] = f;
    }
    return out;
}

// ezdxf's value of a left-justified text.
constexpr int kPeerLeft = 1;

TEST_F(DxfPeerTest, TextsKeepTheirPlaceBaseLineAndLayerOverTwoRoundTrips) {
    const std::string original =
        peerDrawing("texts.dxf",
                    "from ezdxf.enums import TextEntityAlignment as A\n"
                    "doc = ezdxf.new('R2000')\n"
                    "doc.layers.add('WALLS')\n"
                    "msp = doc.modelspace()\n"
                    "def text(s, align, p1, p2=None, layer='0', rotation=0):\n"
                    "    t = msp.add_text(s, dxfattribs={'height': 2, 'layer': layer, 'rotation': rotation})\n"
                    "    t.set_placement(p1, p2, align=align)\n"
                    "text('LEFT', A.LEFT, (10, 155))\n"
                    "text('CENTRE', A.CENTER, (60, 155))\n"
                    "text('RIGHT', A.RIGHT, (115, 155), layer='WALLS')\n"
                    "text('TURNED', A.RIGHT, (150, 100), rotation=30)\n"
                    "text('ALIGNED', A.ALIGNED, (130, 155), (160, 170))\n"
                    "doc.saveas(path)\n"
                    "doc = ezdxf.readfile(path)\n" +
                        std::string(kTextFacts));
    const DrawingTexts peer = readTextFacts(original);
    ASSERT_EQ(peer.texts.size(), 5u) << original;

    ASSERT_EQ(open("texts.dxf"), 0);
    // In the document: the right-justified text ends at its alignment
    // point, the aligned one runs from its first point to its second; both
    // stand on their base line.
    const double dx = currentDocument->originX, dy = currentDocument->originY;
    int seen = 0;
    for (const DBText* t : liveTexts()) {
        const std::string s = t->text.text();
        const DBox& box = t->box;
        const Point2D base = io_test::baseLineStart(*t);
        if (s == "RIGHT") {
            ++seen;
            EXPECT_NEAR(box.corner[1].x + dx, 115.0, 1e-9);
            EXPECT_NEAR(base.y + dy, 155.0, 1e-9);
            EXPECT_LT(base.x + dx, 114.0);
        } else if (s == "ALIGNED") {
            ++seen;
            EXPECT_NEAR(base.x + dx, 130.0, 1e-9);
            EXPECT_NEAR(base.y + dy, 155.0, 1e-9);
            EXPECT_NEAR(box.width, std::hypot(30.0, 15.0), 1e-9);
            EXPECT_NEAR(box.angle, std::atan2(15.0, 30.0), 1e-12);
        }
    }
    EXPECT_EQ(seen, 2);

    // Exported, opened again in a new document and exported again: every
    // text at its point with its justification and direction (the aligned
    // one as a left-justified text at its first point), on its layer.
    std::string exported = exportPlan("texts-1.dxf");
    ASSERT_NE(newDocument(), nullptr);
    ASSERT_EQ(open("texts-1.dxf"), 0);
    const std::string second = exportPlan("texts-2.dxf");
    for (const std::string& path : {exported, second}) {
        SCOPED_TRACE(path);
        const DrawingTexts read = readTextFacts(peerReading(path, kTextFacts));
        ASSERT_EQ(read.texts.size(), peer.texts.size());
        for (const auto& [s, want] : peer.texts) {
            SCOPED_TRACE(s);
            ASSERT_EQ(read.texts.count(s), 1u);
            const TextFact& got = read.texts.at(s);
            EXPECT_EQ(got.alignment, s == "ALIGNED" ? kPeerLeft : want.alignment);
            EXPECT_NEAR(got.x, want.x, 1e-9);
            EXPECT_NEAR(got.y, want.y, 1e-9);
            EXPECT_NEAR(std::remainder(got.degrees - want.degrees, 360.0), 0.0, 1e-9);
            EXPECT_EQ(got.layer, want.layer);
        }
        // Layer 0 is the drawing's own, once, under its own name.
        int zeros = 0;
        for (const std::string& name : read.layers) {
            zeros += name == "0";
            EXPECT_NE(name.rfind("01", 0), 0u) << name;
        }
        EXPECT_EQ(zeros, 1);
    }
}

TEST_F(DxfPeerTest, MtextFormatCodesAreDropped) {
    struct Case {
        const char* raw;    // as the file holds it
        const char* plain;  // the text of the item
    } cases[] = {
        {"{\\fArial|b1;bold} plain", "bold plain"},
        {"\\C1;red three", "red three"},
        {"one\\Ptwo", "one\ntwo"},
        {"\\H2.5x;\\W0.8;\\Q10;\\T1.2;\\A1;\\pi1;sized", "sized"},
        {"\\Lunder\\l \\Oover\\o \\Kstruck\\k", "under over struck"},
        {"back\\\\slash \\{braces\\}", "back\\slash {braces}"},
        {"{\\C2;{\\fTimes;deep}} end", "deep end"},
        {"\\S1/2; in", "1/2 in"},
        {"keep\\~space", "keep space"},
    };
    std::string code =
        "doc = ezdxf.new('R2000')\n"
        "msp = doc.modelspace()\n"
        "texts = [";
    for (const Case& c : cases) {
        code += "'";
        for (const char* p = c.raw; *p; ++p) code += *p == '\\' ? std::string("\\\\") : std::string(1, *p);
        code += "', ";
    }
    code +=
        "]\n"
        "for i, s in enumerate(texts):\n"
        "    msp.add_mtext(s, dxfattribs={'insert': (10 * i, 0), 'char_height': 1})\n"
        "doc.saveas(path)\n";
    peerDrawing("mtext-codes.dxf", code);
    ASSERT_EQ(open("mtext-codes.dxf"), 0);
    const std::vector<const DBText*> texts = liveTexts();
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_EQ(std::string(texts[i]->text.text()), cases[i].plain);
    }
}

}  // namespace
