// The drawing export's frame: the kit and the drawing, the header and the
// active viewport, the line-type, layer and dimension-style tables, the
// progress display and the save.
#include "io/dwg_export.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/file_paths.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/text_records.h"
#include "database/window_selection.h"
#include "database/dimension_records.h"
#include "io/cad_colours.h"
#include "io/dwg_export_internal.h"
#include "io/dwg_import.h"
#include "io/dxf_site_model.h"
#include "io/transfer_units.h"
#include "plateaus/plateau_table.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "tools/input_wcontrol.h"

// Runs one drawing export from an empty kit drawing to the saved file. DwgExport starts the kit,
// writes the header from the document's extent and default dimension settings, hands over to the
// plan or the 3D exporter, then saves and frees the drawing. State passes through the global
// dwgExport: the line-type handles, layer map and block names filled here are what the entity
// writer looks up later, so they have to exist before the entities that name them. Steps report
// trouble by setting dwgExport.failed and carry on, and that flag decides the result.
DwgExportContext dwgExport;

namespace {

constexpr int kExtentPlan = 1;
constexpr int kExtentSiteFeatures = 2;
// Layers of the document table may number up to this many.
constexpr std::size_t kMaxLayerEntries = 1000000;
// Tolerance in drawing units: dimension lengths closer than this count as the same setting, and an
// extent side no longer than this counts as flat.
constexpr double kSameLength = 1e-8;
constexpr double kArrowSizeFactor = 1.75;
constexpr int kDocumentLayerPen = 1;

bool isPlanExport(int exportType) { return exportType == kFileTypeDxfPlan || exportType == kFileTypeDwgPlan; }
bool is3DExport(int exportType) { return exportType == kFileTypeDxf3D || exportType == kFileTypeDwg3D; }
bool isDwg(int exportType) { return exportType == kFileTypeDwgPlan || exportType == kFileTypeDwg3D; }

// Changes the first record named *ACTIVE and stops there. The table keeps its own read position,
// hence the rewind before the search. Without such a record nothing changes and no failure is
// noted.
void setActiveViewport(const cad::Vec3& centre, double height, double aspect) {
    cad::Table<cad::ViewportRecord>& table = cad::viewports(dwgExport.drawing);
    table.rewind();
    cad::ViewportRecord v;
    while (table.next(v)) {
        if (v.name != "*ACTIVE") continue;
        v.centre = centre;
        v.target = {};
        v.height = height;
        v.aspect = aspect;
        if (!table.replace(v)) dwgExport.failed = true;
        return;
    }
}

// The dimension settings of a record in drawing units and colours.
struct DimensionStyleValues {
    double arrowSize = 0.0, gap = 0.0, textHeight = 0.0;
    int lineColour = 0, textColour = 0;

    // Lengths go through the scalar toUnits, which leaves out the export origin. A marker size of
    // 0.002 m at 1 m per unit gives an arrow size of 0.002 * 1.75 = 0.0035.
    explicit DimensionStyleValues(const DimensionRecord& r)
        : arrowSize(toUnits(r.markerSize) * kArrowSizeFactor),
          gap(toUnits(r.witnessGap)),
          textHeight(toUnits(r.text.font.height)),
          lineColour(penToCadColor(r.lineColour)),
          textColour(penToCadColor(r.text.props.colour)) {}

