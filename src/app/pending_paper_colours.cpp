#include "app/pending_paper_colours.h"

// Placeholders: the paper colours are set by the dispatcher's companions.
void setPlanPaperColour(int) {}
void set3DPaperColour(int) {}
