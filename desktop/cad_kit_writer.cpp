// The kit's DXF writer: ASCII DXF AC1009 with handles. Entity types that
// AC1009 has no form for are left out.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <charconv>
#include <string>
#include <string_view>

#include "desktop/cad_kit.h"
#include "desktop/cad_kit_internal.h"

namespace desktop::cad {

namespace {

// 180 divided by pi. The drawing's angles are in radians and DXF wants degrees, so pi/2 goes out
// as 90.
constexpr double kRadiansToDegrees = 57.29577951307855;
// POLYLINE flag of a polyface mesh (also set on its VERTEX records that are
// vertices); VERTEX flag of the mesh's records.
constexpr int kPolyfaceMesh = 64;
// Set without kPolyfaceMesh it marks a face record, and set together with it a mesh vertex;
// typeData() tells the two apart by testing both bits.
constexpr int kPolyfaceFaceRecord = 128;

// Whether a table name equals the upper-case name, case aside.
bool sameName(const std::string& name, const char* upper) {
    std::size_t i = 0;
    for (; i < name.size() && upper[i] != 0; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != upper[i]) return false;
    return i == name.size() && upper[i] == 0;
}

class Writer {
public:
    // Both the drawing and the file are borrowed and must outlive the writer, which does not close
    // the file. The 4096 bytes past kChunk let the group that crosses the mark fit without the
    // buffer growing.
    Writer(const Drawing& d, std::FILE* file) : d_(d), file_(file) { out_.reserve(kChunk + 4096); }
    // Writes the whole drawing; false when the file refused a write.
    bool run();

private:
    // The text is handed to the file in chunks of about this size.
    static constexpr std::size_t kChunk = 1 << 20;

    // Every piece of output passes through here as a pair of lines, the code and then its value.
    // The size test comes after the whole pair, so a chunk ends between groups.
    void group(int code, std::string_view value) {
        char buf[16];
        const auto res = std::to_chars(buf, buf + sizeof buf, code);
        out_.append(buf, res.ptr);
        out_ += '\n';
        out_ += value;
        out_ += '\n';
        if (out_.size() >= kChunk) flush();
    }
    void number(int code, double v) {
        char buf[kNumberTextBytes];
        group(code, std::string_view(buf, formatNumberInto(buf, sizeof buf, v)));
    }
    void integer(int code, long long v) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        group(code, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    }
    // Handles are hexadecimal text in DXF: 255 is written as FF.
    void handle(int code, KitHandle h) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(h));
        group(code, buf);
    }
    // k picks the point within the entity: 0 gives codes 10, 20 and 30, and 1 gives 11, 21 and 31.
    void point(int k, const Vec3& p) {
        number(10 + k, p.x);
        number(20 + k, p.y);
        number(30 + k, p.z);
    }
    // The count is stated before the records, so the caller must know it beforehand, and must
    // close the table with ENDTAB itself.
    void beginTable(const char* name, std::size_t count) {
        group(0, "TABLE");
        group(2, name);
        integer(70, static_cast<long long>(count));
    }
    // A short write sets failed_, which nothing resets, so one bad chunk makes run() return false
    // even if later chunks succeed.
    void flush() {
        if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) failed_ = true;
        out_.clear();
    }
    void header();
    void tables();
    void layersAndLineTypes();
    void blocks();
    void entities();
    void entity(const Entity& e, bool paperSpace);
    void typeData(const Entity& e);
    void dimension(const EntityData& d);
    const std::string& layerName(KitHandle h) const;
    const std::string& lineTypeName(KitHandle h) const;
    std::string blockName(KitHandle h, const std::string& fallback) const;
    // Handles past the drawing's: three table records, then one ENDBLK per block.
    KitHandle firstExtraHandle() const { return d_.nextHandle; }
    // The seed must lie above every handle in the file. With nextHandle 100 and two blocks, STYLE
    // takes 100, APPID 101 and the ENDBLKs 103 and 104, so the seed is 105. Any further record
    // that takes a new handle has to be counted here too.
    KitHandle handSeed() const { return d_.nextHandle + 3 + d_.blocks.records_.size(); }

    const Drawing& d_;
    std::FILE* file_;
    std::string out_;
    bool failed_ = false;
};