    // The record has a single line colour, so both clrd and clre must equal it. Lengths are
    // compared with a tolerance because they may have passed through the kit's tables; colours
    // must match exactly.
    bool matches(double asz, double gp, double txt, int clrd, int clre, int clrt) const {
        return std::fabs(asz - arrowSize) < kSameLength && std::fabs(gp - gap) < kSameLength &&
               std::fabs(txt - textHeight) < kSameLength && clrd == lineColour && clre == lineColour &&
               clrt == textColour;
    }
};

// Needs dwgExport.origin and dwgExport.drawing to be set already. The dimension values stored here
// are also the reference that dimensionStyleFor compares each record with.
void setUpExportHeader(int exportType) {
    DimensionRecord defaults;
    initDimensionRecord(&defaults);
    initItemFromDefaults(Kind::Dimension, &defaults.header, false);
    cad::Drawing* d = dwgExport.drawing;

    Point3D lo{}, hi{};
    getItemsExtent(lo, hi, isPlanExport(exportType) ? kExtentPlan : kExtentSiteFeatures, 0, 0);
    // Sizes use the scalar toUnits, while the centre and corners use the point version that adds
    // the origin. With x from 100 to 140, an origin of 1000 and 1 m per unit, the width is 40 but
    // the centre lies at 1120.
    const double w = toUnits(std::fabs(lo.x - hi.x));
    const double h = toUnits(std::fabs(lo.y - hi.y));
    const cad::Vec3 centre = toUnits(Point3D{(lo.x + hi.x) / 2.0, (lo.y + hi.y) / 2.0, 0.0});
    double viewHeight = 0.0, aspect = 1.0;
    viewOfExtent(w, h, viewHeight, aspect);
    const cad::Vec3 low = toUnits(Point3D{lo.x, lo.y, 0.0}), high = toUnits(Point3D{hi.x, hi.y, 0.0});
    cad::setHeaderPoint(d, "$EXTMIN", low);
    cad::setHeaderPoint(d, "$EXTMAX", high);
    cad::setHeaderPoint(d, "$LIMMIN", low);
    cad::setHeaderPoint(d, "$LIMMAX", high);
    cad::setHeaderPoint(d, "$VIEWCTR", centre);
    cad::setHeaderNumber(d, "$VIEWSIZE", viewHeight);
    setActiveViewport(centre, viewHeight, aspect);
    // The unit the numbers are written in, so that a reader takes them as meant.
    cad::setHeaderInteger(d, "$INSUNITS", drawingUnitOfMetresPerUnit(metresPerUnit));

    // Copies the numbers out of the defaults record, so its buffers can be released at the end of
    // this function.
    const DimensionStyleValues v(defaults);
    cad::setHeaderNumber(d, "$DIMASZ", v.arrowSize);
    cad::setHeaderNumber(d, "$DIMGAP", v.gap);
    cad::setHeaderNumber(d, "$DIMTXT", v.textHeight);
    cad::setHeaderInteger(d, "$DIMCLRD", v.lineColour);
    cad::setHeaderInteger(d, "$DIMCLRE", v.lineColour);
    cad::setHeaderInteger(d, "$DIMCLRT", v.textColour);
    releaseItemBuffers(&defaults.header);
}

void saveExportDrawing(const char* path) {
    if (!cad::saveDrawing(dwgExport.drawing, path)) dwgExport.failed = true;
}

// Gives 0 when the header has no such variable; a fractional value is cut off towards zero.
int headerInteger(const char* name) {
    double v = 0.0;
    return cad::headerNumber(dwgExport.drawing, name, v) ? static_cast<int>(v) : 0;
}
double headerReal(const char* name) {
    double v = 0.0;
    return cad::headerNumber(dwgExport.drawing, name, v) ? v : 0.0;
}

}  // namespace

// A real area keeps its own shape: 30 by 20 gives height 20 and aspect 1.5. If either side is flat
// the ratio would be useless or a division by zero, so the view becomes a square of the longer
// side, at least 1 unit: 30 by 0 gives height 30, and an empty extent gives height 1.
void viewOfExtent(double w, double h, double& height, double& aspect) {
    if (w > kSameLength && h > kSameLength) {
        height = h;
        aspect = w / h;
        return;
    }
    height = std::fmax(std::fmax(w, h), 1.0);
    aspect = 1.0;
}

bool dwgExportCancelled() { return dwgExport.cancelled; }
// Set only when no other step has failed, so a failed export that also drew nothing reports false
// here.
bool dwgExportFoundNothing() { return dwgExport.empty; }

// For lengths and heights, which must not move with the origin. With 0.001 metres per unit, 2.5 m
// becomes 2500.
double toUnits(double metres) { return metres / metresPerUnit; }
// For positions: the origin is added in metres before the division, and to x and y only, so
// heights stay as they are.
cad::Vec3 toUnits(const Point3D& p) {
    return {toUnits(p.x + dwgExport.origin.x), toUnits(p.y + dwgExport.origin.y), toUnits(p.z)};
}

bool DwgExport(const char* path, int exportType) {
    dwgExport.blockCounter = 0;
    dwgExport.failed = false;
    dwgExport.cancelled = false;
    // Has to come before the header is set up, because the extent corners and the view centre
    // already go through the point version of toUnits.
    dwgExport.origin = exportOrigin();
    dwgExport.empty = false;
    if (inputControl) inputControl->beginProgress();
    // A kit that does not start skips the whole body but still reaches endProgress below, so the
    // progress display is closed again.
    if (!startDwgKit()) {
        dwgExport.failed = true;
    } else {
        if (isDwg(exportType))
            cad::chooseDwg();
        else
            cad::chooseDxf();
        dwgExport.drawing = cad::newDrawing();
        if (!dwgExport.drawing) {
            dwgExport.failed = true;
        } else {
            setUpExportHeader(exportType);
            const int layers = currentDocument ? currentDocument->layers.count : -1;
            // Only the memory reserved in advance is capped; push_back can still grow the map past
            // it.
            if (layers >= 0) dwgExport.layerMap.reserve(std::min<std::size_t>(layers, kMaxLayerEntries));
            if (isPlanExport(exportType)) {
                exportPlanDrawing();
            } else if (is3DExport(exportType)) {
                const ModelExportResult model = export3DModel();
                dwgExport.cancelled = model == ModelExportResult::Cancelled;
                // A cancelled model counts as failed too, so DwgExport returns false for it and
                // dwgExportCancelled tells the two cases apart.
                if (model != ModelExportResult::Written) dwgExport.failed = true;
            }
            dwgExport.layerMap.clear();
            dwgExport.layerMap.shrink_to_fit();
            // A drawing with no entity is no export: it is not written
            // as if it had succeeded.
            if (!dwgExport.failed && dwgExport.model.count() == 0) dwgExport.failed = dwgExport.empty = true;
            // A cancelled or empty export leaves no file.
            if (!dwgExport.cancelled && !dwgExport.empty) saveExportDrawing(path);
            // The drawing goes before the kit is shut down, and the pointer is cleared so that the
            // global does not keep a freed drawing.
            cad::freeDrawing(dwgExport.drawing);
            dwgExport.drawing = nullptr;
        }
        cad::shutdownKit();
    }
    checkCancel(dwgExport.progressTotal, dwgExport.progressTotal);
    if (inputControl) inputControl->endProgress();
    return !dwgExport.failed;
}

