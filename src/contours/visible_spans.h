// The visible spans of the terrain contour pieces and the face contours:
// parameter intervals in [0, 1] along a piece's cubic (t) or a face
// contour's segment from A to B (s).  A terrain contour starts visible and
// loses what runs under slant-down or over slant-up faces; a face contour
// starts from its relation to the ground and is clipped by the faces of
// other features.
#pragma once

#include <vector>

#include "contours/contour_cell_grid.h"

// What a clip works on: a terrain contour piece or a face contour.
struct ContourElement {
    bool face = false;
    int level = 0, line = 0, piece = 0;        // a terrain piece
    int slot = 0, facePiece = 0, segment = 0;  // a face contour
    double z = 0.0;

    static ContourElement terrain(const ContourRun& run, int level, int line, int piece);
    static ContourElement faceContour(const ContourRun& run, int slot, int piece, int segment);
    int& spanHead(ContourRun& run) const;
};

// A crossing of an element with a segment: its parameter on the element and
// its direction (-1 entering the left side of the segment, +1 leaving it).
struct ElementCrossing {
    double t = 0.0;
    int direction = 0;
};

// One inside interval record: direction and parameter.
struct InsideMark {
    int direction = 0;
    double t = 0.0;
};

// Appends the span [0, 1] and returns its index when full is set; -1 (no
// span) otherwise.
int newFullSpan(ContourRun& run, bool full);
// Interval arithmetic on a span list (tolerance 1e-8).
void cutSpan(ContourRun& run, int& head, double a, double b);
void addSpanInterval(ContourRun& run, int& head, double a, double b);
// The spans of a list, in order.
std::vector<std::pair<double, double>> spanList(const ContourRun& run, int head);

// The crossings of a cubic piece with the segment P-Q.
std::vector<ElementCrossing> cubicSegmentCrossings(const ContourPiece& piece, Point2D p, Point2D q);
// The crossing of segment A-B with segment P-Q, parameter on A-B; false when
// they do not cross.
bool segmentCrossing(Point2D a, Point2D b, Point2D p, Point2D q, ElementCrossing& out);

// The intervals in which the element lies inside the closed outline, as
// alternating (-1, t1), (+1, t2) records.
std::vector<InsideMark> insideIntervals(const ContourRun& run, const ContourElement& e,
                                        const std::vector<Point3D>& outline);
// Clips the element's spans by one face piece.
void clipByFacePiece(ContourRun& run, const ContourElement& e, int slot, int piece);

// Inserts a crossing (s, direction) into a sorted crossing list unless one
// lies within 1e-8 of it.
void insertCrossing(ContourRun& run, int& head, double s, int direction);
// Turns the crossings of a face contour into its spans, or without
// crossings decides from the side of the terrain it lies on.
void finishFaceSegmentSpans(ContourRun& run, const ContourElement& e);

// -1 when the face contour lies below the ground, +1 above.
int segmentTerrainSide(const ContourRun& run, Point2D a, Point2D b, double z);

// The passes over every terrain piece and every face contour; false when
// cancelled.
bool clipTerrainContours(ContourRun& run);
bool clipFaceContours(ContourRun& run);