// An unset or unknown handle gives layer "0", so an entity always names a layer. The fallback is
// static because the result is a reference.
const std::string& Writer::layerName(KitHandle h) const {
    static const std::string zero = "0";
    auto it = d_.layers.handles_.find(h);
    return h != 0 && it != d_.layers.handles_.end() ? d_.layers.records_[it->second].name : zero;
}

// An unset or unknown handle gives BYLAYER. entity() then writes no line type at all, and the
// LAYER table turns it into kContinuous.
const std::string& Writer::lineTypeName(KitHandle h) const {
    static const std::string byLayer = kByLayer;
    auto it = d_.lineTypes.handles_.find(h);
    return h != 0 && it != d_.lineTypes.handles_.end() ? d_.lineTypes.records_[it->second].name : byLayer;
}

// The name of the block header h as the file names it; fallback when h is
// not a block of the drawing.
std::string Writer::blockName(KitHandle h, const std::string& fallback) const {
    // byHandle() fills this local header, which is why the name is returned by value rather than
    // by reference as in layerName().
    BlockHeader b;
    if (h == 0 || !d_.blocks.byHandle(h, b)) return fallback;
    return b.name;
}

void Writer::header() {
    group(0, "SECTION");
    group(2, "HEADER");
    group(9, "$ACADVER");
    group(1, "AC1009");
    group(9, "$HANDLING");
    integer(70, 1);
    group(9, "$HANDSEED");
    // The header comes first in the file, so the seed is computed from the block count rather than
    // taken from handles already given out.
    handle(5, handSeed());
    for (const HeaderVariable& v : d_.header) {
        // The three variables written above are skipped here, otherwise the drawing's own copies
        // would state them a second time, perhaps with other values.
        if (v.name == "$ACADVER" || v.name == "$HANDLING" || v.name == "$HANDSEED" || v.name.empty()) continue;
        // Only variables this writer knows how to state keep their meaning.
        if (v.code == 10) {
            group(9, v.name);
            point(0, v.point);
        } else if (v.code == 40) {
            group(9, v.name);
            number(40, v.number);
        } else if (v.code == 70) {
            group(9, v.name);
            integer(70, static_cast<long long>(v.number));
        }
    }
    group(0, "ENDSEC");
}

void Writer::layersAndLineTypes() {
    const auto& types = d_.lineTypes.records_;
    std::size_t written = 0;
    // This count must use the same filter as the loop below, or the table would announce a
    // different number of records than it holds. BYLAYER and BYBLOCK are references to another
    // object's line type, not patterns of their own.
    for (const LineTypeRecord& lt : types)
        if (nameKey(lt.name) != kByLayer && nameKey(lt.name) != kByBlock) ++written;
    beginTable("LTYPE", written);
    for (const LineTypeRecord& lt : types) {
        if (nameKey(lt.name) == kByLayer || nameKey(lt.name) == kByBlock) continue;
        // The pattern length adds dashes and gaps alike, and gaps are negative: 0.5 and -0.25 give
        // 0.75. The 49 groups below keep the sign.
        double total = 0.0;
        for (double dash : lt.dashes) total += std::fabs(dash);
        group(0, "LTYPE");
        handle(5, lt.handle);
        group(2, lt.name);
        integer(70, 0);
        group(3, lt.description);
        integer(72, 65);
        integer(73, static_cast<long long>(lt.dashes.size()));
        number(40, total);
        for (double dash : lt.dashes) number(49, dash);
    }
    group(0, "ENDTAB");
    beginTable("LAYER", d_.layers.records_.size());
    for (const LayerRecord& l : d_.layers.records_) {
        group(0, "LAYER");
        handle(5, l.handle);
        group(2, l.name);
        integer(70, l.flags);
        // Colour 0 means BYBLOCK, which a layer cannot have, so 7 is written. Other values,
        // negative ones included, pass unchanged.
        integer(62, l.colour == 0 ? 7 : l.colour);
        const std::string lt = lineTypeName(l.lineType);
        // A layer has nothing to inherit a line type from, so both inherited names become
        // kContinuous, as does an unknown handle, for which lineTypeName() returned BYLAYER.
        group(6, nameKey(lt) == kByLayer || nameKey(lt) == kByBlock ? std::string(kContinuous) : lt);
    }
    group(0, "ENDTAB");
}

