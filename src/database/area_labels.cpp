/*
 * Measures outlines, words the result in the document's unit and keeps label texts in step with
 * their hatches. A label belongs to a hatch through the owner kind and a shared link id:
 * hatchAreaLabel stores that pair when it inserts a label, and updateAllAreaLabels later finds the
 * hatch by it. New and refreshed labels both take their wording from formatAreaLabel, so they
 * agree in unit and precision.
 */
#include "database/area_labels.h"

#include <cmath>
#include <cstdio>

#include "database/document_record.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/layers.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "platform/alerts.h"
#include "database/text_item.h"

namespace {
constexpr std::uint32_t kAreaLabelFlag = 0x100000;  // bit 20 of the flags
constexpr int kAlignCentreMiddle = 257;

bool liveState(std::int32_t state) { return state == StateNormal || state == StateSelected; }
}  // namespace

// Sums the signed trapezoids between the edges and the x axis; the sign follows the direction of
// travel, hence the absolute value at the end. For the square (0,0), (1,0), (1,1), (0,1), (0,0) n
// is 5, the third edge adds 1 and the others 0.
double outlineArea(const Point3D* p, int n, Point2D* labelPosition) {
    if (!p || n < 2) {
        if (labelPosition) *labelPosition = n >= 1 && p ? Point2D{p[0].x, p[0].y} : Point2D{};
        return 0.0;
    }
    double sum = 0.0;
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i <= n - 2; ++i) {
        sum += (p[i + 1].y + p[i].y) * (p[i].x - p[i + 1].x) / 2.0;
        sx += p[i].x;
        sy += p[i].y;
    }
    // The closing point is left out so that its corner does not count twice; the square above
    // gives 2 / 4 = 0.5 for both coordinates.
    if (labelPosition) *labelPosition = Point2D{sx / (n - 1), sy / (n - 1)};
    return std::fabs(sum);
}

double hatchAreaLabel(HatchItem* hatch, bool create, int labelIndex) {
    if (!hatch || (hatch->props.flags & kAreaLabelFlag) == 0) return -1.0;
    // The stored count is capped by what the Handle can hold, so a count that is too large cannot
    // read past the outline.
    const int room = hatch->outline ? getHandleSize(hatch->outline) / static_cast<int>(sizeof(Point3D)) : 0;
    const int n = hatch->outlineCount < room ? hatch->outlineCount : room;
    Point2D position{};
    const double area = outlineArea(handleData<Point3D>(hatch->outline), n, &position);
    if (!create || !currentDocument) return area;

    // The hatch needs its id before the label copies it further down.
    assignLinkId(hatch->header.linkId);
    DBText label;
    if (labelIndex == -1) {
        initItemFromDefaults(Kind::Text, &label.header, false);
        label.props.layerId = hatch->props.layerId;
        label.box.x = position.x;
        label.box.y = position.y;
        label.box.setAlignment(kAlignCentreMiddle);
        label.box.setAngle(0.0);
    } else {
        const DBText* source = currentDocument->texts.storage.elementAt(labelIndex);
        if (!source) return area;
        label.header = source->header;
        label.props = source->props;
        label.text = source->text;
        label.box = source->box;
        label.font = source->font;
        label.lines = source->lines;
        // A label made again from one that was deleted (a section's user
        // fill restored on its new outline) is a new live item.
        if (label.header.state <= 0) label.header.state = StateNormal;
    }
    // Set after both branches, so a label copied from another text drops that text's link and
    // belongs to this hatch.
    label.header.linkId = hatch->header.linkId;
    label.header.ownerKind = Kind::Hatch;
    char text[64];
    formatAreaLabel(text, sizeof(text), area);
    label.text.assign(text);
    label.layout(false);
    insertItem(Kind::Text, &label.header);
    return area;
}

void formatAreaLabel(char* buffer, std::size_t size, double area, int areaUnitFlag) {
    if (!buffer || size == 0) return;
    char unit[32] = {};
    double value = area;
    if (areaUnitFlag == 1) {
        loadEditionString(9058, unit, sizeof(unit));
    } else {
        // An area of 100 square metres becomes 119.599 and prints as 119.60.
        value = area * kSquareYardsPerSquareMetre;
        loadEditionString(9059, unit, sizeof(unit));
    }
    std::snprintf(buffer, size, "%.2f %s", value, unit);
}

void formatAreaLabel(char* buffer, std::size_t size, double area) {
    formatAreaLabel(buffer, size, area, currentDocument ? currentDocument->settings.metricFlag : 1);
}

void updateAreaLabelText(DBText* label, HatchItem* hatch) {
    if (!label || !hatch) return;
    char text[64];
    formatAreaLabel(text, sizeof(text), hatchAreaLabel(hatch, false, -1));
    label->text.assign(text);
    label->layout(false);
}

void updateAllAreaLabels() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    DBText* texts = doc->texts.storage.lock();
    const int textCount = doc->texts.count < doc->texts.storage._limit ? doc->texts.count
                                                                       : doc->texts.storage._limit;
    for (int i = 0; texts && i < textCount; ++i) {
        DBText& t = texts[i];
        // Unlinked texts have to be skipped here, or an id of 0 would match every live hatch that
        // has no link either.
        if (!liveState(t.header.state) || t.header.ownerKind != Kind::Hatch || t.header.linkId <= 0) continue;
        const bool visible = isItemVisible(&t.props);
        // The erasing call comes before the text changes, while the record still describes what is
        // on the screen.
        if (visible) redrawItem(Kind::Text, i, 0, 0.05);
        for (int h = 0; h < doc->hatches.count; ++h) {
            HatchItem* hatch = tableRecord<HatchItem>(doc->hatches, h);
            if (hatch && liveState(hatch->header.state) && hatch->header.linkId == t.header.linkId)
                updateAreaLabelText(&t, hatch);
        }
        if (visible) redrawItem(Kind::Text, i, 1, 0.05);
    }
    doc->texts.storage.unlock();
}
