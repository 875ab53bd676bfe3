#include "tools/pending_palette_tools.h"

// Placeholders: the section and slant tools and the point history are not built.
void selectSectionTool() {}
void selectSlantsTool() {}
void shiftInputPointHistory() {}
