// The 3D export: the site model's faces as polyface meshes by kind and
// group, its lines, and the progress of the export.
#include "io/dxf_site_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "database/document_record.h"
#include "database/record_access.h"
#include "database/site_boundary.h"
#include "docfile/library_part.h"
#include "io/export_dispatcher.h"
#include "io/polyface_mesh.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "platform/log_stream.h"
#include "terrain/region_grids.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kExportMode = 2;
constexpr int kBalanceCancelled = 2;
constexpr std::int32_t kFeatureLayer = 112;
constexpr int kPolyfaceMesh = 64;
// The bits 128 and 64 together mark a vertex that carries a position. Face records have 128
// without 64, which is how a reader of the drawing tells the two apart, as both are written as
// vertex entities.
constexpr int kPolyfaceVertex = 192;
constexpr int kPolyfaceFaceRecord = 128;

// Adds up over all meshes of one export; export3DModel sets it back to zero at the start.
int skippedFaces = 0;
int meshRecordLimit = kMaxMeshRecords;

// ---- progress

// The model builder's counters, the rest spread over the export's steps.
void initModelProgress(int steps) {
    std::int32_t total = 0, done = 0;
    getLibraryPartProgress(total, done);
    dwgExport.progressTotal = total;
    dwgExport.progressDone = done;
    // Rounded down so that the steps do not run past the total. With 1000 in total, 400 done and 7
    // steps, each step is 85 and the last one ends at 995.
    dwgExport.progressStep = std::trunc(static_cast<double>(total - done) / steps);
}

void stepModelProgress() {
    dwgExport.progressDone += static_cast<std::int32_t>(dwgExport.progressStep);
    checkCancel(dwgExport.progressTotal, dwgExport.progressDone);  // the writing itself is not cancelled
}

// ---- meshes

void writeMesh(const PolyfaceMesh& mesh, cad::EntityList& list, const PropertyBlock& p) {
    // The order is fixed by the polyline format: the head with both counts, then all vertices,
    // then the face records that refer to them by number, then the end of the sequence.
    cad::EntityData head;
    head.flag[0] = kPolyfaceMesh;
    head.flag[1] = static_cast<int>(mesh.vertices().size());
    head.flag[2] = static_cast<int>(mesh.faces().size());
    writePreparedEntity(head, list, ExportEntityCode::MeshPolyline, p);
    for (const Point3D& v : mesh.vertices()) {
        cad::EntityData vertex;
        vertex.flag[0] = kPolyfaceVertex;
        vertex.point[0] = toUnits(v);
        writePreparedEntity(vertex, list, ExportEntityCode::MeshVertex, p);
    }
    for (const MeshFace& f : mesh.faces()) {
        cad::EntityData record;
        record.flag[0] = kPolyfaceFaceRecord;
        for (int k = 0; k < 3; ++k) record.flag[1 + k] = f.slots[k];
        // A fourth index of 0 marks a triangle, so slot 3 is used only when the face really has
        // four edges.
        record.flag[4] = f.edgeCount == 4 ? f.slots[3] : 0;
        writePreparedEntity(record, list, ExportEntityCode::MeshVertex, p);
    }
    writePreparedEntity(cad::EntityData{}, list, ExportEntityCode::SeqEnd, p);
}

