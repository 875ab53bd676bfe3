/*
 * Rebuilds section drawings after a change and carries the user's own fills over to the new
 * terrain lines. calculateSection is the centre: it copies the line and the old drawing, deletes
 * the drawing with its labels and fills, computes the profile anew, inserts it and lets the
 * returned seed points grow into generated fills. User fills are set aside before the deletion and
 * put back last, each with an outline traced again in a graph of the new drawing. Line, drawing
 * and fills find each other by link id, since a rebuilt drawing may get another index. The
 * remaining entry points choose which sections to rebuild and handle prompt, erasing and
 * highlighting.
 */
#include "contours/section_recalculation.h"

#include <algorithm>
#include <cmath>

#include "contours/section_computation.h"
#include "contours/section_flags.h"
#include "database/area_labels.h"
#include "database/document_record.h"
#include "database/hatch_helpers.h"
#include "database/item_index.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/record_access.h"
#include "database/record_copies.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "platform/memory.h"
#include "database/engine_services.h"
#include "database/engine_services.h"

namespace {

constexpr double kRedrawMargin = 0.05;
// Start value of the search for the rightmost line in sectionRestorePoint; if it is still there at
// the end, no line was found.
constexpr double kNoRestoreX = -1e101;

// Live (state above 0) header of record i of the kind, or null; count gets
// the table's count.
ItemHeader* liveRecord(ItemKind kind, int i, int& count) {
    ItemHeader* h = kindRecordHeader(kind, i, count);
    return h && h->state > 0 ? h : nullptr;
}

int tableCount(ItemKind kind) {
    int count = 0;
    kindRecordHeader(kind, 0, count);
    return count;
}

const LineItem* liveSectionLine(int index) {
    int count = 0;
    const ItemHeader* h = liveRecord(Kind::Line, index, count);
    if (!h) return nullptr;
    const auto* line = reinterpret_cast<const LineItem*>(h);
    return (line->props.flags & sectionLineFlag) ? line : nullptr;
}

bool hasSectionItems() {
    const int n = tableCount(Kind::SectionDrawing);
    for (int i = 0; i < n; ++i) {
        int count = 0;
        if (liveRecord(Kind::SectionDrawing, i, count)) return true;
    }
    return false;
}

// The prompt line shows "Calculating section..." for the life of the guard.
class CalculatingPrompt {
public:
    CalculatingPrompt() {
        inputBarPushPrompt();
        PromptOut(kCalculatingSectionText, 0, 0);
    }
    ~CalculatingPrompt() { inputBarPopPrompt(); }
    CalculatingPrompt(const CalculatingPrompt&) = delete;
    CalculatingPrompt& operator=(const CalculatingPrompt&) = delete;
};

// Items are not drawn as they are inserted while the guard lives, unless
// the caller redraws.
class InsertDrawingSwitch {
public:
    // Passing true leaves the current setting alone rather than switching drawing on, so an outer
    // guard that turned it off stays in force.
    explicit InsertDrawingSwitch(bool redraw) : saved_(drawOnInsert) {
        if (!redraw) drawOnInsert = false;
    }
    ~InsertDrawingSwitch() { drawOnInsert = saved_; }
    InsertDrawingSwitch(const InsertDrawingSwitch&) = delete;
    InsertDrawingSwitch& operator=(const InsertDrawingSwitch&) = delete;

private:
    bool saved_;
};

Point3D anchorOf(const SectionDrawingItem& section) { return section.anchorPoint; }

double planLength(const LineItem& line) {
    return std::hypot(line.end.x - line.start.x, line.end.y - line.start.y);
}

// Deletes the fills of the section (owner kind 17, its link id) and keeps a
// copy of each fill the user added.
std::vector<HatchItem> takeSectionFills(std::int32_t linkId, bool redraw) {
    // Both sorts of fill are deleted, but those without sectionGeneratedFlag are copied first. The
    // caller owns these copies and must hand them to restoreUserFills, which inserts and frees
    // them; otherwise the user's fills are lost.
    std::vector<HatchItem> userFills;
    const int n = tableCount(Kind::Hatch);
    for (int i = 0; i < n; ++i) {
        int count = 0;
        const ItemHeader* h = liveRecord(Kind::Hatch, i, count);
        if (!h || h->ownerKind != sectionFillOwnerKind || h->linkId != linkId) continue;
        if (!(reinterpret_cast<const HatchItem*>(h)->props.flags & sectionGeneratedFlag)) {
            HatchItem copy;
            getItemRecord(&copy.header, Kind::Hatch, i);
            userFills.push_back(copy);
        }
        deleteItemKeepingSelection(Kind::Hatch, i, redraw);
    }
    return userFills;
}

// A copy of the list with storage of its own.
VertexListItem copyOfList(const VertexListItem& source) {
    // The plain assignment still shares the source's handle; replacing it below is what lets both
    // lists be freed independently.
    VertexListItem copy = source;
    const std::int32_t bytes = source.vertices ? getHandleSize(source.vertices) : 0;
    copy.vertices = newHandle(bytes);
    if (bytes > 0) std::copy_n(handleData<char>(source.vertices), bytes, handleData<char>(copy.vertices));
    return copy;
}

// A point well inside the closed outline: the middle of the first inside
// span of a horizontal line through the outline's box, tried at the middle
// height and then at the quarters; false for an outline without inside.
bool pointInsideOutline(const HatchItem& fill, Point2D& out) {
    const int n = fill.outlineCount;
    // A closed outline repeats its first point, so even a triangle has four.
    if (n < 4) return false;
    std::vector<Point3D> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) getHatchPoint(&fill, pts[static_cast<std::size_t>(i)], i, 0);
    double lo = pts[0].y, hi = pts[0].y;
    for (const Point3D& p : pts) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    // For an outline from y = 0 to 8 the heights tried are 4, 2, 6, 1 and 7; the later ones help
    // where the middle only meets spans that are too narrow.
    for (double f : {0.5, 0.25, 0.75, 0.125, 0.875}) {
        const double y = lo + f * (hi - lo);
        std::vector<double> xs;
        for (int i = 0; i + 1 < n; ++i) {
            const Point3D& a = pts[static_cast<std::size_t>(i)];
            const Point3D& b = pts[static_cast<std::size_t>(i) + 1];
            // An edge counts only if its ends lie on different sides, with a point exactly at y
            // taken as below. A corner on the line is thus not counted twice where the outline
            // passes through it, and level edges drop out, which keeps the division below from
            // having a zero divisor.
            if ((a.y > y) == (b.y > y)) continue;
            xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entry and exit: 0, 3, 7 and 10 give the spans 0 to 3 and 7
        // to 10, and the gap between them is skipped.
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            const Point2D p{(xs[k] + xs[k + 1]) / 2.0, y};
            if (xs[k + 1] - xs[k] > kTolerance && pointInOutlineParity(p, fill) == 1) {
                out = p;
                return true;
            }
        }
    }
    return false;
}