// ---- tables -------------------------------------------------------------------------------

void beginDrawingEntities() {
    cad::KitHandle modelSpace = 0;
    if (!cad::blockHeaders(dwgExport.drawing).findByName("*MODEL_SPACE", modelSpace) ||
        !cad::entityList(dwgExport.drawing, modelSpace, dwgExport.model))
        dwgExport.failed = true;
    // Line types come before layers, because every layer record asks lineTypeHandleFor for the
    // handle of style 0.
    exportLineTypes();
    exportLayers();
    dwgExport.blockNames = SymbolNameTable{};
    dwgExport.blockNames.maximumLength = kCadNameLength;
    dwgExport.documentBlocks.clear();
    std::string ignored;
    // Reserves the layout names, so that a document block with one of them is given a different
    // name.
    for (const char* layout : {"$MODEL_SPACE", "$PAPER_SPACE"})
        makeUniqueSymbolName(dwgExport.blockNames, ignored, layout);
}

void exportLineTypes() {
    LineStyleTable* styles = currentLineStyleTable();
    const int count = styles ? styles->count : 0;
    // Entry 0 is CONTINUOUS, and the table has at least that entry even without any styles. A
    // style that cannot be read keeps CONTINUOUS at its index, so the indexes still match the
    // document's line style numbers.
    dwgExport.lineTypeNames.assign(static_cast<std::size_t>(std::max(count, 1)), "CONTINUOUS");
    // The drawing's own line types keep their names.
    SymbolNameTable names;
    names.maximumLength = kCadNameLength;
    std::string builtInName;
    for (const char* builtIn : {"CONTINUOUS", "BYLAYER", "BYBLOCK"})
        makeUniqueSymbolName(names, builtInName, builtIn);
    for (int i = 1; i < count; ++i) {
        const LineStyleRecord* style = lineStylePtr(i);
        if (!style) continue;
        cad::LineTypeRecord lt;
        makeUniqueSymbolName(names, lt.name, style->name);
        for (int j = 0; j < style->dashCount; ++j) {
            const double length = std::fabs(toUnits(lineStyleDash(style, j)));
            // Even positions are dashes and odd ones gaps, which the drawing marks by a negative
            // length: 0.5 and 0.25 at 1 m per unit become 0.5 and -0.25.
            lt.dashes.push_back(j % 2 == 0 ? length : -length);
        }
        dwgExport.lineTypeNames[static_cast<std::size_t>(i)] = lt.name;
        if (cad::lineTypes(dwgExport.drawing).add(dwgExport.drawing, lt) == 0) dwgExport.failed = true;
    }
    // Every entity names its line type: the handles are looked up once.
    const cad::Table<cad::LineTypeRecord>& table = cad::lineTypes(dwgExport.drawing);
    // Handles start at 0, the value lineTypeHandleFor treats as a failure when an entity asks for
    // it.
    dwgExport.lineTypeHandles.assign(dwgExport.lineTypeNames.size(), 0);
    for (std::size_t i = 0; i < dwgExport.lineTypeNames.size(); ++i)
        table.findByName(dwgExport.lineTypeNames[i], dwgExport.lineTypeHandles[i]);
    dwgExport.byBlockLineType = 0;
    table.findByName("BYBLOCK", dwgExport.byBlockLineType);
}