void Writer::tables() {
    group(0, "SECTION");
    group(2, "TABLES");
    // STYLE and APPID below take their handles from this counter. They must stay below
    // firstExtraHandle() + 3, where blocks() starts numbering.
    KitHandle next = firstExtraHandle();
    beginTable("VPORT", d_.viewports.records_.size());
    for (const ViewportRecord& v : d_.viewports.records_) {
        group(0, "VPORT");
        handle(5, v.handle);
        group(2, v.name);
        integer(70, 0);
        number(10, 0.0), number(20, 0.0), number(11, 1.0), number(21, 1.0);
        number(12, v.centre.x), number(22, v.centre.y);
        number(16, 0.0), number(26, 0.0), number(36, 1.0);
        // Index 7 gives codes 17, 27 and 37, the view's target point.
        point(7, v.target);
        number(40, v.height), number(41, v.aspect);
    }
    group(0, "ENDTAB");
    layersAndLineTypes();
    beginTable("STYLE", 1);
    group(0, "STYLE");
    handle(5, next++);
    group(2, "STANDARD");
    integer(70, 0);
    number(40, 0.0), number(41, 1.0), number(50, 0.0);
    integer(71, 0);
    number(42, 0.2);
    group(3, "txt");
    group(4, "");
    group(0, "ENDTAB");
    beginTable("VIEW", 0);
    group(0, "ENDTAB");
    beginTable("UCS", 0);
    group(0, "ENDTAB");
    beginTable("APPID", 1);
    group(0, "APPID");
    handle(5, next++);
    group(2, "ACAD");
    integer(70, 0);
    group(0, "ENDTAB");
    beginTable("DIMSTYLE", d_.dimStyles.records_.size());
    for (const DimStyleRecord& s : d_.dimStyles.records_) {
        group(0, "DIMSTYLE");
        // DIMSTYLE carries its handle in 105, since code 5 in this table already belongs to a
        // dimension variable.
        handle(105, s.handle);
        group(2, s.name);
        integer(70, 0);
        number(41, s.dimasz);
        number(140, s.dimtxt);
        number(147, s.dimgap);
        integer(176, s.dimclrd);
        integer(177, s.dimclre);
        integer(178, s.dimclrt);
    }
    group(0, "ENDTAB");
    group(0, "ENDSEC");
}

void Writer::blocks() {
    group(0, "SECTION");
    group(2, "BLOCKS");
    // One handle is used per block in the loop, layout blocks included, which matches the
    // records_.size() term in handSeed().
    KitHandle endBlockHandle = firstExtraHandle() + 3;
    for (const BlockHeader& b : d_.blocks.records_) {
        // The two layout blocks get a BLOCK and ENDBLK pair with nothing between. Their contents
        // are left to entities(), otherwise they would appear twice in the file.
        const std::string key = nameKey(b.name);
        const bool layout = key == kModelSpace || key == kPaperSpace;
        // AC1009 names its layout blocks with a dollar sign.
        const std::string name = key == kModelSpace   ? "$MODEL_SPACE"
                                 : key == kPaperSpace ? "$PAPER_SPACE"
                                                      : b.name;
        group(0, "BLOCK");
        handle(5, b.handle);
        group(8, "0");
        group(2, name);
        integer(70, b.flags);
        point(0, b.base);
        group(3, name);
        group(1, "");
        auto it = d_.entities.find(b.handle);
        if (!layout && it != d_.entities.end())
            it->second.forEach([this](const Entity& e) { entity(e, false); });
        group(0, "ENDBLK");
        handle(5, endBlockHandle++);
        group(8, "0");
    }
    group(0, "ENDSEC");
}

