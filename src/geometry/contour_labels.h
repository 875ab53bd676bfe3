// The label of a contour line: the first live text of the document's text
// table whose owner kind is 28 and whose link id is the contour's.  The
// contour settings and the comparison of common settings read its font,
// height and colour like the contour's own pen.
#pragma once

struct ContourLine;
struct DBText;

// Deep-copies the label into `destination` (constructed first when it is
// zero-filled storage) and writes its table index to outIndex (may be null);
// false when the text table is empty or holds no label.  The text table's
// lock count is raised and left raised: the caller lowers it again
// (unlockKindTable(Kind::Text)) when done with the result.
bool findItemLabel(const ContourLine& contour, DBText* destination, int* outIndex);

// The label's font face name copied into the buffer (at most bufferSize - 1
// characters); the empty string without a label.
void getItemLabelFont(const ContourLine& contour, char* buffer, int bufferSize);
// The label font's height truncated toward zero; 0 without a label.
int getItemLabelHeight(const ContourLine& contour);
// The colour index of the label's property block; 0 without a label.
int getItemLabelColour(const ContourLine& contour);