// The outline traced in the graph for one user fill, or false.
bool newOutlineFor(const SectionFillGraph& graph, const HatchItem& previous, const Point2D* restorePoint,
                   HatchItem& traced) {
    Point2D inside{};
    // The fill's own former place is tried first; the restore point, shared by all fills of the
    // section, serves only when nothing can be traced from there.
    if (pointInsideOutline(previous, inside) && graph.traceOutline(inside, traced)) return true;
    return restorePoint && graph.traceOutline(*restorePoint, traced);
}

void replaceOutline(HatchItem& fill, const HatchItem& outline) {
    // Only the outline points are taken over, so the user's fill keeps its own colour, pattern and
    // other settings.
    fill.outlineCount = 0;
    for (int i = 0; i < outline.outlineCount; ++i) {
        Point3D p;
        getHatchPoint(&outline, p, i, 0);
        setHatchPoint(&fill, p, i, 0);
    }
    fill.outlineCount = outline.outlineCount;
}

// The fill whose previous outline holds the label's position, else the
// first fill that shows an area label; null when none.
HatchItem* fillOfLabel(std::vector<HatchItem>& fills, const std::vector<HatchItem>& previous, Point2D at) {
    // Both lists must have the same length and order, as entry k of one is the earlier form of
    // entry k of the other.
    for (std::size_t k = 0; k < fills.size(); ++k)
        if (pointInHatch(at, previous[k])) return &fills[k];
    for (HatchItem& f : fills)
        if (f.props.flags & fillAreaLabelFlag) return &f;
    return nullptr;
}

