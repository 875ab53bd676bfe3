#pragma once
// Stand-ins for the readers and writers of the exchange formats that are not
// built yet: each tells the user, naming the file, that this version cannot
// handle it, and fails. The code that builds a reader or writer deletes its
// stand-in here.

// Stand-in for export3DModel(): writes the 3D site model into the drawing of
// the export in progress (DXF 3D, type 4). Shows that this version cannot
// write the file and returns false, so that the export fails and the target
// stays as it was.
bool export3DModel();
