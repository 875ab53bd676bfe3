// The drawing-exchange kit: an in-memory CAD drawing with its header, tables,
// block definitions and entities, loaded from and saved to DXF files.
//
// Contract of the whole header:
// - The kit reads ASCII DXF of the versions AC1009 to AC1032 and writes ASCII
//   DXF AC1009 with handles. DWG is neither read nor written; binary DXF and
//   other files fail the load. After a failure lastError/lastErrorText tell
//   why (the text names the line of the file where the read stopped).
// - Handles are 64-bit values that identify a record of a drawing; they are
//   only copied and compared. Records are found by handle and, for tables,
//   by name through hash maps. 0 is never a record's handle.
// - Every text the kit hands out is in code page 1252: UTF-8 (AC1021 and
//   later) and \U+XXXX escapes are converted, "?" where no 1252 character
//   fits.
// - Every count the kit reports is the number of items really present in the
//   file; counts written in the file are never used to size anything.
// - Angles are handed out in radians; lengths as the file holds them.
// - The block-header table ends with *MODEL_SPACE and *PAPER_SPACE and the
//   line-type table with BYLAYER and BYBLOCK: walks over "all but the last
//   two" see the drawing's own blocks and line types.
// - The kit knows nothing of the program that calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace desktop::cad {

using KitHandle = std::uint64_t;

// Entity type numbers.
namespace EntityType {
constexpr int Line = 1;
constexpr int Point = 2;
constexpr int Circle = 3;
constexpr int Shape = 4;
constexpr int Ellipse = 5;
constexpr int Spline = 6;
constexpr int Text = 7;
constexpr int Arc = 8;
constexpr int Trace = 9;
constexpr int Region = 10;
constexpr int Solid = 11;
constexpr int Block = 12;
constexpr int EndBlock = 13;
constexpr int Insert = 14;
constexpr int AttDef = 15;
constexpr int Attrib = 16;
constexpr int SeqEnd = 17;
constexpr int Polyline = 19;
constexpr int Vertex = 20;
constexpr int Line3D = 21;
constexpr int Face3D = 22;
constexpr int Dimension = 23;
constexpr int Viewport = 24;
constexpr int Solid3D = 25;
constexpr int Ray = 26;
constexpr int XLine = 27;
constexpr int MText = 28;
constexpr int Leader = 29;
constexpr int Tolerance = 30;
constexpr int MLine = 31;
constexpr int Body = 35;
// The kit's own number of LWPOLYLINE in drawings that can hold it
// (lwpolylineType); AC1009 drawings report 0.
constexpr int LwPolyline = 77;
// The kit's own number of HATCH.
constexpr int Hatch = 78;
constexpr int Unknown = 0;
// Entities of a name the kit does not list are numbered per drawing from
// here on, one number a name (entityTypeName gives it back).
constexpr int FirstUnlisted = 1000;
}  // namespace EntityType

// Colour numbers of the entity header.
constexpr int kColourByBlock = 0;
constexpr int kColourByLayer = 256;

// Bits of a layer's flags.
constexpr int kLayerFrozen = 1;
constexpr int kLayerLocked = 4;
// Bit of a block header's flags.
constexpr int kBlockAnonymous = 1;

// Error numbers (lastError).
enum class KitError {
    None = 0,
    NotStarted,
    CannotOpen,  // missing or unreadable file
    NotDxf,      // not an ASCII DXF file (binary DXF included)
    BadGroup,    // a group code that is not a number
    BadNumber,   // a numeric value that is not a whole, finite number
    CutShort,    // the file ends before its EOF marker
    BadVersion,  // a version the kit does not read
    DwgNotSupported,
    CannotWrite,
};

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct LayerRecord {
    std::string name;
    int colour = 7;  // negative: the layer is off
    int flags = 0;   // kLayerFrozen, kLayerLocked
    KitHandle lineType = 0;
    KitHandle handle = 0;
};

struct LineTypeRecord {
    std::string name;
    std::string description;
    std::vector<double> dashes;  // dash lengths, gaps negative
    KitHandle handle = 0;
};

struct DimStyleRecord {
    std::string name;
    double dimasz = 0.18;
    double dimtxt = 0.18;
    double dimgap = 0.09;
    int dimclrd = 0;  // colours of the dimension line, extension lines, text
    int dimclre = 0;
    int dimclrt = 0;
    KitHandle handle = 0;
};