// Area labels of the section's link id that the running operation deleted
// are made again from their fill's new outline.
void remakeAreaLabels(std::vector<HatchItem>& fills, const std::vector<HatchItem>& previous,
                      std::int32_t linkId) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const int n = tableCount(Kind::Text);
    for (int i = 0; i < n; ++i) {
        int count = 0;
        const ItemHeader* h = kindRecordHeader(Kind::Text, i, count);
        // Unlike the other searches this one wants records that are not live: the current serial
        // marks those deleted by the running operation, and labels with another serial are left
        // alone.
        if (!h || h->linkId != linkId || h->serial != doc->currentSerial || h->state > 0) continue;
        const auto* text = reinterpret_cast<const DBText*>(h);
        HatchItem* fill = fillOfLabel(fills, previous, Point2D{text->box.x, text->box.y});
        if (fill) hatchAreaLabel(fill, true, i);
    }
}

}  // namespace

// ------------------------------------------------------------------ fill graph

SectionFillGraph::SectionFillGraph() {
    points_.header.kind = Kind::MarkedPoints;
    edges_.header.kind = Kind::IndexTriples;
    initVertexList(&points_);
    initVertexList(&edges_);
}

SectionFillGraph::~SectionFillGraph() {
    freeVertexList(&points_);
    freeVertexList(&edges_);
}

bool SectionFillGraph::traceOutline(Point2D point, HatchItem& fill) const {
    // The outline is built on copies so that the graph stays unchanged for the next seed or user
    // fill; they are freed whether or not an outline was found.
    VertexListItem points = copyOfList(points_), edges = copyOfList(edges_);
    const bool found = buildFillOutline(point, FillGraph{&points, &edges}, fill);
    freeVertexList(&points);
    freeVertexList(&edges);
    return found;
}

// ------------------------------------------------------------------ fills

void makeSectionFills(const SectionFillGraph& graph, int sectionIndex, std::int32_t linkId,
                      const std::vector<Point2D>& seeds, double lineLength, bool redraw) {
    const auto* section = reinterpret_cast<const SectionDrawingItem*>(
        itemRecordPtr(Kind::SectionDrawing, sectionIndex));
    if (!section) return;
    const std::int32_t layerId = section->props.layerId;
    const std::int32_t sectionSerial = section->header.serial;

    // One record serves as the pattern for all seeds. What is set here is not set again in the
    // loop, so clearHatchRecord must leave it in place.
    HatchItem fill;
    initItemFromDefaults(Kind::Hatch, &fill.header, false);
    fill.props.flags |= sectionGeneratedFlag;
    fill.props.layerId = layerId;
    fill.props.colour = kSectionFillColour;
    fill.hatchProps.colour = kSectionFillColour;
    fill.outlineProps.colour = kSectionFillColour;
    fill.spacing = lineLength * kSectionHatchSpacingShare;
    fill.angle = kSectionHatchAngle;
    fill.fillMode = 1;

    for (const Point2D& seed : seeds) {
        if (graph.traceOutline(seed, fill)) {
            fill.header.ownerKind = sectionFillOwnerKind;
            fill.header.linkId = linkId;
            fill.outlineOff = 1;
            buildHatchLines(fill, false);
            fill.header.itemId = 0;
            const int index = insertItem(Kind::Hatch, &fill.header);
            // The fill takes the serial of its drawing, so that both carry the same one.
            if (ItemHeader* stored = itemRecordPtr(Kind::Hatch, index))
                stampRecordSerial(*stored, sectionSerial);
            if (redraw && index >= 0) redrawItem(Kind::Hatch, index, kDrawNormal, kRedrawMargin);
        }
        // Also needed after a failed trace, so that no partial outline reaches the next seed.
        clearHatchRecord(&fill);
    }
    freeHatchRecord(&fill);
}

void createSectionDrawing(int sectionIndex, std::int32_t linkId, const std::vector<Point2D>& seeds,
                          double lineLength, bool redraw) {
    if (seeds.empty()) return;
    SectionFillGraph graph;
    graph.addSection(sectionIndex);
    makeSectionFills(graph, sectionIndex, linkId, seeds, lineLength, redraw);
}