void Writer::entities() {
    group(0, "SECTION");
    group(2, "ENTITIES");
    // A layout whose handle is 0 is skipped by the loop, and so is one without an entity list.
    // Model space goes out before paper space.
    KitHandle model = 0, paper = 0;
    d_.blocks.findByName(kModelSpace, model);
    d_.blocks.findByName(kPaperSpace, paper);
    for (KitHandle owner : {model, paper}) {
        auto it = d_.entities.find(owner);
        if (owner == 0 || it == d_.entities.end()) continue;
        it->second.forEach([this, paperSpace = owner == paper](const Entity& e) { entity(e, paperSpace); });
    }
    group(0, "ENDSEC");
}

void Writer::entity(const Entity& e, bool paperSpace) {
    const int type = e.header.type;
    if (type == EntityType::Block || type == EntityType::EndBlock) return;  // written from the block header
    const std::string name = entityNameOfType(type);
    // typeData() has a case for each of these types except SeqEnd. A type added here needs its
    // case there, or it goes out with the common groups alone.
    const bool writable = type == EntityType::Line || type == EntityType::Point || type == EntityType::Circle ||
                          type == EntityType::Arc || type == EntityType::Text || type == EntityType::Solid ||
                          type == EntityType::Trace || type == EntityType::Face3D ||
                          type == EntityType::Insert || type == EntityType::Polyline ||
                          type == EntityType::Vertex || type == EntityType::SeqEnd ||
                          type == EntityType::Attrib || type == EntityType::Dimension;
    // This return comes before the first group, so a skipped entity leaves no partial record
    // behind.
    if (!writable) return;
    group(0, name);
    handle(5, e.header.handle);
    // Code 67 is written for paper space only; a reader takes its absence as model space.
    if (paperSpace) integer(67, 1);
    group(8, layerName(e.header.layer));
    const std::string& lt = lineTypeName(e.header.lineType);
    // BYLAYER is what a reader assumes without a code 6, and likewise for the colour below, so
    // both are left out in that case.
    if (!sameName(lt, kByLayer)) group(6, lt);
    if (e.header.colour != kColourByLayer) integer(62, e.header.colour);
    typeData(e);
}

void Writer::typeData(const Entity& e) {
    const EntityData& d = e.data;
    switch (e.header.type) {
    case EntityType::Line:
        point(0, d.point[0]), point(1, d.point[1]);
        break;
    case EntityType::Point:
        point(0, d.point[0]);
        break;
    case EntityType::Circle:
        point(0, d.point[0]), number(40, d.real[0]);
        break;
    case EntityType::Arc:
        point(0, d.point[0]), number(40, d.real[0]);
        number(50, d.angle[0] * kRadiansToDegrees), number(51, d.angle[1] * kRadiansToDegrees);
        break;
    case EntityType::Text:
    case EntityType::Attrib:
        point(0, d.point[0]), number(40, d.real[0]), group(1, d.text);
        // Rotation, width factor and slant are stated only when non-zero; otherwise the reader's
        // defaults hold.
        if (d.angle[0] != 0.0) number(50, d.angle[0] * kRadiansToDegrees);
        if (d.real[1] != 0.0) number(41, d.real[1]);
        if (d.angle[1] != 0.0) number(51, d.angle[1] * kRadiansToDegrees);
        if (e.header.type == EntityType::Attrib)
            group(2, d.name.empty() ? "TAG" : d.name), integer(70, d.flag[0]);
        // The second point is the alignment point and has meaning only with a justification other
        // than 0, so the two are written together.
        if (d.flag[2] != 0) integer(72, d.flag[2]), point(1, d.point[1]);
        break;
    case EntityType::Solid:
    case EntityType::Trace:
    case EntityType::Face3D:
        // The four corners become codes 10 to 13 with their y and z partners, in stored order.
        for (int k = 0; k < 4; ++k) point(k, d.point[k]);
        // A 3DFACE's invisible edges.
        if (e.header.type == EntityType::Face3D && d.flag[0] != 0) integer(70, d.flag[0]);
        break;
    case EntityType::Insert:
        group(2, blockName(d.block, d.name));
        point(0, d.point[0]);
        number(41, d.real[1]), number(42, d.real[2]), number(43, d.real[3]);
        number(50, d.angle[0] * kRadiansToDegrees);
        // A plain insert leaves out the array groups. If either count exceeds 1, both counts and
        // both spacings are written, so 1 column by 3 rows gives 70 as 1 and 71 as 3.
        if (d.flag[0] > 1 || d.flag[1] > 1) {
            integer(70, d.flag[0]), integer(71, d.flag[1]);
            number(44, d.real[4]), number(45, d.real[5]);
        }
        break;
    case EntityType::Dimension:
        dimension(d);
        break;
    case EntityType::Polyline:
        // Code 66 announces that VERTEX records follow, closed by a SEQEND. Those are entities of
        // their own and reach the file through their own calls of entity().
        integer(66, 1);
        // Only the elevation is taken from the stored point; x and y are written as 0.
        point(0, {0.0, 0.0, d.point[0].z});
        integer(70, d.flag[0]);
        // A polyface mesh states its vertex and face counts.
        if ((d.flag[0] & kPolyfaceMesh) != 0) integer(71, d.flag[1]), integer(72, d.flag[2]);
        break;
    case EntityType::Vertex:
        point(0, d.point[0]);
        if (d.real[2] != 0.0) number(42, d.real[2]);
        // The test below masks the flags with 192. A face record with 128 leaves 128 and gets its
        // vertex numbers in 71 to 74; a mesh vertex with 192 leaves 192 and gets none.
        integer(70, d.flag[0]);
        // A face record of a polyface mesh (not one of its vertices): its
        // vertex numbers.
        if ((d.flag[0] & (kPolyfaceFaceRecord | kPolyfaceMesh)) == kPolyfaceFaceRecord)
            for (int k = 1; k <= 4; ++k) integer(70 + k, d.flag[k]);
        break;
    // Of the types entity() lets through, only SeqEnd arrives here; it has no data beyond the
    // common groups.
    default:
        break;
    }
}

