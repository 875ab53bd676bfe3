#pragma once
// Reading height grids (GRD files) into the current document's point list.
//
// A grid file is a sequence of tokens separated by runs of CR, LF, TAB,
// blank, "," or ";", numbers with "." as decimal character:
//   a word, the node counts nx and ny, xmin xmax, ymin ymax, zmin zmax,
//   then nx x ny heights.
// The word tells the order of the heights:
//   - "DSAA": row by row, all heights of the lowest y with rising x, then
//     those of the next y (the common ASCII grid of surveying programs);
//   - any other word (the grid export writes "SITE"): column by column, all
//     heights of the lowest x with rising y, then those of the next x.
// Heights may stand one per line or a whole line of the grid per line (ny
// heights per line column by column, nx row by row); lines wrapped inside a
// line of the grid are allowed when blank lines separate the grid lines.
// The reader refuses, with a message saying why, a header it cannot read, a
// count of heights other than nx x ny, a line of the grid of the wrong length
// (a file whose lines run the other way is named as such), a height that is
// not a number and a height outside the header's z range.

enum class GridImport {
    Read,        // the document's point list holds the nx x ny nodes
    Unreadable,  // the file cannot be opened
    Damaged,     // the header, the heights or their layout are wrong
};

// Reads the grid at path; each coordinate is multiplied by metresPerUnit.
// Unreadable and Damaged leave the point list empty and show why.
GridImport importGridFile(const char* path);

// Texts of the grid messages.
inline constexpr int kTextGridUnreadable = 8171;      // the file cannot be opened
inline constexpr int kTextGridHeader = 8172;          // empty, or not a grid header
inline constexpr int kTextGridTooLarge = 8173;        // more nodes than a drawing holds
inline constexpr int kTextGridCount = 8174;           // heights other than nx x ny
inline constexpr int kTextGridNotNumber = 8165;       // a height that is not a number
inline constexpr int kTextGridLineLength = 8166;      // a grid line of the wrong length
inline constexpr int kTextGridRowsNotColumns = 8167;  // lines along x in a column grid
inline constexpr int kTextGridColumnsNotRows = 8168;  // lines along y in a row grid
inline constexpr int kTextGridOutOfRange = 8169;      // a height outside the z range
