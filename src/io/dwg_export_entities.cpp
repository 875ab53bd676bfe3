// The entity writer of the drawing export: entity headers from property
// blocks, the data of each entity code, and the block-per-item scheme.
#include <cstdio>

#include "records/feature_records.h"
#include "database/line_styles.h"
#include "database/text_records.h"
#include "platform/value_records.h"
#include "io/cad_colours.h"
#include "io/dwg_export.h"
#include "io/dwg_export_internal.h"

namespace {

// Turns document items and prepared data into entities of the kit's drawing. writeExportEntity
// fills the geometry from an item and writePreparedEntity takes data that is already complete;
// both end in addEntity, which translates pen, line style and layer into the drawing's terms.
// Between beginExportBlock and finishExportBlock, blockPen and blockLineStyle hold the block's own
// properties, and members that share them are written as "by block". The writers return 1 for
// success and 0 for failure, and a failure also sets dwgExport.failed.
constexpr int kPolylineContinuousPattern = 128;
constexpr int kPolyline3D = 8;
constexpr int kVertex3D = 32;
constexpr int kBlockReferenced = 64;

// Several export codes share one kit type: the mesh variants and both insert codes differ only in
// how their data is prepared. A value outside the list gives Unknown.
int entityTypeOf(ExportEntityCode code) {
    switch (code) {
    case ExportEntityCode::Point:
        return cad::EntityType::Point;
    case ExportEntityCode::Line:
        return cad::EntityType::Line;
    case ExportEntityCode::Circle:
        return cad::EntityType::Circle;
    case ExportEntityCode::Arc:
        return cad::EntityType::Arc;
    case ExportEntityCode::Text:
        return cad::EntityType::Text;
    case ExportEntityCode::Polyline:
    case ExportEntityCode::MeshPolyline:
        return cad::EntityType::Polyline;
    case ExportEntityCode::BlockInsert:
    case ExportEntityCode::Insert:
        return cad::EntityType::Insert;
    case ExportEntityCode::Dimension:
        return cad::EntityType::Dimension;
    case ExportEntityCode::Vertex:
    case ExportEntityCode::MeshVertex:
        return cad::EntityType::Vertex;
    case ExportEntityCode::SeqEnd:
        return cad::EntityType::SeqEnd;
    case ExportEntityCode::EndBlock:
        return cad::EntityType::EndBlock;
    case ExportEntityCode::Face3D:
        return cad::EntityType::Face3D;
    }
    return cad::EntityType::Unknown;
}

int addEntity(cad::EntityList& list, ExportEntityCode code, const PropertyBlock& p,
              const cad::EntityData& data) {
    cad::EntityHeader header;
    header.type = entityTypeOf(code);
    // A member with the block's own pen takes its colour from the insert. In a block of pen 3, a
    // member of pen 3 is written by block, while one of pen 5 gets its own CAD colour.
    header.colour = p.colour == dwgExport.blockPen ? cad::kColourByBlock : entityColourOfPen(p.colour);
    header.lineType = lineTypeHandleFor(p.lineStyle);
    header.layer = layerHandleFor(p.layerId);
    if (list.add(header, data) != 0) return 1;
    dwgExport.failed = true;
    return 0;
}

}  // namespace

// A pen outside 1 to 99 has no CAD colour (penToCadColor gives -1), so the entity takes the colour
// of its layer.
int entityColourOfPen(std::int32_t pen) {
    const int colour = penToCadColor(pen);
    return colour > 0 ? colour : cad::kColourByLayer;
}

cad::KitHandle lineTypeHandleFor(std::int32_t lineStyle) {
    const int count = static_cast<int>(dwgExport.lineTypeHandles.size());
    // An unknown style falls back to 0 before the comparison with the block's style, so it is
    // treated just like style 0. With 4 handles, style 9 becomes 0.
    if (lineStyle < 0 || lineStyle >= count) lineStyle = 0;
    const cad::KitHandle handle = lineStyle == dwgExport.blockLineStyle ? dwgExport.byBlockLineType
                                  : count > 0 ? dwgExport.lineTypeHandles[static_cast<std::size_t>(lineStyle)]
                                              : 0;
    // A line type without a handle fails the export, but the entity is still written with handle
    // 0.
    if (handle == 0) dwgExport.failed = true;
    return handle;
}

// Returns 0 for a layer that is not in the map. Unlike a missing line type, this does not mark the
// export as failed.
cad::KitHandle layerHandleFor(std::int32_t layerId) {
    for (const LayerHandleEntry& e : dwgExport.layerMap)
        if (e.layerId == layerId) return e.handle;
    return 0;
}