void exportLayers() {
    SymbolNameTable names;
    names.maximumLength = kCadNameLength;
    std::string zero;
    makeUniqueSymbolName(names, zero, "0");  // the drawing's own layer
    const int count = currentDocument ? currentDocument->layers.count : 0;
    // All layers share the colour of one pen. The absolute value leaves the sign free to carry
    // visibility: with pen 1 giving colour 18, a visible layer gets 18 and a hidden one -18.
    const int colour = std::abs(penToCadColor(kDocumentLayerPen));
    cad::Table<cad::LayerRecord>& table = cad::layers(dwgExport.drawing);
    bool zeroUsed = false;
    for (int i = 0; i < count; ++i) {
        LayerRecord layer;
        // A layer that cannot be read gets no map entry, so layerHandleFor returns 0 for its
        // items.
        if (!getLayerAt(&layer, i)) continue;
        cad::LayerRecord record;
        record.colour = layer.visible ? colour : -colour;
        record.flags = layer.locked ? cad::kLayerLocked : 0;
        record.lineType = lineTypeHandleFor(0);
        cad::KitHandle handle = 0;
        // A document layer named "0" (one read from a drawing) is the
        // drawing's own layer 0, not a new one beside it.
        if (!zeroUsed && std::strcmp(layer.name, "0") == 0 && table.findByName("0", handle)) {
            // Only the first layer named "0" may take over the built-in one; a second goes through
            // makeUniqueSymbolName like any other name.
            zeroUsed = true;
            record.name = zero;
            record.handle = handle;
            if (!table.replace(record)) dwgExport.failed = true;
        } else {
            makeUniqueSymbolName(names, record.name, layer.name);
            handle = table.add(dwgExport.drawing, record);
            if (handle == 0) dwgExport.failed = true;
        }
        dwgExport.layerMap.push_back({layer.id, handle});
    }
}

// Returns 0 when the header's settings already fit, so that no style is needed; otherwise a style
// with equal values is reused before a new one is added. A failed add also returns 0, but sets
// dwgExport.failed.
cad::KitHandle dimensionStyleFor(const DimensionRecord& record) {
    const DimensionStyleValues want(record);
    if (want.matches(headerReal("$DIMASZ"), headerReal("$DIMGAP"), headerReal("$DIMTXT"),
                     headerInteger("$DIMCLRD"), headerInteger("$DIMCLRE"), headerInteger("$DIMCLRT")))
        return 0;
    cad::Table<cad::DimStyleRecord>& table = cad::dimStyles(dwgExport.drawing);
    table.rewind();
    cad::DimStyleRecord s;
    while (table.next(s))
        if (want.matches(s.dimasz, s.dimgap, s.dimtxt, s.dimclrd, s.dimclre, s.dimclrt)) return s.handle;

    cad::DimStyleRecord fresh;
    fresh.name = "DIMSTYLE";
    cad::KitHandle existing = 0;
    // Tries DIMSTYLE first, then DIMSTYLE0, DIMSTYLE1 and so on until the table has no style of
    // that name.
    for (long counter = 0; table.findByName(fresh.name, existing); ++counter) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%ld", "DIMSTYLE", counter);
        fresh.name = name;
    }
    fresh.dimasz = want.arrowSize;
    fresh.dimgap = want.gap;
    fresh.dimtxt = want.textHeight;
    fresh.dimclrd = fresh.dimclre = want.lineColour;
    fresh.dimclrt = want.textColour;
    const cad::KitHandle handle = table.add(dwgExport.drawing, fresh);
    if (handle == 0) dwgExport.failed = true;
    return handle;
}

// ---- progress -----------------------------------------------------------------------------

void initExportProgress() {
    const DocumentRecord* d = currentDocument;
    std::int64_t total = 0;
    if (d) {
        // Widening the first count makes the whole sum 64-bit, so large counts cannot overflow
        // before the total is limited to INT32_MAX below.
        total = std::int64_t{d->points.count} + d->lines.count + d->circles.count + d->texts.count +
                d->vertexLists.count + d->hatches.count + d->sectionDrawings.count + d->dimensions.count +
                d->blocks.count + d->roads.count + d->paths.count + d->blockModels.count + d->contours.count +
                d->boundaries.count + d->lanes.count + d->crossings.count;
        total += std::max(plateauRecordCount(), 0);
    }
    dwgExport.progressTotal = static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
    // One step is 2 percent of the total, but never less than one item: 200 items give a step of
    // 4, 50 or fewer give 1.
    dwgExport.progressStep = dwgExport.progressTotal > 50 ? 0.02 * dwgExport.progressTotal : 1.0;
    dwgExport.progressDone = 0;
}

void stepExportProgress() {
    const double d = dwgExport.progressDone;
    // Calls checkCancel only when the count enters a new step. With a step of 4, going from 3 to 4
    // changes the quotient from 0 to 1 and reports, while 5 stays at 1 and does not.
    if (std::trunc((d - 1.0) / dwgExport.progressStep) != std::trunc(d / dwgExport.progressStep))
        checkCancel(dwgExport.progressTotal, dwgExport.progressDone + 1);  // an export is not cancelled
    ++dwgExport.progressDone;
}