bool sectionRestorePoint(const SectionDrawingItem& section, Point2D& out) {
    // Looks for the rightmost exactly vertical line that is not marked as generated and returns
    // its middle. Verticals at x = 20 and at x = 80, the latter from y = 5 to 15, give the point
    // (80, 10). Without such a line the output is left untouched.
    double x = kNoRestoreX;
    for (int i = 0; i < section.lineCount; ++i) {
        const LineItem* line = storedRecordAt<LineItem>(section.lines, section.lineCount, i);
        if (!line || (line->props.flags & sectionGeneratedFlag) || line->start.x != line->end.x) continue;
        if (line->start.x > x) {
            x = line->start.x;
            out = Point2D{x, (line->start.y + line->end.y) / 2.0};
        }
    }
    return x != kNoRestoreX;
}

void restoreUserFills(const SectionFillGraph& graph, std::vector<HatchItem>& fills, const Point2D* restorePoint,
                      std::int32_t linkId, bool redraw) {
    // The previous outlines decide where each fill is looked for and which
    // fill an old area label belonged to.
    std::vector<HatchItem> previous(fills.size());
    for (std::size_t k = 0; k < fills.size(); ++k) copyItemRecord(&previous[k].header, &fills[k].header);

    for (std::size_t k = 0; k < fills.size(); ++k) {
        HatchItem traced;
        initItemFromDefaults(Kind::Hatch, &traced.header, false);
        traced.header.linkId = linkId;
        traced.props.flags |= fillAreaLabelFlag;
        // A fill for which no outline is found keeps its old one and is still inserted below, so a
        // user's fill is not dropped.
        if (newOutlineFor(graph, previous[k], restorePoint, traced)) {
            replaceOutline(fills[k], traced);
            buildHatchLines(fills[k], false);
            if (redraw) redrawItem(&fills[k].header, kDrawNormal, kRedrawMargin);
        }
        freeHatchRecord(&traced);
    }
    // This has to wait until all outlines are replaced, and must come before the loops below free
    // the fills and their previous outlines.
    remakeAreaLabels(fills, previous, linkId);
    for (HatchItem& f : fills) {
        // The copies come from live records that may have been selected; they return as normal
        // items. After this loop the records in the caller's vector are freed and must not be
        // used.
        f.header.state = StateNormal;
        f.header.itemId = 0;
        insertItem(Kind::Hatch, &f.header);
        freeHatchRecord(&f);
    }
    for (HatchItem& p : previous) freeHatchRecord(&p);
}

// ------------------------------------------------------------------ sections

int findSectionRecordOfLine(int lineIndex) {
    ItemHeader line;
    int count = 0;
    if (!kindRecordHeader(Kind::Line, lineIndex, count)) return -1;
    getItemHeader(line, Kind::Line, lineIndex);
    const int n = tableCount(Kind::SectionDrawing);
    for (int i = 0; i < n; ++i) {
        const ItemHeader* h = liveRecord(Kind::SectionDrawing, i, count);
        if (h && h->ownerKind == sectionOwnerKind && h->linkId == line.linkId) return i;
    }
    return -1;
}

