// Shared pieces of the section tests: section lines, section drawings and
// fills put into the test document, and member lines of a drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/section_flags.h"
#include "database/document_record.h"
#include "database/hatch_helpers.h"
#include "database/blocks.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/record_access.h"
#include "platform/value_records.h"
#include "platform/memory.h"

namespace section_test {

// Inserts a section line from a to b with the link id; its index.
inline int insertSectionLine(Point2D a, Point2D b, std::int32_t linkId) {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.header.linkId = linkId;
    line.props.flags |= sectionLineFlag;
    line.start = Point3D{a.x, a.y, 0.0};
    line.end = Point3D{b.x, b.y, 0.0};
    line.sectionLabelLetter = 'A';
    return insertItem(Kind::Line, &line.header);
}

// A line member of a section drawing (drawing coordinates).
inline LineItem memberLine(Point2D a, Point2D b, std::uint32_t flags = 0) {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.start = Point3D{a.x, a.y, 0.0};
    line.end = Point3D{b.x, b.y, 0.0};
    line.props.flags = flags;
    return line;
}

// Inserts a section drawing owned by the line link id with the member lines,
// anchored at the anchor; its index.
inline int insertSectionDrawing(std::int32_t linkId, const std::vector<LineItem>& members, Point2D anchor = {},
                                ItemState state = StateNormal, std::uint32_t flags = 0) {
    SectionDrawingItem s;
    initItemFromDefaults(Kind::SectionDrawing, &s.header, false);  // empty member lists
    s.header.state = state;
    s.header.ownerKind = sectionOwnerKind;
    s.header.linkId = linkId;
    s.props.layerId = 77;
    s.props.flags |= flags;
    s.anchorPoint.x = anchor.x;
    s.anchorPoint.y = anchor.y;
    s.horizontalScale = 1.0;
    s.verticalDistortion = 1.0;
    for (LineItem m : members) addToSectionDrawing(&s, &m.header);
    const int index = insertItem(Kind::SectionDrawing, &s.header);
    freeSectionDrawing(&s);
    return index;
}

// A fill with the closed outline through the corners.
inline void makeFill(HatchItem& fill, const std::vector<Point2D>& corners) {
    initItemFromDefaults(Kind::Hatch, &fill.header, false);
    for (std::size_t i = 0; i <= corners.size(); ++i) {
        const Point2D& p = corners[i % corners.size()];
        setHatchPoint(&fill, Point3D{p.x, p.y, 0.0}, static_cast<int>(i), 0);
    }
    fill.outlineCount = static_cast<int>(corners.size()) + 1;
}

// Inserts a fill of the section with the outline; generated or the user's.
inline int insertSectionFill(std::int32_t linkId, const std::vector<Point2D>& corners, bool generated,
                             std::int32_t colour = 5, double spacing = 3.0, double angle = 30.0) {
    HatchItem fill;
    makeFill(fill, corners);
    fill.header.ownerKind = sectionFillOwnerKind;
    fill.header.linkId = linkId;
    if (generated) fill.props.flags |= sectionGeneratedFlag;
    fill.props.colour = colour;
    fill.hatchProps.colour = colour;
    fill.spacing = spacing;
    fill.angle = angle;
    const int index = insertItem(Kind::Hatch, &fill.header);
    freeHatchRecord(&fill);
    return index;
}

inline const SectionDrawingItem* sectionAt(int index) {
    return reinterpret_cast<const SectionDrawingItem*>(itemRecordPtr(Kind::SectionDrawing, index));
}

// A member line no section computation draws: it marks a drawing as one
// that was not computed again.
inline LineItem markerLine() { return memberLine({-12345.0, 0}, {0, 54321.0}); }
inline bool holdsMarkerLine(int sectionIndex) {
    const SectionDrawingItem* s = sectionAt(sectionIndex);
    for (int i = 0; s && i < s->lineCount; ++i) {
        const LineItem& l = handleData<LineItem>(s->lines)[i];
        if (l.start.x == -12345.0 && l.end.y == 54321.0) return true;
    }
    return false;
}
inline const HatchItem* fillAt(int index) {
    return reinterpret_cast<const HatchItem*>(itemRecordPtr(Kind::Hatch, index));
}

// Live fills of the section link id, in table order.
inline std::vector<const HatchItem*> liveSectionFills(std::int32_t linkId) {
    std::vector<const HatchItem*> out;
    for (int i = 0; i < currentDocument->hatches.count; ++i) {
        const HatchItem* f = fillAt(i);
        if (f && f->header.state > 0 && f->header.ownerKind == sectionFillOwnerKind &&
            f->header.linkId == linkId)
            out.push_back(f);
    }
    return out;
}

}  // namespace section_test
