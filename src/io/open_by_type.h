#pragma once
// Opening a file by its type into the new, current document: document and
// terrain-model files go to the document reader, drawings to the drawing
// import, point lists and grids to the text imports; then the views, layers
// and plateau table are brought up to date for what was loaded.

enum class OpenResult {
    Failed,          // nothing could be opened (refused type, unreadable or bad file)
    DocumentOpened,  // a document or terrain-model file was read
    Imported,        // an import ran
};

// Opens the file of the type (kFileType...) into the current document. For
// the exchange types the document first takes the preferences' units and
// metresPerUnit is set from them; the points an import collected become 3D
// point items; a drawing far from the origin is moved towards it.
OpenResult openFileByType(const char* path, int type);

// Every point of the current document's point list becomes a 3D point item
// from the document's defaults, appended in list order without being drawn.
// Polls for Esc as it goes: false when the user cancelled.
bool insertCollectedPoints();

// Opens the file into the current (new) document and refits the views: -1
// when nothing could be opened (the caller closes the window), otherwise the
// number of points the import collected (0 for a document file). A grid
// import builds the surface at once.
int importAndRefit(const char* path, int type);

// Brings views, contours and panels up to date after a document file was
// opened; the ponds are shown, and found, when the file had them shown.
void refitViewsAfterLoad();