// A viewport of the drawing's VPORT table; the one named *ACTIVE is the view
// the drawing opens with.
struct ViewportRecord {
    std::string name;
    Vec3 centre;  // group 12
    Vec3 target;  // group 17
    double height = 10.0;
    double aspect = 1.0;
    KitHandle handle = 0;
};

struct BlockHeader {
    std::string name;
    int flags = 0;  // kBlockAnonymous ...
    bool deleted = false;
    KitHandle handle = 0;
    Vec3 base;
};

// The common header of an entity.
struct EntityHeader {
    int type = EntityType::Unknown;
    KitHandle handle = 0;
    KitHandle layer = 0;
    KitHandle lineType = 0;
    int colour = kColourByLayer;
};

// The fixed data of an entity, by DXF group: point[k] holds groups 1k/2k/3k
// (k = 0 .. 6), real[k] group 40 + k, angle[k] group 50 + k (radians),
// flag[k] group 70 + k, count group 90; the writer states a DIMENSION's
// text rotation (group 53) from angle[1]. Entities with variable data (SPLINE,
// MLINE, LWPOLYLINE, MTEXT) hand it out through a DataStream.
struct EntityData {
    Vec3 point[7];
    double real[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // INSERT: 41 .. 43 read 1 when absent
    double angle[2] = {0, 0};
    double elevation = 0.0;  // group 38
    double thickness = 0.0;  // group 39
    int flag[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int count = 0;                // group 90
    Vec3 extrusion{0, 0, 1};      // group 210
    std::string text;             // group 1
    std::string name;             // group 2 (block name of INSERT/DIMENSION, tag)
    KitHandle block = 0;          // block header of INSERT/DIMENSION by name
    KitHandle dimStyle = 0;       // DIMENSION: its style; 0 when none named
    bool lwBulges = false;        // LWPOLYLINE: the stream holds a bulge per vertex
    bool lwWidths = false;        // LWPOLYLINE: the stream holds two widths per vertex
    std::vector<double> numbers;  // variable data, read through DataStream
    std::vector<std::string> texts;
};

// Reads the variable data of an entity in order. LWPOLYLINE: per vertex x, y,
// then the bulge when lwBulges, then start and end width when lwWidths.
// SPLINE: flag[2] knots, flag[3] control points (x, y, z and a weight after
// each when the spline is rational, flag 4), flag[4] fit points (x, y, z).
// MLINE: per vertex (flag[2]) the point, the segment direction and the miter
// direction (3D), the number of elements, then per element a count and that
// many parameters, a count and that many fill parameters. MTEXT: text
// pieces. HATCH (flag[0] 1: solid fill; name: the pattern; angle[0] and
// real[1]: its angle and scale; point[0].z: the elevation of the paths in
// the plane of the extrusion): the number of boundary paths, then per path
// its flags (group 92), the HatchPath kind and the number of its parts;
// a polyline path's parts are vertices x, y, bulge, closed or not as its
// kind says; an edge path's parts are edges, each its HatchEdge kind and
// the values that kind lists. Then the number of pattern lines and per line
// its angle, base point x, y, offset x, y, the number of dashes and the
// dashes. Every count in the stream is the number of values that follow.
class DataStream {
public:
    explicit DataStream(const EntityData& data) : data_(&data) {}
    void position(std::size_t index) { next_ = index; }
    bool readDouble(double& out);
    bool readPoint2D(Vec3& out);
    bool readPoint3D(Vec3& out);
    bool readInt16(std::int16_t& out);
    // The next text piece (at most 256 bytes); false at the end.
    bool readText(std::string& out);

private:
    const EntityData* data_;
    std::size_t next_ = 0;
    std::size_t nextText_ = 0;
};

// The kinds of a HATCH boundary path in the data stream.
enum class HatchPath { Edges = 0, OpenPolyline = 1, ClosedPolyline = 2 };
// The kinds of a HATCH edge in the data stream, with the values that follow
// each (angles in radians, points in the plane of the extrusion):
// Line x0, y0, x1, y1; Arc centre x, y, radius, start, end, counter-clockwise
// (1) or clockwise (0, the angles as the file gives them: measured
// clockwise); EllipseArc centre x, y, major axis end x, y (from the centre),
// ratio of the minor axis, start, end angle (of the circle the ellipse is
// squeezed from), counter-clockwise as Arc;
// Spline degree, rational (1) or not, the number of knots and the knots, the
// number of control points and each one's x, y, weight (1 when the file
// gives none).
enum class HatchEdge { Line = 1, Arc = 2, EllipseArc = 3, Spline = 4 };

// Header variables the kit keeps by name.
struct HeaderVariable {
    std::string name;  // "$LTSCALE"
    int code = 0;      // group code of a single value, 10 for points
    double number = 0.0;
    Vec3 point;
    std::string text;
};

struct Drawing;

// Start-up and shutdown of the kit; every other call fails while the kit is
// not started.
bool startKit();
void shutdownKit();
bool kitStarted();

KitError lastError();
const std::string& lastErrorText();

// The reader set of the next load.
void chooseDxf();
void chooseDwg();

// A drawing loaded from path, or null (lastError tells why).
Drawing* loadDrawing(const char* path);
// A new drawing with the standard tables: layer "0", line types CONTINUOUS,
// BYLAYER, BYBLOCK, text style STANDARD, dimension style STANDARD, viewport
// *ACTIVE and the blocks *MODEL_SPACE and *PAPER_SPACE.
Drawing* newDrawing();
void freeDrawing(Drawing* drawing);
// Writes the drawing as ASCII DXF AC1009 into the file at path, made or
// emptied; a write that fails leaves it incomplete. A caller that replaces a
// file writes the temporary of a ReplacementFile (desktop/replacement_file.h)
// and puts that in place, so the kit makes no temporary of its own.
bool saveDrawing(const Drawing* drawing, const char* path);

// The version text of the drawing ("AC1015").
const std::string& drawingVersion(const Drawing* drawing);

// Header variables. Reading a missing variable gives false.
bool headerNumber(const Drawing* drawing, const char* name, double& out);
bool headerPoint(const Drawing* drawing, const char* name, Vec3& out);
void setHeaderNumber(Drawing* drawing, const char* name, double value);
void setHeaderPoint(Drawing* drawing, const char* name, Vec3 value);
// An integer variable (group 70), such as a colour number.
void setHeaderInteger(Drawing* drawing, const char* name, int value);
const std::vector<HeaderVariable>& headerVariables(const Drawing* drawing);

// A table: rewind, next, count, by handle, find by name, replace, add.
template <class Record>
class Table {
public:
    void rewind() { next_ = 0; }
    bool next(Record& out);
    int count() const { return static_cast<int>(records_.size()); }
    bool byHandle(KitHandle handle, Record& out) const;
    bool findByName(const std::string& name, KitHandle& out) const;
    // Replaces the record of out.handle (name changes included).
    bool replace(const Record& record);
    // Appends a record; its handle is given by the drawing. 0 on failure.
    KitHandle add(Drawing* drawing, Record record);

    // For the kit's own use.
    std::vector<Record> records_;
    std::unordered_map<std::string, std::size_t> names_;  // upper-case name -> index
    std::unordered_map<KitHandle, std::size_t> handles_;  // handle -> index
    std::size_t next_ = 0;
};

Table<LayerRecord>& layers(Drawing* drawing);
Table<LineTypeRecord>& lineTypes(Drawing* drawing);
Table<DimStyleRecord>& dimStyles(Drawing* drawing);
Table<BlockHeader>& blockHeaders(Drawing* drawing);
Table<ViewportRecord>& viewports(Drawing* drawing);

// The LWPOLYLINE type number of this drawing (0 when it cannot hold one).
int lwpolylineType(const Drawing* drawing);
// The DXF name of an entity type of the drawing ("HATCH"), those it does not
// list included; empty for a number that names none.
std::string entityTypeName(const Drawing* drawing, int type);

// The entity list of a block header: rewind, next, count, add.
class EntityList {
public:
    void rewind() { next_ = 0; }
    bool next(EntityHeader& header, EntityData& data);
    int count() const;
    // Appends an entity; its handle is given by the drawing.
    KitHandle add(const EntityHeader& header, const EntityData& data);

    Drawing* drawing_ = nullptr;
    std::size_t block_ = 0;
    std::size_t next_ = 0;
};

// The entity list of the block header; false for an unknown handle.
bool entityList(Drawing* drawing, KitHandle block, EntityList& out);
// The number of entities of a block; 0 for an unknown handle.
int blockEntityCount(Drawing* drawing, KitHandle block);

// The upper-case form of a table name (table names compare without case).
std::string nameKey(const std::string& name);

// The text written for a number in the file: the shortest that reads back
// exactly.
std::string formatNumber(double value);
// The same into out (room for kNumberTextBytes); the number of characters.
inline constexpr std::size_t kNumberTextBytes = 40;
std::size_t formatNumberInto(char* out, std::size_t size, double value);

}  // namespace desktop::cad
