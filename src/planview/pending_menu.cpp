#include "planview/pending_menu.h"

// Placeholder: palette index 0.
int view3DPaperColourIndex() { return 0; }

// Placeholder: no metafile recording yet.
desktop::HDC createMetafileSurface() { return nullptr; }

// Placeholder: an empty recording.
std::vector<unsigned char> closeMetafileSurface(desktop::HDC) { return {}; }
