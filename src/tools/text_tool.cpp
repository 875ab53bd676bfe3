#include "tools/text_tool.h"

#include <cmath>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "platform/alerts.h"
#include "database/text_item.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"
#include "ui/text_entry_dialog.h"

namespace {

constexpr int kPromptLocateText = 2076;

// Where a click on the drawing's texts landed.
struct TextHit {
    int index = -1;        // the text to edit; -1 for none
    bool blocked = false;  // a contour or fill label lies under the point
};

// The labels of contour lines and fills belong to their owners.
bool isOwnedLabel(const DBText& text) {
    return text.header.ownerKind == Kind::ContourLine || text.header.ownerKind == Kind::Hatch;
}

// The first live text, in table order, whose box holds the point; labels
// do not count but are noted.
TextHit findTextAt(Point2D p) {
    TextHit hit;
    DocumentRecord* doc = currentDocument;
    lockKindTable(Kind::Text);
    for (int i = 0; i < doc->texts.count; ++i) {
        const DBText* text = doc->texts.storage.elementAt(i);
        if (!text || text->header.state <= 0 || !text->box.containsPoint(p.x, p.y)) continue;
        if (isOwnedLabel(*text)) {
            hit.blocked = true;
            continue;
        }
        hit.index = i;
        break;
    }
    unlockKindTable(Kind::Text);
    return hit;
}

// The record of the new text at the point: the text defaults, turned along
// the direction the last construction offers when angle continuation is on.
bool prepareNewText(const ToolInputState& s, DBText& text) {
    initItemFromDefaults(Kind::Text, &text.header, false);
    if (!checkLayerBeforePlacing(text.props.layerId, 0)) return false;
    text.text.assign("");
    if (s.angleContinuation) text.box.setAngle(std::atan2(s.toolDirection.y, s.toolDirection.x));
    return true;
}

// The edited text replaces the old one under a new operation, keeping its box.
void replaceText(DBText& text, int index) {
    text.header.state = StateNormal;
    newOperationSerial();
    deleteItem(Kind::Text, index, true);
    text.layout(true);
    insertItem(Kind::Text, &text.header);
}

void placeNewText(DBText& text, Point2D p) {
    text.box.setReferenceKeep(p.x, p.y, text.box.width, text.box.height, kKeepAlignment);
    text.layout(false);
    newOperationSerial();
    assignItemId(&text.header);
    insertItem(Kind::Text, &text.header);
}

void locateText(ToolInputState& s, Point2D p) {
    const TextHit hit = findTextAt(p);
    if (hit.blocked && hit.index < 0) {
        beepTimes(1);
        return;
    }
    DBText text;
    if (hit.index >= 0) {
        getItemRecord(&text.header, Kind::Text, hit.index);
        if (!checkLayerBeforePlacing(text.props.layerId, 0)) return;
    } else if (!prepareNewText(s, text)) {
        return;
    }
    // The selection goes first; it also takes the highlight off an edited text.
    deselectAll();
    if (runTextEntryDialog(text.text)) {
        if (hit.index >= 0)
            replaceText(text, hit.index);
        else
            placeNewText(text, p);
    }
    s.step = kToolNotStarted;
}

}  // namespace

int textTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptLocateText);
    if (!s) return 1;
    if (s->step == 0 && event == ToolEvent::Point) locateText(*s, s->cursorPoint);
    return 1;
}
