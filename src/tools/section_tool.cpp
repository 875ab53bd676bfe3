#include "tools/section_tool.h"

#include <cmath>
#include <vector>

#include "contours/section_computation.h"
#include "contours/section_flags.h"
#include "contours/section_placement.h"
#include "contours/section_recalculation.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "platform/alerts.h"
#include "app/windows_helpers.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"

namespace {

constexpr int kPromptSectionEnds = 1013;
constexpr int kPromptPlaceSection = 1016;
constexpr int kPlacingSectionText = 6018;
constexpr int kWaitCursor = 71;
constexpr int kNormalCursor = 200;
// The line keeps the low half of its flags word when it becomes a section line.
constexpr std::uint32_t kLowFlags = 0xFFFF;

// The document's line under construction, kept between the events.
struct SectionWork {
    LineItem line;
};
LineItem& sectionLine() { return documentToolWork<SectionWork>().line; }

bool sameSpot(Point2D p, const Point3D& q) { return p.x == q.x && p.y == q.y; }

// The first point: the layer of a section drawing must take the drawing (the
// user may refuse, which cancels the tool), then the line starts there.
void startSectionLine(ToolInputState& s, Point2D p) {
    SectionDrawingItem drawing;
    initItemFromDefaults(Kind::SectionDrawing, &drawing.header, false);
    const bool usable = checkLayerBeforePlacing(drawing.props.layerId, 0) != 0;
    freeSectionDrawing(&drawing);
    if (!usable) {
        cancelConstruction(s);
        return;
    }
    initItemFromDefaults(Kind::Line, &sectionLine().header, false);
    markAsFeedback(sectionLine().props);
    sectionLine().start = {p.x, p.y, 0.0};
    sectionLine().end = sectionLine().start;
    beginConstruction(s);
}

// The second point ends the line; on the start point itself it is refused
// and the tool waits for another.
void endSectionLine(ToolInputState& s, Point2D p) {
    if (sameSpot(p, sectionLine().start)) {
        beepTimes(1);
        return;
    }
    sectionLine().end = {p.x, p.y, 0.0};
    sectionLine().props.flags &= ~kFeedbackShown;
    setFeedbackItems(1, &sectionLine());
    PromptOut(kPromptPlaceSection, 0, 0);
    s.step = 2;
    s.idle = 1;
}

// The third point places the drawing: the line becomes a section line with
// the next label, the drawing's anchor goes to the point (lined up with the
// previous section when the document asks for it), the profile is computed,
// and line and drawing go in as one operation.
void placeSection(ToolInputState& s, Point2D p) {
    setViewCursor(kWaitCursor);
    inputBarShowProgressText(kPlacingSectionText);
    SectionDrawingItem drawing;
    initItemFromDefaults(Kind::SectionDrawing, &drawing.header, false);
    setCancelEnabled(s, false);
    s.step = kToolNotStarted;
    s.idle = 1;

    sectionLine().props.flags = (sectionLine().props.flags & kLowFlags) | sectionLineFlag;
    sectionLabel(sectionLine());
    const SectionLineMeasure measure = measureSectionLine(sectionLine());
    const double length = std::hypot(sectionLine().end.x - sectionLine().start.x,
                                     sectionLine().end.y - sectionLine().start.y);
    const double scale = drawing.horizontalScale;
    Point3D anchor{p.x, p.y, 0.0};
    placeSectionAnchor(measure.insideLength * scale, measure.startOffset * scale, length * scale, anchor);
    const std::vector<Point2D> seeds = SectionProfile(sectionLine().start, sectionLine().end,
                                                      sectionLine().sectionLabelRepeat,
                                                      sectionLine().sectionLabelLetter, anchor, drawing);

    newOperationSerial();
    clearToolFeedback();
    const int lineIndex = insertItem(Kind::Line, &sectionLine().header);
    if (lineIndex >= 0) {
        drawing.header.ownerKind = sectionOwnerKind;
        drawing.header.linkId = getItemLinkId(Kind::Line, lineIndex);
        const int drawingIndex = insertItem(Kind::SectionDrawing, &drawing.header);
        if (drawingIndex >= 0) {
            ++currentDocument->settings.sectionCounter;
            createSectionDrawing(drawingIndex, drawing.header.linkId, seeds, length, true);
        }
    }
    setViewCursor(kNormalCursor);
    freeSectionDrawing(&drawing);
}

}  // namespace

int sectionTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        cancelConstruction(*s);
        return 1;
    }
    if (s->step == kToolNotStarted) showFirstPrompt(*s, kPromptSectionEnds);
    const Point2D p = s->cursorPoint;
    switch (s->step) {
    case 0:
        if (event == ToolEvent::Point) startSectionLine(*s, p);
        break;
    case 1:
        // A click on the start point comes as the finish event: the line
        // would have no length.
        if (event == ToolEvent::Finish) {
            beepTimes(1);
        } else if (event == ToolEvent::Point) {
            endSectionLine(*s, p);
        } else if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
            if (sameSpot(p, sectionLine().start)) break;
            sectionLine().end = {p.x, p.y, 0.0};
            setFeedbackItems(1, &sectionLine());
        }
        break;
    case 2:
        if (event == ToolEvent::Point)
            placeSection(*s, p);
        else if (event == ToolEvent::Redraw)
            setFeedbackItems(1, &sectionLine());
        break;
    default:
        break;
    }
    return 1;
}
