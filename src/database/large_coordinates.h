#pragma once
// Moving an imported drawing that lies far from the origin (national grid
// coordinates) towards it, by whole thousands so that the last three digits
// of every coordinate stay as they were; the document's origin record keeps
// what was taken off.

// Drawings whose mean point lies farther than this from the origin in x or
// y (metres) are moved.
inline constexpr double kLargeCoordinateLimit = 20000.0;

// Moves the current document's drawing by minus the whole thousands of its
// mean point when that lies beyond the limit, adds them to the origin
// record (which the document file keeps and the exports add back) and to
// the user origin offset (so that coordinates are shown and typed as they
// were read), and puts the origin marker point on the world zero point. A mean
// beyond 2^53, where whole thousands are no longer exact, leaves the drawing
// where it is. False only when moving the drawing failed.
bool shiftLargeCoordinates();