// The corners of the face in walk order; a reversed face is walked
// backwards with each reference's sense flipped. False when a reference
// names no edge.
bool faceCorners(Handle face, std::vector<FaceCorner>& corners) {
    corners.clear();
    const Handle refHandle = get3DFaceEdgeRefs(face);
    if (!refHandle) return false;
    // The stated edge count is limited to what the handle holds, so the loop does not read beyond
    // its end.
    const int n = std::min(get3DFaceEdgeCount(face),
                           getHandleSize(refHandle) / static_cast<int>(sizeof(std::int32_t)));
    const std::int32_t* refs = handleData<std::int32_t>(refHandle);
    const bool reversed = is3DFaceReversed(face) != 0;
    for (int i = 0; i < n; ++i) {
        // The sign of a reference gives the direction in which its edge is walked. References 5,
        // -7, 9 of a reversed face are read as -9, 7, -5.
        const std::int32_t r = reversed ? -refs[n - 1 - i] : refs[i];
        const Site3DHandle edge = get3DEdgeOfRef(std::abs(r));
        if (edge == 0) return false;
        // Each edge supplies the vertex where its walk begins, so n edges give n corners and none
        // is repeated. The hidden flag stored with a corner belongs to the edge that leaves it.
        const Site3DHandle vertex = r > 0 ? get3DEdgeStart(edge) : get3DEdgeEnd(edge);
        corners.push_back({get3DVertexPoint(vertex), is3DEdgeHidden(edge) != 0});
    }
    return true;
}

bool faceSelected(Handle face, int kind, int group) {
    return get3DFaceKind(face) == kind && (group == -1 || get3DFaceGroup(face) == group);
}

// One numbered block per live item of the table, each with its own pen and
// the faces of its group; one progress step per record.
void writeFeatureBlocks(ItemKind itemKind, int count, const char* prefix, FaceKind faceKind, PropertyBlock p) {
    // Set back for each kind of feature, so every prefix has its own numbering. The properties
    // come in by value, and the pen set per item does not reach the caller.
    dwgExport.blockCounter = 0;
    for (int i = 0; i < count; ++i) {
        const ItemHeader* h = itemRecordPtr(itemKind, i);
        if (h && h->state > 0) {
            PropertyBlock own;
            p.colour = getItemProperties(own, itemKind, i)->colour;
            cad::KitHandle block = 0;
            cad::EntityList list;
            if (beginExportBlock(block, list, prefix, p, true, false))
                writeFaceMesh(list, static_cast<int>(faceKind), i, p);
            finishExportBlock(block, dwgExport.model, p);
        }
        // Stands outside the check for live items because the steps were planned from the full
        // table counts; skipping dead records would leave the progress short.
        stepModelProgress();
    }
}

void writeModelBlock(const char* name, FaceKind kind, const PropertyBlock& p) {
    cad::KitHandle block = 0;
    cad::EntityList list;
    if (beginExportBlock(block, list, name, p, false, false)) {
        // Group -1 puts all faces of the kind into one block, unlike the blocks per item above.
        writeFaceMesh(list, static_cast<int>(kind), -1, p);
        if (kind == FaceKind::Surface) write3DModelLines(list, p);
    }
    finishExportBlock(block, dwgExport.model, p);
}

// Builds the model for the export; Written when it holds the whole site.
ModelExportResult buildExportModel() {
    // The model has to be opened before the earth balance fills it, and whether it ran full can
    // only be judged afterwards.
    if (!open3DModel(kExportMode)) {
        noteExportFailureShown();
        return ModelExportResult::Failed;
    }
    // A cancelled build leaves part of the site: nothing of it is saved.
    if (computeEarthBalance(kExportMode, nullptr) == kBalanceCancelled) return ModelExportResult::Cancelled;
    if (site3DModelFull()) {
        noteExportFailureShown();
        return ModelExportResult::Failed;
    }
    return ModelExportResult::Written;
}

}  // namespace

int skippedModelFaceCount() { return skippedFaces; }

// The lower bound of 4 leaves room for the corners of one quadrilateral. The limit stays in force
// for later exports until it is set again.
void setMeshRecordLimit(int limit) { meshRecordLimit = std::clamp(limit, 4, kMaxMeshRecords); }

