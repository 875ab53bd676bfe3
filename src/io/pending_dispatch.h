#pragma once
// Placeholders for the open-by-type and export dispatchers of the exchange
// formats (terrain-model parts, DXF, DWG, point lists, grids, plot files and
// pictures). The program's own documents do not go through them: the file
// commands read and write those with the record stream directly. Each one
// does nothing and gives the neutral result; the readers and writers of the
// exchange formats replace them.

// Placeholder for importAndRefit: reads the file of the type into the
// current document and fits the views. Returns -1 (nothing read).
int importAndRefit(const char* path, int type);

// Placeholder for ExportDispatcher: writes the current document as a file of
// the type. Returns false (nothing written).
bool exportDocumentFile(int type, const char* path, int mode);
