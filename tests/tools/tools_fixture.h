// A document for the tests of snapping, picking and the point queries: the
// insertion document (tiles over (0,0)-(80,60), nothing drawn on insertion)
// with the default layers, a pick tolerance of 2 pixels at scale 1 (2 world
// units), and short ways to insert the items the tests need.
#pragma once

#include "database/insertion_fixture.h"

#include "records/contour_line.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/view_mapping.h"

class ToolsDocumentTest : public InsertionDocumentTest {
protected:
    ToolsDocumentTest() : InsertionDocumentTest(false) {}

    void SetUp() override {
        InsertionDocumentTest::SetUp();
        createDefaultLayers();
        savedTolerance_ = pickTolerance;
        pickTolerance = 2;
        newOperationSerial();
    }
    void TearDown() override {
        pickTolerance = savedTolerance_;
        freeLayers();
        InsertionDocumentTest::TearDown();
    }

    // The plan view's zoom: the world tolerance is the pixel tolerance
    // divided by it.
    void setZoom(double zoom) { doc_.views.forMode(2).zoomX = zoom; }

    template <class T>
    int insertRecord(T record, std::int32_t layer = kGeneralLayer, ItemState state = StateNormal) {
        record.header.state = state;
        record.props.layerId = layer;
        return insertItem(record.header.kind, &record.header);
    }

    int insertLine(double x1, double y1, double x2, double y2, std::int32_t layer = kGeneralLayer,
                   ItemState state = StateNormal) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {x1, y1, 0};
        l.end = {x2, y2, 0};
        return insertRecord(l, layer, state);
    }

    int insertCircle(double cx, double cy, double r, std::int32_t layer = kGeneralLayer) {
        CircleItem c;
        c.header.kind = Kind::Circle;
        c.centre = {cx, cy, 0};
        c.radius = r;
        return insertRecord(c, layer);
    }

    int insertPoint(double x, double y, double z, std::uint32_t flags) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.position = {x, y, z};
        p.props.flags = flags;
        return insertRecord(p);
    }

    // A straight contour line at the level from (x1, y1) to (x2, y2), drawn
    // whole: its two vertices carry every flag, so its ends are its
    // characteristic points.
    int insertContour(double x1, double y1, double x2, double y2, double level, std::uint32_t flags = 0,
                      ItemState state = StateNormal) {
        ContourLine contour;
        initContourLine(&contour);
        ContourPiece piece;
        piece.start = Point2D{x1, y1};
        piece.end = Point2D{x2, y2};
        for (int i = 0; i < 2; ++i) {
            ContourVertex v;
            v.t = i;
            v.flags = 0x1f;
            setContourPieceVertex(&piece, i, v);
        }
        setContourPiece(&contour, 0, piece);
        freeContourPieceVertices(&piece);
        setContourBox(&contour, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
        contour.level = level;
        contour.props.flags = flags;
        contour.header.state = state;
        const int index = insertItem(Kind::ContourLine, &contour.header);
        freeContourLine(&contour);
        return index;
    }

    LineItem& lineAt(int i) { return *tableRecord<LineItem>(doc_.lines, i); }
    CircleItem& circleAt(int i) { return *tableRecord<CircleItem>(doc_.circles, i); }
    PointItem& pointAt(int i) { return *doc_.points.storage.elementAt(i); }

private:
    int savedTolerance_ = 2;
};
