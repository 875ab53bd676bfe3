// Drawing of contour lines in the plan view and on the plotter: each span
// between two consecutive break vertices of a piece takes the flags of its
// second vertex, and the span mode decides which spans show.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/value_records.h"

struct ContourLine;
struct ContourPiece;

// Span modes: 0 bit 1 clear, bit 2 set, bit 8 clear and bit 16 set; 1 bit 1
// set; 2 bit 1 set or bits 2, 8 and 16 all set; 3 not all of bits 2, 8 and
// 16 set; any other mode every span.
bool contourSpanShown(int spanMode, std::uint8_t flags);

// Every span of the piece that the mode admits, as straight lines or as
// Hermite chords at the parameter step, with the current pen.
void drawContourPieces(const ContourPiece& piece, std::uint8_t smooth, double step, int spanMode);

// Outputs of drawContourLine: the plan view (the only one drawn here), the
// 3D hidden-line list, a 3D view and the plotter.
inline constexpr int kContourToPlan = 1;
inline constexpr int kContourTo3DModel = 2;
// The height of the site model's contour segments above their level.
inline constexpr double kContourModelLift = 0.1;

// Turns one piece into straight segments: the spans the selection (a span
// mode) admits, a curved piece in chords at the parameter multiples of the
// tolerance.  Output 1 draws them in the plan view with the current pen;
// output 2 adds each to the site model's contour segments (its hidden-line
// list) at the height z + 0.1.  False when the user cancelled while the
// segments were added.
bool flattenContourPiece(const ContourPiece& piece, bool curved, double tolerance, int selection, int output,
                         double z);

// Draws a contour with a pen mode (0 erase, 1 own pen, 2 XOR pen, -(k + 1)
// colour k, others keep the pen) and a span mode; nothing for an invisible
// contour.  With a previous copy and a pen mode below 1 only the pieces whose
// breaks changed are redrawn: the old piece in span mode 1 (and 0 with
// alsoMode0) in the current pen, then the new one in the item's pen.  With a
// previous copy and pen mode 1 or more nothing is drawn.
void drawContourLine(const ContourLine* line, int penMode, int spanMode, int output,
                     const ContourLine* previous, bool alsoMode0);

// The points the highlight of a contour marks: the start of the first piece
// (unless it equals the end of the last within 1e-8) and the end of every
// piece.
void contourHighlightPoints(const ContourLine& line, std::vector<Point2D>& out);
// The XOR highlight: the contour drawn once more, markers at its highlight
// points and, with flag 0x8, the handles of every piece.
void drawContourHighlight(const ContourLine& line);

// A whole contour in a drawing mode (0 erase, 1 draw, 2 XOR: pen colour 1,
// style 0, width 2.0 with flag 0x2) with span mode 1; nothing for an
// invisible contour outside XOR.
void drawContourSpans(const ContourLine& line, int mode);
