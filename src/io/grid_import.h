#pragma once
// Reading height grids (GRD files, as the grid export writes them) into the
// current document's point list: a word, the node counts nx and ny, the x and
// y ranges, the z range, then nx x ny heights column by column (all heights
// of the first x with rising y, then the next x).

enum class GridImport {
    Read,        // the document's point list holds the nx x ny nodes
    Unreadable,  // the file cannot be opened
    Damaged,     // a count below 1 or beyond the point table, a range that is
                 // not a number, or fewer heights than nodes
};

// Reads the grid at path; each coordinate is multiplied by metresPerUnit.
// Unreadable and Damaged leave the point list empty and show why.
GridImport importGridFile(const char* path);