int calculateSection(int lineIndex, int sectionIndex, bool redraw) {
    InsertDrawingSwitch drawing(redraw);
    LineItem line;
    SectionDrawingItem section;
    // Both records are copied before anything is deleted, because the anchor, state and label
    // needed later come from them. A failure here returns before the document has changed.
    if (getItemRecord(&line.header, Kind::Line, lineIndex) == 0) return -1;
    if (getItemRecord(&section.header, Kind::SectionDrawing, sectionIndex) == 0) return -1;
    const std::int32_t linkId = line.header.linkId;

    if (section.header.state > 0) deleteItemKeepingSelection(Kind::SectionDrawing, sectionIndex, redraw);
    deleteLinkedLabels(&section.header, redraw);
    std::vector<HatchItem> userFills = takeSectionFills(linkId, redraw);

    clearSectionDrawing(&section);
    // The anchor is read after the clearing, so clearSectionDrawing must preserve it. It is passed
    // as a copy, separate from the record being filled.
    const std::vector<Point2D> seeds = SectionProfile(line.start, line.end, line.sectionLabelRepeat,
                                                      line.sectionLabelLetter, anchorOf(section), section);
    section.header.ownerKind = sectionOwnerKind;
    section.header.linkId = linkId;
    section.header.itemId = 0;
    // The state was copied before the deletion, so a selected drawing stays selected; only one
    // that was already deleted becomes normal.
    if (section.header.state <= 0) section.header.state = StateNormal;
    const int index = insertItem(Kind::SectionDrawing, &section.header);

    const double length = planLength(line);
    if (index >= 0) createSectionDrawing(index, linkId, seeds, length, redraw);

    if (!userFills.empty()) {
        SectionFillGraph graph;
        // If the insertion failed the graph stays empty, but the user fills still go through
        // restoreUserFills and are put back.
        if (index >= 0) graph.addSection(index);
        Point2D restore{};
        const bool haveRestore = sectionRestorePoint(section, restore);
        restoreUserFills(graph, userFills, haveRestore ? &restore : nullptr, linkId, redraw);
    }
    freeSectionDrawing(&section);
    return index;
}

void recalculateAllSections() {
    if (!hasSectionItems()) return;
    CalculatingPrompt prompt;
    // The count is read again on each round, as calculating a section inserts and deletes items.
    for (int i = 0; i < tableCount(Kind::Line); ++i) {
        if (!liveSectionLine(i)) continue;
        const int section = findSectionRecordOfLine(i);
        if (section >= 0) calculateSection(i, section, false);
    }
}

void recalculateSection(int lineIndex) {
    CalculatingPrompt prompt;
    const int section = findSectionRecordOfLine(lineIndex);
    if (section < 0) return;
    ItemHeader h;
    // Read beforehand because the calculation deletes this record; the highlight afterwards goes
    // to the returned index, which may differ.
    const bool selected = getItemHeader(h, Kind::SectionDrawing, section)->state == StateSelected;
    if (selected) drawItemHighlight(Kind::SectionDrawing, section);
    const int index = calculateSection(lineIndex, section, true);
    if (selected && index >= 0) drawItemHighlight(Kind::SectionDrawing, index);
}

void recalculateSectionsByState(int mode, int eraseFirst) {
    if (!hasSectionItems()) return;
    CalculatingPrompt prompt;
    // Mode 2 takes selected drawings only, any other mode all live ones.
    const auto matches = [mode](ItemState s) { return mode == 2 ? s == StateSelected : s > 0; };
    const auto eachMatching = [&](auto&& visit) {
        const int n = tableCount(Kind::SectionDrawing);
        for (int i = 0; i < n; ++i) {
            ItemHeader h;
            getItemHeader(h, Kind::SectionDrawing, i);
            if (matches(h.state)) visit(i, h.state == StateSelected);
        }
    };
    if (eraseFirst) {
        eachMatching([](int i, bool selected) {
            if (selected) drawItemHighlight(Kind::SectionDrawing, i);
            redrawItem(Kind::SectionDrawing, i, kDrawErase, kRedrawMargin);
        });
    }
    for (int line = 0; line < tableCount(Kind::Line); ++line) {
        const LineItem* l = liveSectionLine(line);
        if (!l) continue;
        const std::int32_t linkId = l->header.linkId;
        const int n = tableCount(Kind::SectionDrawing);
        for (int i = 0; i < n; ++i) {
            ItemHeader h;
            getItemHeader(h, Kind::SectionDrawing, i);
            if (h.ownerKind == sectionOwnerKind && h.linkId == linkId && matches(h.state)) {
                calculateSection(line, i, true);
                // The new drawing carries the same link id and state, so going on could match it
                // and calculate it a second time.
                break;
            }
        }
    }
    // The table is walked afresh to reach the new records, which kept their state and so still
    // match in mode 2. The highlight follows the drawing, the reverse of the erasing pass.
    eachMatching([](int i, bool selected) {
        redrawItem(Kind::SectionDrawing, i, kDrawNormal, kRedrawMargin);
        if (selected) drawItemHighlight(Kind::SectionDrawing, i);
    });
}