// The code decides which item type the record is cast to, so the two must agree. Only the polyline
// case uses elevation here; the other cases ignore it.
int writeExportEntity(const ItemHeader* record, cad::EntityList& list, ExportEntityCode code,
                      const PropertyBlock* properties, double elevation) {
    const PropertyBlock* own = getItemPropPtr(record);
    // Properties passed by the caller win over the item's own; an item that has neither gets an
    // empty block.
    const PropertyBlock p = properties ? *properties : own ? *own : emptyPropertyBlock();
    cad::EntityData data;
    switch (code) {
    case ExportEntityCode::Point:
        data.point[0] = toUnits(reinterpret_cast<const PointItem*>(record)->position);
        break;
    case ExportEntityCode::Line: {
        const auto* line = reinterpret_cast<const LineItem*>(record);
        data.point[0] = toUnits(line->start);
        data.point[1] = toUnits(line->end);
        break;
    }
    case ExportEntityCode::Circle:
    case ExportEntityCode::Arc: {
        const auto* arc = reinterpret_cast<const CircleItem*>(record);
        data.point[0] = toUnits(arc->centre);
        data.real[0] = toUnits(arc->radius);
        if (code == ExportEntityCode::Arc) {
            // Items keep their angles in degrees and the kit takes radians: 90 becomes about
            // 1.5708.
            data.angle[0] = arc->startAngle * kDegToRad;
            data.angle[1] = arc->endAngle * kDegToRad;
        }
        break;
    }
    case ExportEntityCode::Polyline: {
        const bool threeD = elevation != noElevation;
        // A polyline with an elevation gets 128 + 8 = 136, one without gets 128 alone.
        data.flag[0] = kPolylineContinuousPattern | (threeD ? kPolyline3D : 0);
        data.point[0].z = threeD ? toUnits(elevation) : 0.0;
        break;
    }
    case ExportEntityCode::BlockInsert:
        fillBlockInsert(data, *reinterpret_cast<const BlockReferenceItem*>(record));
        break;
    default:
        return writePreparedEntity(data, list, code, p);
    }
    return addEntity(list, code, p, data);
}

int writePreparedEntity(const cad::EntityData& data, cad::EntityList& list, ExportEntityCode code,
                        const PropertyBlock& properties) {
    if (code == ExportEntityCode::EndBlock) {
        // The kit closes every block with its ENDBLK; what ends here is the
        // block's hold on the members' colour and line type.
        dwgExport.blockPen = -1;
        dwgExport.blockLineStyle = -1;
        return 1;
    }
    return addEntity(list, code, properties, data);
}

// The height comes from elevation, never from point.z. Pass the same elevation as for the polyline
// itself, so that the vertex and polyline flags agree on whether it is 3D.
int writeVertexEntity(const Point3D& point, cad::EntityList& list, const PropertyBlock& properties,
                      double elevation) {
    cad::EntityData data;
    data.point[0] = toUnits(Point3D{point.x, point.y, 0.0});
    if (elevation != noElevation) {
        data.flag[0] = kVertex3D;
        data.point[0].z = toUnits(elevation);
    }
    return addEntity(list, ExportEntityCode::Vertex, properties, data);
}

bool beginExportBlock(cad::KitHandle& handle, cad::EntityList& list, const std::string& prefix,
                      const PropertyBlock& properties, bool numbered, bool anonymous) {
    std::string name = prefix;
    // A prefix "A" with the counter at 7 gives "A_7", and the next numbered block gets 8 whatever
    // its prefix. DwgExport sets the counter back to 0.
    if (numbered) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "_%ld", static_cast<long>(dwgExport.blockCounter));
        name += suffix;
        ++dwgExport.blockCounter;
    }
    cad::BlockHeader header;
    // Anonymous names are the export's own and unique by their number; every
    // other name is made one the block table allows and has not seen.
    if (anonymous)
        header.name = name;
    else
        makeUniqueSymbolName(dwgExport.blockNames, header.name, name.c_str());
    header.flags = kBlockReferenced | (anonymous ? cad::kBlockAnonymous : 0);
    handle = cad::blockHeaders(dwgExport.drawing).add(dwgExport.drawing, header);
    // From here on, members with these properties are written by block, until an EndBlock code
    // clears the hold.
    dwgExport.blockPen = properties.colour;
    dwgExport.blockLineStyle = properties.lineStyle;
    if (handle != 0 && cad::entityList(dwgExport.drawing, handle, list)) return true;
    dwgExport.failed = true;
    // Leaves the caller an empty list instead of one that may still belong to an earlier block.
    list = cad::EntityList{};
    return false;
}

void initBlockInsert(cad::EntityData& data, cad::KitHandle block) {
    data = cad::EntityData{};
    data.real[1] = data.real[2] = data.real[3] = 1.0;
    data.flag[0] = data.flag[1] = 1;
    data.block = block;
}

void finishExportBlock(cad::KitHandle block, cad::EntityList& into, const PropertyBlock& properties) {
    // Must come before the insert, which carries the same properties as the block. While the hold
    // lasted, the insert itself would be written by block and the real colour and line type would
    // be lost.
    writePreparedEntity(cad::EntityData{}, into, ExportEntityCode::EndBlock, properties);
    cad::EntityData insert;
    // The insert is given no position, since toUnits has already placed the members at their full
    // drawing coordinates.
    initBlockInsert(insert, block);
    writePreparedEntity(insert, into, ExportEntityCode::Insert, properties);
}

// True means only that a block was open: kinds not handled below are skipped and also return true,
// and a failed write shows only in dwgExport.failed. Passing no properties makes each item use its
// own.
bool exportItemToDrawing(const ItemHeader* item, ItemKind kind) {
    if (!dwgExport.exportBlock || !item) return false;
    switch (kind) {
    case Kind::Text:
        writeTextEntities(*reinterpret_cast<const DBText*>(item), *dwgExport.exportBlock);
        break;
    case Kind::Line:
        writeExportEntity(item, *dwgExport.exportBlock, ExportEntityCode::Line, nullptr, noElevation);
        break;
    case Kind::Circle:
        writeExportEntity(item, *dwgExport.exportBlock, ExportEntityCode::Circle, nullptr, noElevation);
        break;
    case Kind::Arc:
        writeExportEntity(item, *dwgExport.exportBlock, ExportEntityCode::Arc, nullptr, noElevation);
        break;
    default:
        break;
    }
    return true;
}
