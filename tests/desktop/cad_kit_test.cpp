// The drawing-exchange kit against ezdxf: what the kit reads in the drawings
// ezdxf writes in every version, what ezdxf reads in the drawings the kit
// writes, and the files the kit refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "desktop/cad_kit.h"
#include "support/ezdxf_peer.h"

namespace {

using namespace desktop::cad;

// Ten significant digits, so 1/3 becomes 0.3333333333 and a difference in the last bits of a
// double does not show. The dump is compared as text, so the peer has to print its numbers alike.
std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

class CadKitTest : public ::testing::Test {
protected:
    // The process id in the folder's name keeps test programs running side by side out of each
    // other's files. A failed startKit skips the test's body, but TearDown still runs.
    void SetUp() override {
        folder_ = ::testing::TempDir() + "/lumbrix-cadkit-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder_);
        ASSERT_TRUE(startKit());
        chooseDxf();
    }
    void TearDown() override {
        shutdownKit();
        std::error_code ignored;
        // The overload with an error code does not throw when the folder cannot be removed.
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    // Writes the bytes as they are: binary mode keeps CRLF and zero bytes unchanged. The check is
    // an EXPECT because an ASSERT can only be used in a function that returns void.
    std::string writeFile(const std::string& name, const std::string& bytes) const {
        std::FILE* f = std::fopen(path(name).c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path(name);
    }
    std::string folder_;
};

// The entities of the drawing's model space, in file order.
bool modelSpaceEntities(Drawing* d, EntityList& list) {
    KitHandle model = 0;
    // The list is opened only when the block was found, so a false result covers both failures.
    return blockHeaders(d).findByName("*MODEL_SPACE", model) && entityList(d, model, list);
}

// Counts a block's entities by type, as in "LINE=2 POINT=1". The map sorts by name, so the text
// does not depend on the order in the file. An empty block gives an empty string, and a block
// whose list cannot be opened gives "none".
std::string entityTypes(Drawing* d, KitHandle block) {
    std::map<std::string, int> counts;
    EntityList list;
    if (!entityList(d, block, list)) return "none";
    EntityHeader h;
    EntityData data;
    static const std::map<int, std::string> names = {{EntityType::Line, "LINE"},
                                                     {EntityType::Point, "POINT"},
                                                     {EntityType::Circle, "CIRCLE"},
                                                     {EntityType::Arc, "ARC"},
                                                     {EntityType::Text, "TEXT"},
                                                     {EntityType::Solid, "SOLID"},
                                                     {EntityType::Face3D, "3DFACE"},
                                                     {EntityType::Insert, "INSERT"},
                                                     {EntityType::Polyline, "POLYLINE"},
                                                     {EntityType::Vertex, "VERTEX"},
                                                     {EntityType::SeqEnd, "SEQEND"},
                                                     {EntityType::Spline, "SPLINE"},
                                                     {EntityType::MText, "MTEXT"},
                                                     {EntityType::MLine, "MLINE"},
                                                     {EntityType::Dimension, "DIMENSION"},
                                                     {EntityType::Attrib, "ATTRIB"},
                                                     {EntityType::LwPolyline, "LWPOLYLINE"}};
    for (list.rewind(); list.next(h, data);) {
        // The entities that open and close a block are not part of its content, so they are left
        // out of the counts.
        if (h.type == EntityType::Block || h.type == EntityType::EndBlock) continue;
        auto it = names.find(h.type);
        // A type without a name here shows as "?" and its number, so an unexpected entity makes
        // the comparison fail instead of vanishing.
        ++counts[it == names.end() ? "?" + std::to_string(h.type) : it->second];
    }
    std::string out;
    for (const auto& [name, n] : counts) out += (out.empty() ? "" : " ") + name + "=" + std::to_string(n);
    return out;
}

// Appends the values an entity keeps in its stream, for the four types handled here; other types
// add nothing. The stream is read strictly in order, so each value must be taken even when it is
// not printed, or all later ones would shift.
void variableData(Drawing* d, const EntityHeader& h, const EntityData& data, std::string& out) {
    DataStream s(data);
    // The type number is also checked against the drawing's own: lwpolylineType is 0 for an R12
    // drawing, where this branch is then not taken.
    if (h.type == EntityType::LwPolyline && h.type == lwpolylineType(d)) {
        out += "lwpolyline closed " + std::to_string(data.flag[0] & 1) + " elevation " + num(data.elevation) +
               " :";
        // Each vertex is stored as x and y, then the bulge if there are bulges, then the two
        // widths if there are widths. The output has another order, with the bulge last, and a
        // value that is not stored prints as 0.
        for (int i = 0; i < data.count; ++i) {
            Vec3 p;
            double bulge = 0, sw = 0, ew = 0;
            s.readPoint2D(p);
            if (data.lwBulges) s.readDouble(bulge);
            if (data.lwWidths) s.readDouble(sw), s.readDouble(ew);
            for (double v : {p.x, p.y, sw, ew, bulge}) out += " " + num(v);
        }
        out += "\n";
    } else if (h.type == EntityType::Spline) {
        std::string knots, controls, fits;
        double v = 0;
        // The flags hold the lengths of the three runs: flag[2] knots, flag[3] control points and
        // flag[4] fit points, stored in that order.
        for (int i = 0; i < data.flag[2]; ++i) s.readDouble(v), knots += (knots.empty() ? "" : " ") + num(v);
        for (int i = 0; i < data.flag[3]; ++i) {
            Vec3 p;
            s.readPoint3D(p);
            // With bit 4 of flag[0] set, one more number follows each control point. It is read
            // into v only to reach the next point and is not printed.
            if (data.flag[0] & 4) s.readDouble(v);
            for (double c : {p.x, p.y, p.z}) controls += (controls.empty() ? "" : " ") + num(c);
        }
        for (int i = 0; i < data.flag[4]; ++i) {
            Vec3 p;
            s.readPoint3D(p);
            for (double c : {p.x, p.y, p.z}) fits += (fits.empty() ? "" : " ") + num(c);
        }
        out += "spline knots " + knots + "\nspline controls " + controls + "\nspline fits " + fits + "\n";
    } else if (h.type == EntityType::MText) {
        std::string text, piece;
        // A long text comes in pieces of at most 256 bytes, which are joined until readText
        // returns false.
        while (s.readText(piece)) {
            EXPECT_LE(piece.size(), 256u);
            text += piece;
        }
        out += "mtext " + text + "\n";
    } else if (h.type == EntityType::MLine) {
        // Each of the flag[2] vertices holds three points, which are printed on one line, followed
        // by its element data.
        for (int i = 0; i < data.flag[2]; ++i) {
            Vec3 p[3];
            for (Vec3& q : p) s.readPoint3D(q);
            std::string line = "mline";
            for (const Vec3& q : p)
                for (double c : {q.x, q.y, q.z}) line += " " + num(c);
            out += line + "\n";
            std::int16_t elements = 0, n = 0;
            double skipped = 0;
            s.readInt16(elements);
            // Every element has two lists, each a count followed by that many doubles. They are
            // not printed, but must be read past, or the next vertex would start in the middle of
            // them.
            for (int e = 0; e < elements; ++e)
                for (int part = 0; part < 2; ++part) {
                    s.readInt16(n);
                    for (int k = 0; k < n; ++k) s.readDouble(skipped);
                }
        }
    }
}

// What the kit reads, in the peer's form.
std::string kitDump(Drawing* d) {
    // The sections come in a fixed order: layers, line types, blocks, then the model space's
    // counts and its variable data. The result is compared with the peer's text as a whole, so
    // spaces and line ends matter too.
    std::string out;
    LayerRecord layer;
    Table<LayerRecord>& layerTable = layers(d);
    // The tables belong to the drawing and keep their reading position, so each is rewound before
    // it is walked.
    layerTable.rewind();
    for (int i = 0; i < layerTable.count() && layerTable.next(layer); ++i)
        out += "layer " + layer.name + " colour " + std::to_string(layer.colour) + " flags " +
               std::to_string(layer.flags & 5) + "\n";
    LineTypeRecord lt;
    Table<LineTypeRecord>& types = lineTypes(d);
    types.rewind();
    // The walk stops two entries short of the count, here and for the blocks below, so the last
    // two entries are not in the dump.
    for (int i = 0; i < types.count() - 2 && types.next(lt); ++i) {
        out += "ltype " + lt.name + " dashes";
        for (std::size_t k = 0; k < lt.dashes.size(); ++k) out += (k ? " " : " ") + num(lt.dashes[k]);
        // An empty pattern still gets a space after "dashes", so its line ends in a blank that the
        // exact comparison expects.
        if (lt.dashes.empty()) out += " ";
        out += "\n";
    }
    BlockHeader b;
    Table<BlockHeader>& blocks = blockHeaders(d);
    blocks.rewind();
    for (int i = 0; i < blocks.count() - 2 && blocks.next(b); ++i)
        out += "block " + b.name + " flags " + std::to_string(b.flags & 1) + " : " + entityTypes(d, b.handle) +
               "\n";
    KitHandle model = 0;
    // A missing model space is reported here, but the dump goes on, so the difference in the text
    // is shown as well.
    EXPECT_TRUE(blocks.findByName("*MODEL_SPACE", model));
    out += "model : " + entityTypes(d, model) + "\n";
    EntityList list;
    entityList(d, model, list);
    EntityHeader h;
    EntityData data;
    for (list.rewind(); list.next(h, data);) variableData(d, h, data, out);
    return out;
}

TEST_F(CadKitTest, ReadsWhatEzdxfWritesInEveryVersion) {
    // One run of the peer writes every version and says what it reads in each.
    const pil::PythonRun peer = ezdxf_peer::run("versions", folder_);
    ASSERT_TRUE(peer.ok) << peer.output;
    for (const char* version : {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"}) {
        SCOPED_TRACE(version);
        // The line end belongs to the marker, so a version is matched by its whole name.
        const std::string marker = std::string("== ") + version + "\n";
        const std::size_t from = peer.output.find(marker);
        ASSERT_NE(from, std::string::npos);
        const std::size_t to = peer.output.find("== ", from + marker.size());
        // A version's part runs from the end of its marker to the next "== ", or to the end of the
        // output for the last one. In "== R12\nA\n== R2000\n" the marker is 7 characters long and
        // the next one starts at 9, so 9 - 0 - 7 = 2 characters are taken: "A\n".
        const std::string expected =
            peer.output.substr(from + marker.size(), to == std::string::npos ? to : to - from - marker.size());
        const std::string file = path(std::string(version) + ".dxf");
        Drawing* d = loadDrawing(file.c_str());
        ASSERT_NE(d, nullptr) << lastErrorText();
        EXPECT_EQ(kitDump(d), expected);
        // R12 has no lightweight polylines, so the type number is 0 there.
        EXPECT_EQ(lwpolylineType(d), std::string(version) == "R12" ? 0 : EntityType::LwPolyline);
        freeDrawing(d);
    }
}

TEST_F(CadKitTest, NewDrawingSavedAsAc1009ReadsCleanInEzdxf) {
    Drawing* d = newDrawing();
    ASSERT_NE(d, nullptr);
    LineTypeRecord dashed;
    dashed.name = "DASHED";
    // A positive length is a dash and a negative one a gap.
    dashed.dashes = {0.5, -0.25};
    // Records are added in the order they are needed: the layer holds the line type's handle, and
    // the entities hold the layer's.
    const KitHandle dashedHandle = lineTypes(d).add(d, dashed);
    LayerRecord walls;
    walls.name = "WALLS";
    // In DXF a negative colour marks a layer that is switched off, so both the sign and the number
    // have to survive the save.
    walls.colour = -3;
    walls.flags = kLayerLocked;
    walls.lineType = dashedHandle;
    const KitHandle wallsHandle = layers(d).add(d, walls);
    BlockHeader door;
    door.name = "DOOR";
    door.base = {1, 2, 0};
    const KitHandle doorHandle = blockHeaders(d).add(d, door);
    EntityList doorList;
    ASSERT_TRUE(entityList(d, doorHandle, doorList));
    // This header serves for every entity below, so all of them lie on WALLS.
    EntityHeader h;
    h.layer = wallsHandle;
    h.type = EntityType::Line;
    EntityData line;
    line.point[1] = {1, 0, 0};
    doorList.add(h, line);

    KitHandle model = 0;
    ASSERT_TRUE(blockHeaders(d).findByName("*MODEL_SPACE", model));
    EntityList msp;
    ASSERT_TRUE(entityList(d, model, msp));
    // Only the type changes in the shared header; the data is passed by value, so e can be altered
    // between calls.
    auto add = [&](int type, EntityData data) {
        h.type = type;
        msp.add(h, data);
    };
    // The fields of e pile up from one entity to the next: the arc still has the circle's real[0]
    // of 2, and the text still has the arc's angles.
    EntityData e;
    e.point[0] = {0.1, 1.0 / 3.0, 5};
    e.point[1] = {10, 0, 5};
    add(EntityType::Line, e);
    add(EntityType::Point, e);
    e.real[0] = 2;
    add(EntityType::Circle, e);
    e.angle[0] = 0.5, e.angle[1] = 1.5;
    add(EntityType::Arc, e);
    e.text = "Plan";
    add(EntityType::Text, e);
    // The last two corners are equal, which makes the shape a triangle.
    e.point[2] = {0, 1, 0}, e.point[3] = {0, 1, 0};
    add(EntityType::Solid, e);
    add(EntityType::Trace, e);
    add(EntityType::Face3D, e);
    // A fresh object, so the points, angles and text gathered in e do not reach the insertion.
    EntityData insert;
    insert.name = "DOOR";
    insert.real[1] = insert.real[2] = insert.real[3] = 1.0;
    add(EntityType::Insert, insert);
    EntityData vertex;
    // In DXF a polyline is a run of entities: the POLYLINE, its vertices, then the SEQEND that
    // closes it. They have to be added in this order.
    add(EntityType::Polyline, vertex);
    vertex.real[2] = 1.0;
    add(EntityType::Vertex, vertex);
    vertex.point[0] = {2, 0, 0};
    add(EntityType::Vertex, vertex);
    add(EntityType::SeqEnd, vertex);
    const std::string file = path("saved.dxf");
    ASSERT_TRUE(saveDrawing(d, file.c_str()));
    // The drawing is freed before the file is read, so what follows can only come from the file.
    freeDrawing(d);

    const pil::PythonRun peer = ezdxf_peer::run("audit", file);
    ASSERT_TRUE(peer.ok) << peer.output;
    // rfind with position 0 looks only at the start, so the output has to begin with "clean".
    EXPECT_EQ(peer.output.rfind("clean\n", 0), 0u) << peer.output;
    EXPECT_NE(peer.output.find("layer WALLS colour -3 flags 4"), std::string::npos) << peer.output;
    EXPECT_NE(peer.output.find("ltype DASHED dashes 0.5 -0.25"), std::string::npos) << peer.output;
    EXPECT_NE(peer.output.find("block DOOR flags 0 : LINE=1"), std::string::npos) << peer.output;
    EXPECT_NE(peer.output.find("model : 3DFACE=1 ARC=1 CIRCLE=1 INSERT=1 LINE=1 POINT=1 POLYLINE=1 SEQEND=1 "
                               "SOLID=1 TEXT=1 TRACE=1 VERTEX=2"),
              std::string::npos)
        << peer.output;

    // The numbers read back exactly.
    Drawing* again = loadDrawing(file.c_str());
    ASSERT_NE(again, nullptr) << lastErrorText();
    KitHandle againModel = 0;
    blockHeaders(again).findByName("*MODEL_SPACE", againModel);
    EntityList list;
    ASSERT_TRUE(entityList(again, againModel, list));
    EntityData read;
    // The line was added first, so it is the first entity read. Its 0.1 and 1/3 have no exact
    // binary form, and comparing them with plain equality shows that the file holds enough digits.
    ASSERT_TRUE(list.next(h, read));
    EXPECT_EQ(read.point[0].y, 1.0 / 3.0);
    EXPECT_EQ(read.point[0].x, 0.1);
    freeDrawing(again);
}

TEST_F(CadKitTest, RefusedFilesNameTheLine) {
    struct Case {
        const char* name;
        std::string bytes;
        KitError error;
        const char* says;
    } cases[] = {
        {"binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), KitError::NotDxf, "Line 1: binary"},
        {"foreign.dxf", "hello world\n", KitError::NotDxf, "Line 1: this is not"},
        {"cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n", KitError::CutShort, "Line 7:"},
        {"badcode.dxf", "0\nSECTION\n2\nENTITIES\nx1\nLINE\n", KitError::BadGroup, "Line 5:"},
        {"noend.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", KitError::CutShort, "ends before"},
        // A table entry followed by a bad pair or by the end of the file: the
        // entry must not be read again and again.
        {"tablebad.dxf", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n  \n1\n", KitError::BadGroup,
         "Line 11:"},
        {"tablecut.dxf", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n", KitError::CutShort,
         "ends before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = writeFile(c.name, c.bytes);
        EXPECT_EQ(loadDrawing(file.c_str()), nullptr);
        EXPECT_EQ(lastError(), c.error);
        EXPECT_NE(lastErrorText().find(c.says), std::string::npos) << lastErrorText();
    }
    EXPECT_EQ(loadDrawing(path("missing.dxf").c_str()), nullptr);
    // A file that is not there has an error of its own, apart from those for bad content.
    EXPECT_EQ(lastError(), KitError::CannotOpen);
    // This switches the format for the calls that follow, so it comes last; SetUp chooses DXF
    // again for the next test.
    chooseDwg();
    EXPECT_EQ(loadDrawing(path("missing.dwg").c_str()), nullptr);
    EXPECT_EQ(lastErrorText(), "DWG is not supported.");
}

TEST_F(CadKitTest, CountsComeFromTheValuesPresentAndTextsBecomeCodePage1252) {
    const std::string file =
        writeFile("counts.dxf",
                  "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n"
                  "0\nSECTION\n2\nENTITIES\n"
                  "0\nLWPOLYLINE\n90\n2000000000\n70\n0\n10\n1\n20\n2\n10\n3\n20\n4\n"
                  "0\nSPLINE\n72\n999999999\n73\n888888888\n74\n7777777\n11\n1\n21\n2\n31\n3\n"
                  "0\nTEXT\n1\nM\xc2\xb2 \\U+00E9t\xe2\x82\xac \xe4\xb8\xad\n"
                  "0\nENDSEC\n0\nEOF\n");
    Drawing* d = loadDrawing(file.c_str());
    ASSERT_NE(d, nullptr) << lastErrorText();
    KitHandle model = 0;
    blockHeaders(d).findByName("*MODEL_SPACE", model);
    EntityList list;
    ASSERT_TRUE(entityList(d, model, list));
    EntityHeader h;
    EntityData data;
    ASSERT_TRUE(list.next(h, data));
    // The polyline claims 2000000000 vertices but holds two, so count is 2, and with no bulges or
    // widths there are 2 x 2 = 4 numbers.
    EXPECT_EQ(data.count, 2);
    EXPECT_EQ(data.numbers.size(), 4u);
    ASSERT_TRUE(list.next(h, data));
    // The spline's three claimed counts give way to what is there: no knots, no control points and
    // one fit point.
    EXPECT_EQ(data.flag[2], 0);
    EXPECT_EQ(data.flag[3], 0);
    EXPECT_EQ(data.flag[4], 1);
    ASSERT_TRUE(list.next(h, data));
    // The UTF-8 superscript two becomes B2, the escape \U+00E9 becomes E9 and the euro sign
    // becomes 80. The Chinese character has no place in the code page and becomes a question mark.
    EXPECT_EQ(data.text, "M\xb2 \xe9t\x80 ?");
    freeDrawing(d);
}

// Numbers are read as from_chars reads them, bit for bit, whatever their
// form: the plain decimals the kit reads itself and every other text.
TEST_F(CadKitTest, NumbersReadAsFromCharsReadsThem) {
    // Among the harder texts, 9007199254740993 is 2^53 + 1, halfway between two doubles, so
    // reading it tests the rounding. Others have a sign, blanks around them, no digit on one side
    // of the point, or more digits than a double can hold.
    std::vector<std::string> texts = {"0.1",
                                      "-123456.789012345",
                                      "9007199254740993",
                                      "9007199254740992.5",
                                      "0.30000000000000004",
                                      "1e-5",
                                      "1.5E+3",
                                      ".5",
                                      "5.",
                                      "-0",
                                      "+3",
                                      "  7.25  ",
                                      "123456789012.12345678901234567890",
                                      "0.0000000000000000000001",
                                      "0.000000000000000000001",
                                      "00042.50"};
    // The fixed seed lets a failing run be repeated.
    std::mt19937_64 random(1209);
    for (int i = 0; i < 400; ++i) {
        // The shift leaves 53 random bits, as many as a double's significand holds. The exponent
        // runs from -70 to -11, so the values stay below 2^42.
        const double v = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 60) - 70);
        // Shortest round-trip forms and fixed forms of up to 22 decimals.
        char buf[64];
        if (i % 2)
            std::snprintf(buf, sizeof buf, "%.17g", v);
        else
            std::snprintf(buf, sizeof buf, "%.*f", i % 23, v * 1000.0);
        texts.push_back(buf);
    }
    std::string entities;
    // Each text becomes the x of a point of its own, so the n-th entity belongs to the n-th text.
    for (const std::string& t : texts) entities += "0\nPOINT\n8\n0\n10\n" + t + "\n";
    Drawing* d = loadDrawing(
        writeFile("numbers.dxf", "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n").c_str());
    ASSERT_NE(d, nullptr) << lastErrorText();
    KitHandle model = 0;
    blockHeaders(d).findByName("*MODEL_SPACE", model);
    EntityList list;
    ASSERT_TRUE(entityList(d, model, list));
    ASSERT_EQ(list.count(), static_cast<int>(texts.size()));
    EntityHeader h;
    EntityData data;
    for (const std::string& t : texts) {
        ASSERT_TRUE(list.next(h, data));
        // from_chars takes neither leading blanks nor a plus sign, while the kit accepts both, so
        // they are removed before the expected value is worked out.
        std::string_view trimmed(t);
        while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
        if (trimmed.front() == '+') trimmed.remove_prefix(1);
        double expected = 0.0;
        const auto res = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), expected);
        // Makes sure that the whole text was used; otherwise the expected value would be that of a
        // shorter number.
        ASSERT_TRUE(res.ec == std::errc() && res.ptr == trimmed.data() + trimmed.size()) << t;
        // Comparing the bits also tells -0 from 0, which plain equality does not.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(data.point[0].x), std::bit_cast<std::uint64_t>(expected))
            << "'" << t << "' read " << data.point[0].x << ", expected " << expected;
    }
    freeDrawing(d);
}

// A value that is no whole, finite number ends the load with an error
// naming its line (the eighth of the file: the point's x).
TEST_F(CadKitTest, ValuesThatAreNoNumbersStopTheLoadNamingTheLine) {
    // The texts fail in different ways: some have no digits, some go on after a valid number, and
    // 1e400 is too large for a double. "inf" and "nan" are forms from_chars itself would accept,
    // so the kit has to refuse them separately.
    for (const char* bad : {"12abc", "-", ".", "1.2.3", "1.2.3e", "inf", "nan", "1e400", "0x10"}) {
        SCOPED_TRACE(bad);
        const std::string bytes = std::string("0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n") + bad +
                                  "\n20\n1\n0\nENDSEC\n0\nEOF\n";
        EXPECT_EQ(loadDrawing(writeFile("bad-number.dxf", bytes).c_str()), nullptr);
        EXPECT_EQ(lastError(), KitError::BadNumber);
        EXPECT_NE(lastErrorText().find("Line 8:"), std::string::npos) << lastErrorText();
        EXPECT_NE(lastErrorText().find(bad), std::string::npos) << lastErrorText();
    }
}

// A file much larger than the reader's buffer, with CRLF line ends and a
// text line longer than the buffer: every entity arrives whole, and a file
// cut short names its last line.
TEST_F(CadKitTest, LargeFilesAndLongLinesAreReadWhole) {
    std::string entities;
    const int points = 40000;
    for (int i = 0; i < points; ++i)
        entities += "0\r\nPOINT\r\n8\r\nL" + std::to_string(i % 3) + "\r\n10\r\n" + std::to_string(i) +
                    ".25\r\n20\r\n-" + std::to_string(i) + "\r\n";
    // 716800 bytes on a single line.
    const std::string longText(700 * 1024, 'x');
    entities += "0\r\nTEXT\r\n8\r\n0\r\n1\r\n" + longText + "\r\n";
    const std::string bytes = "0\r\nSECTION\r\n2\r\nENTITIES\r\n" + entities + "0\r\nENDSEC\r\n0\r\nEOF\r\n";
    Drawing* d = loadDrawing(writeFile("large.dxf", bytes).c_str());
    ASSERT_NE(d, nullptr) << lastErrorText();
    EntityList list;
    ASSERT_TRUE(modelSpaceEntities(d, list));
    ASSERT_EQ(list.count(), points + 1);
    EntityHeader h;
    EntityData data;
    LayerRecord layer;
    for (int i = 0; i < points; ++i) {
        ASSERT_TRUE(list.next(h, data));
        // A quarter is exact in binary, so the sums can be compared with plain equality.
        ASSERT_EQ(data.point[0].x, i + 0.25) << i;
        ASSERT_EQ(data.point[0].y, -i) << i;
        // The file has no layer table, so L0, L1 and L2 exist only because entities name them. An
        // entity holds the layer's handle, and the name is looked up through it.
        ASSERT_TRUE(layers(d).byHandle(h.layer, layer));
        ASSERT_EQ(layer.name, "L" + std::to_string(i % 3)) << i;
    }
    ASSERT_TRUE(list.next(h, data));
    EXPECT_EQ(data.text, longText);
    freeDrawing(d);

    // Cut in the middle of the long text's code line pair: the value is missing.
    const std::size_t cut = bytes.find("1\r\nxxx");
    ASSERT_NE(cut, std::string::npos);
    // Three characters past the match keep "1", CR and LF, so the file ends with the code line
    // complete and its value absent.
    const std::string cutBytes = bytes.substr(0, cut + 3);
    EXPECT_EQ(loadDrawing(writeFile("cut.dxf", cutBytes).c_str()), nullptr);
    EXPECT_EQ(lastError(), KitError::CutShort);
    // The cut file ends in a line end, so the number of line ends is also the number of its last
    // line.
    const auto lines = static_cast<std::size_t>(std::count(cutBytes.begin(), cutBytes.end(), '\n'));
    EXPECT_NE(lastErrorText().find("Line " + std::to_string(lines) + ":"), std::string::npos)
        << lastErrorText();
}

// A small file is read into a buffer of its own size (and never less than a
// few kilobytes): files of sizes about those bounds, whose last line has no
// line end and whose text fills the rest, arrive whole.
TEST_F(CadKitTest, SmallFilesOfEverySizeAboutTheFirstBufferAreReadWhole) {
    const std::string head = "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n1\n";
    const std::string tail = "\n0\nENDSEC\n0\nEOF";
    // Head and tail take 49 bytes, so a size of 60 leaves 11 letters of text. A size below 49
    // would make the unsigned subtraction wrap. 4095 to 4098 step across the 4096 bound one byte
    // at a time.
    for (const std::size_t size : {std::size_t{60}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097},
                                   std::size_t{4098}, std::size_t{9000}}) {
        SCOPED_TRACE(size);
        const std::string text(size - head.size() - tail.size(), 't');
        const std::string bytes = head + text + tail;
        ASSERT_EQ(bytes.size(), size);
        Drawing* d = loadDrawing(writeFile("small.dxf", bytes).c_str());
        ASSERT_NE(d, nullptr) << lastErrorText();
        EntityList list;
        ASSERT_TRUE(modelSpaceEntities(d, list));
        ASSERT_EQ(list.count(), 1);
        EntityHeader h;
        EntityData data;
        ASSERT_TRUE(list.next(h, data));
        EXPECT_EQ(data.text, text);
        freeDrawing(d);
        // Without its last byte the end marker is "EO": the file ends before it.
        EXPECT_EQ(loadDrawing(writeFile("short.dxf", bytes.substr(0, size - 1)).c_str()), nullptr);
        EXPECT_EQ(lastError(), KitError::CutShort);
    }
}

// What an entity list hands out is exactly what was added: every fixed
// value (negative zero and NaN included), texts, names, handles and the
// variable data, also when that is longer than a chunk of the store.
TEST_F(CadKitTest, EntitiesComeBackAsTheyWereAdded) {
    Drawing* d = newDrawing();
    ASSERT_NE(d, nullptr);
    KitHandle model = 0;
    ASSERT_TRUE(blockHeaders(d).findByName("*MODEL_SPACE", model));
    EntityList list;
    ASSERT_TRUE(entityList(d, model, list));
    std::vector<std::pair<EntityHeader, EntityData>> added;
    // The fields change with different remainders of n, so that many combinations of filled and
    // empty fields come up among the 3000 entities.
    for (int n = 0; n < 3000; ++n) {
        EntityHeader h;
        h.type = n % 3 == 0 ? EntityType::Insert : n % 3 == 1 ? EntityType::Line : EntityType::LwPolyline;
        h.colour = n % 250;
        EntityData e;
        double v = n;
        // v grows before the rest of the braces is evaluated, as their values are worked out from
        // left to right. For n = 1 the first point is {1.5, -1.5, 4.5}, and each further one
        // differs, so swapped or shifted values would show.
        for (Vec3& p : e.point) p = {v += 0.5, -v, n % 7 == 0 ? -0.0 : v * 3};
        for (double& r : e.real) r = (v += 1.25);
        e.angle[0] = n % 11 == 0 ? std::numeric_limits<double>::quiet_NaN() : v;
        e.elevation = n % 5 ? 0.0 : 4.5;
        e.thickness = -v;
        for (int& f : e.flag) f = n % 4 ? 0 : -n;
        e.count = n;
        e.extrusion = n % 2 ? Vec3{0, 0, 1} : Vec3{0, 0, -1};
        if (n % 3 == 0) {
            e.name = "B" + std::to_string(n);
            e.block = static_cast<KitHandle>(n) + 7;
        }
        if (n % 10 == 0) e.text = std::string(static_cast<std::size_t>(n % 40), 't');
        if (n % 50 == 0) e.texts = {"first", "second"};
        e.dimStyle = n % 13 == 0 ? 99 : 0;
        e.lwBulges = n % 2 == 0;
        e.lwWidths = n % 4 == 0;
        // Entity 1500 gets 20000 doubles, 160000 bytes; the others get 0 to 59. It is an
        // insertion, so the numbers are expected back whatever the type.
        const std::size_t numbers = n == 1500 ? 20000 : static_cast<std::size_t>(n % 60);
        for (std::size_t k = 0; k < numbers; ++k) e.numbers.push_back(n * 0.001 + static_cast<double>(k));
        // The list assigns the handle. It is put into the header before that is saved, so the
        // comparison below expects it back.
        h.handle = list.add(h, e);
        ASSERT_NE(h.handle, 0u);
        added.emplace_back(h, e);
    }
    list.rewind();
    ASSERT_EQ(list.count(), static_cast<int>(added.size()));
    EntityHeader h;
    EntityData e;
    // NaN is not equal to itself and -0.0 equals 0.0, so only the bit patterns show whether a
    // value came back unchanged.
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    for (const auto& [wh, we] : added) {
        ASSERT_TRUE(list.next(h, e));
        SCOPED_TRACE(wh.handle);
        EXPECT_EQ(h.type, wh.type);
        EXPECT_EQ(h.handle, wh.handle);
        EXPECT_EQ(h.colour, wh.colour);
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(bits(e.point[k].x), bits(we.point[k].x));
            EXPECT_EQ(bits(e.point[k].y), bits(we.point[k].y));
            EXPECT_EQ(bits(e.point[k].z), bits(we.point[k].z));
        }
        for (int k = 0; k < 10; ++k) EXPECT_EQ(bits(e.real[k]), bits(we.real[k]));
        EXPECT_EQ(bits(e.angle[0]), bits(we.angle[0]));
        EXPECT_EQ(bits(e.angle[1]), bits(we.angle[1]));
        EXPECT_EQ(bits(e.elevation), bits(we.elevation));
        EXPECT_EQ(bits(e.thickness), bits(we.thickness));
        for (int k = 0; k < 10; ++k) EXPECT_EQ(e.flag[k], we.flag[k]);
        EXPECT_EQ(e.count, we.count);
        // x and y are 0 in both directions used above; only z differs.
        EXPECT_EQ(bits(e.extrusion.z), bits(we.extrusion.z));
        EXPECT_EQ(e.text, we.text);
        EXPECT_EQ(e.name, we.name);
        EXPECT_EQ(e.block, we.block);
        EXPECT_EQ(e.dimStyle, we.dimStyle);
        EXPECT_EQ(e.lwBulges, we.lwBulges);
        EXPECT_EQ(e.lwWidths, we.lwWidths);
        EXPECT_EQ(e.numbers, we.numbers);
        EXPECT_EQ(e.texts, we.texts);
        // Stops at the first entity that differs, as one misplaced value could otherwise bring
        // thousands of reports.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_FALSE(list.next(h, e));
    freeDrawing(d);
}

TEST(CadKitNumbers, ShortestTextThatReadsBackExactly) {
    for (double v : {0.1, 1.0 / 3.0, 1e-300, -2.5e17, 123456789.125, 7.0}) {
        const std::string s = formatNumber(v);
        EXPECT_EQ(std::stod(s), v) << s;
        // A whole number keeps a point or an exponent, so the text can be told from an integer: 7
        // becomes "7.0".
        EXPECT_NE(s.find_first_of(".e"), std::string::npos) << s;
    }
    EXPECT_EQ(formatNumber(0.1), "0.1");
    EXPECT_EQ(formatNumber(7.0), "7.0");
}

}  // namespace
