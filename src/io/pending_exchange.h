#pragma once
// Stand-ins for the readers and writers of the exchange formats that are not
// built yet: each tells the user, naming the file, that this version cannot
// handle it, and fails. The code that builds a reader or writer deletes its
// stand-in here.
#include <cstdint>

// Stand-in for export3DModel(): writes the 3D site model into the drawing of
// the export in progress (DXF 3D, type 4). Shows that this version cannot
// write the file and returns false, so that the export fails and the target
// stays as it was.
bool export3DModel();

// Stand-in for writeDocumentFile(open file, library-part flag, quiet): writes
// the document into the open file, as a terrain-model library part when the
// flag is set. The export of type 1 uses it; the bare record stream of type 2
// has its own writer. Shows that terrain models cannot be written yet and
// returns false (nothing written).
bool writeDocumentFile(std::int32_t fileRef, bool libraryPart, bool quiet);

// Stand-in for readDocumentFile(path, library-part flag): reads a terrain-model
// library part (flag set) or a bare record stream into the current document.
// Shows that the file cannot be opened by this version and returns false
// (nothing read).
bool readDocumentFile(const char* path, bool libraryPart);
