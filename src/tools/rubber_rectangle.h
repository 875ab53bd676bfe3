// The axis-parallel rectangle that the selection and zoom tools draw between
// a fixed first corner and the cursor: a closed polyline of five vertices
// (the last on the first) shown as XOR feedback, never inserted.
#pragma once

#include "records/item_records.h"
#include "platform/value_records.h"

class RubberRectangle {
public:
    RubberRectangle() = default;
    ~RubberRectangle();
    RubberRectangle(const RubberRectangle&) = delete;
    RubberRectangle& operator=(const RubberRectangle&) = delete;

    // A new rectangle with all five vertices at the corner, in the feedback
    // style.
    void open(Point2D corner);
    // Vertices 1 to 3 follow the opposite corner; 0 and 4 stay on the first.
    void stretchTo(Point2D corner);
    // Releases the vertex buffer.
    void release();

    Point2D firstCorner() const { return first_; }
    const VertexListItem& record() const { return record_; }

private:
    VertexListItem record_;
    Point2D first_;
};