int writeFaceMesh(cad::EntityList& list, int faceKind, int group, const PropertyBlock& properties) {
    PolyfaceMesh mesh(meshRecordLimit);
    std::vector<FaceCorner> corners;
    int skipped = 0;
    bool written = false;
    const int count = get3DFaceCount();
    for (int i = 0; i < count; ++i) {
        const Handle face = get3DFace(i);
        if (!face || !faceSelected(face, faceKind, group)) continue;
        if (!faceCorners(face, corners)) {
            ++skipped;
            continue;
        }
        const int n = static_cast<int>(corners.size());
        MeshFaceResult added = mesh.addFace(corners.data(), n);
        // A full mesh is written and emptied, and the same face is then tried again in the empty
        // one, so the split loses no face. If it does not fit there either, it is too large for
        // any mesh and is counted as left out.
        if (added == MeshFaceResult::Full && !mesh.empty()) {
            writeMesh(mesh, list, properties);
            written = true;
            mesh.clear();
            added = mesh.addFace(corners.data(), n);
        }
        // Degenerate, or more corners than one mesh can number.
        if (added != MeshFaceResult::Added) ++skipped;
    }
    // When no face was selected an empty mesh is still written, so the block has content. Nothing
    // more is written if the faces went out in earlier meshes and the current one is empty.
    if (!mesh.empty() || !written) writeMesh(mesh, list, properties);
    skippedFaces += skipped;
    if (skipped > 0) traceMessage("writeFaceMesh: faces of kind ", faceKind, " left out: ", skipped);
    return skipped;
}

void write3DModelLines(cad::EntityList& list, const PropertyBlock& properties) {
    LineItem line;
    line.props.layerId = properties.layerId;
    line.props.colour = properties.colour;
    line.props.lineStyle = 0;
    const int count = get3DLineCount();
    // Lines are numbered from 1 to count, whereas faces are numbered from 0.
    for (int i = 1; i <= count; ++i) {
        const Site3DHandle edge = get3DLineEdge(i);
        line.start = get3DVertexPoint(get3DEdgeStart(edge));
        line.end = get3DVertexPoint(get3DEdgeEnd(edge));
        writeLineRecord(line, list, &line.props);
    }
}

ModelExportResult export3DModel() {
    skippedFaces = 0;
    beginDrawingEntities();
    ModelExportResult result = buildExportModel();
    DocumentRecord* doc = currentDocument;
    // Only a cancelled build skips the writing. After Failed the blocks are still written from the
    // faces the model holds, and the caller learns of the failure from the result.
    if (result != ModelExportResult::Cancelled && doc) {
        // One step for each record of the four tables, plus one for the two site walls together
        // and one for the surface. The house blocks take no step.
        initModelProgress(doc->plateaus.count + doc->paths.count + doc->housePlots.count + doc->roads.count +
                          2);
        PropertyBlock p = emptyPropertyBlock();
        p.layerId = kFeatureLayer;
        PropertyBlock boundary;
        // Both site walls take the colour of the site boundary item; the surface gets its own
        // value below.
        p.colour = getItemProperties(boundary, Kind::SiteBoundary, getBoundaryItemIndex())->colour;
        writeModelBlock("WALL_1", FaceKind::FirstWall, p);
        writeModelBlock("WALL_2", FaceKind::SecondWall, p);
        stepModelProgress();
        p.colour = getSiteModelMode();
        writeModelBlock("SURFACE", FaceKind::Surface, p);
        stepModelProgress();
        writeFeatureBlocks(Kind::Plateau, doc->plateaus.count, "PLATEAU", FaceKind::Plateau, p);
        writeFeatureBlocks(Kind::HousePlot, doc->housePlots.count, "HOLE", FaceKind::Hole, p);
        writeFeatureBlocks(Kind::Road, doc->roads.count, "ROAD", FaceKind::Road, p);
        writeFeatureBlocks(Kind::Path, doc->paths.count, "PATH", FaceKind::Path, p);
        exportBlockModels3D();
    }
    // Reached on every path, also after a cancelled or failed build. It must come after the house
    // blocks, which read the surface faces from the open model.
    close3DModel(kExportMode);
    return result;
}
