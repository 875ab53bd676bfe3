#pragma once
// The 3D export of the drawing (DwgExport, types 4 and 11): the designed
// site as the closed site model builds it, written as polyface meshes in
// blocks by what the faces belong to (the two site walls, the terrain
// surface with the model's lines, each plateau, house plot, road and path),
// and each block model (house) as blocks of 3DFACEs: its walls standing on
// the terrain and its roof. Every block is inserted once in *MODEL_SPACE
// at the origin; coordinates are absolute, in drawing units.
#include <cstdint>
#include <string>
#include <vector>

#include "io/dwg_export_internal.h"
#include "records/feature_records.h"

enum class ModelExportResult {
    Written,
    // The model could not be built whole (a message said so).
    Failed,
    // The user pressed Esc while the model was built: nothing is to be saved.
    Cancelled,
};

// Builds the site model of the current document and writes it into the
// drawing of the export in progress.
ModelExportResult export3DModel();

// The model's faces of the kind (FaceKind) and of the group (-1: any), in
// model order, as polyface meshes in `list` with the properties. A face of
// fewer than three distinct corners is left out and counted; a mesh that
// would pass the 16-bit counts of the polyface record goes on in a new one.
// The number of faces left out.
int writeFaceMesh(cad::EntityList& list, int faceKind, int group, const PropertyBlock& properties);
// The model's lines as LINEs, with the layer and pen of the properties and
// line style 0.
void write3DModelLines(cad::EntityList& list, const PropertyBlock& properties);
// The faces the last 3D export left out.
int skippedModelFaceCount();
// Lowers the most vertices and face records a mesh takes (tests of the
// split); clamped to 4 .. kMaxMeshRecords.
void setMeshRecordLimit(int limit);

// ---- block models (dxf_house_faces.cpp) -----------------------------------------------------

// A 3DFACE of a house block: four corners (a triangle repeats its third)
// and its invisible edges.
struct HouseFace {
    Point3D corner[4];
    std::int16_t invisible = 0;
};
// Bits of HouseFace::invisible: the edge from corner 1 to 2, 2 to 3, 3 to 4,
// 4 to 1.
inline constexpr std::int16_t kEdge12Invisible = 1;
inline constexpr std::int16_t kEdge23Invisible = 2;
inline constexpr std::int16_t kEdge34Invisible = 4;
inline constexpr std::int16_t kEdge41Invisible = 8;

// The terrain a house stands on: per block model (by table index) the
// numbers of the surface faces near its outline, and the flat tops of the
// live plateaus and house plots as triangles at their levels.
struct HouseGround {
    std::vector<std::vector<int>> nearbyFaces;
    std::vector<HouseFace> levelTriangles;
};
HouseGround collectFacesNearBlockModels();

// Every live block model as a HOUSE_WALLS block and, unless its roof is
// flat (kind 3), a ROOF block.
void exportBlockModels3D();
void buildBlockModelWallFaces(int index, const HouseGround& ground, std::vector<HouseFace>& faces);
// The closed outline of wall k of block model `index` (from node k to node
// k + 1): the terrain profile under it, the wall's two top corners (at the
// wall-top height) and its first point again.
void blockModelWallRing(int index, const HouseGround& ground, int k, std::vector<Point3D>& out);
void buildRoofFaces(const BlockModelItem& model, std::vector<HouseFace>& faces);

// The points where the terrain under the plan segment A-B is crossed or
// holds A or B, each lifted by 0.002 x |AB|, from A towards B, without
// points closer than 1e-8.
void terrainProfileUnderSegment(int index, const HouseGround& ground, const Point3D& a, const Point3D& b,
                                std::vector<Point3D>& out);
void intersectSegmentWithTriangle(const Point3D& t0, const Point3D& t1, const Point3D& t2, const Point3D& a,
                                  const Point3D& b, std::vector<Point3D>& out);

// Sets the invisible bit of every edge of faces first..last that is not
// a segment of the outline (segments: point j to j + 1, j < segments).
void markOffOutlineEdgesInvisible(std::vector<HouseFace>& faces, std::size_t first, std::size_t last,
                                  const std::vector<Point3D>& outline, int segments);
// Sets the invisible bit of every edge of faces first..last whose two ends
// lie at height h.
void markEdgesAtHeightInvisible(std::vector<HouseFace>& faces, std::size_t first, std::size_t last, double h);

// The faces as a block named prefix_IDn (n the program run's house-block
// counter in upper-case hexadecimal) of 3DFACEs on layer 111 in the pen's
// colour, inserted in *MODEL_SPACE; the block's name.
std::string writeFaceBlock(const std::vector<HouseFace>& faces, const char* prefix, std::int32_t pen);

// Whether P lies in the plan triangle V0 V1 V2 (edges included); false for
// a triangle without area.
bool pointInTriangle2D(const Point3D& p, const Point3D& v0, const Point3D& v1, const Point3D& v2);
// (s, t) with v = s e1 + t e2 in plan; false (s = t = 0) when e1 and e2 are
// parallel.
bool solveInEdgeBasis(const Point3D& v, const Point3D& e1, const Point3D& e2, double& s, double& t);