// DIMENSION: its block, definition point (10), text middle (11), the
// measured points (13 to 15), type (70), text (1), rotation (50), text
// rotation (53, from angle[1]) and style (3).
void Writer::dimension(const EntityData& d) {
    group(2, blockName(d.block, d.name));
    point(0, d.point[0]);
    point(1, d.point[1]);
    integer(70, d.flag[0]);
    group(1, d.text);
    for (int k = 3; k <= 5; ++k) point(k, d.point[k]);
    // The leader length of a diameter or radius dimension, when it has one.
    const int type = d.flag[0] & 7;
    if ((type == 3 || type == 4) && d.real[0] != 0.0) number(40, d.real[0]);
    number(50, d.angle[0] * kRadiansToDegrees);
    number(53, d.angle[1] * kRadiansToDegrees);
    DimStyleRecord style;
    group(3,
          d.dimStyle != 0 && d_.dimStyles.byHandle(d.dimStyle, style) ? style.name : std::string("STANDARD"));
}

// The sections go in the order DXF expects, with tables and blocks ahead of the entities that name
// them. The last flush() is needed because text short of a full chunk is still in out_.
bool Writer::run() {
    header();
    tables();
    blocks();
    entities();
    group(0, "EOF");
    flush();
    return !failed_;
}

}  // namespace

// Each failure sets a kit error except a null drawing or path, which only returns false.
bool saveDrawing(const Drawing* drawing, const char* path) {
    if (!kitStarted()) {
        setKitError(KitError::NotStarted, "The drawing kit is not started.");
        return false;
    }
    if (dwgReaderChosen()) {
        setKitError(KitError::DwgNotSupported, "DWG is not supported.");
        return false;
    }
    if (!drawing || !path) return false;
    // Binary mode keeps the line ends as written on every platform.
    std::FILE* f = std::fopen(path, "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = Writer(*drawing, f).run();
        // The flush and the close stand left of && so that they run even after a failed write.
        // Buffered data may fail to reach the disk only at this point, so their results count too.
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) setKitError(KitError::CannotWrite, std::string("The file cannot be written: ") + path);
    return ok;
}

}  // namespace desktop::cad
