#pragma once
// The picture export of the active 3D view (mesh, contour or shaded): the
// picture dialog gives the size and resolution, and the view is rendered
// band by band into a BMP file, 24-bit for the shaded view and 8-bit
// palette indexes for the others.
#include <cstdint>

// Asks for the picture's size and resolution and writes the active 3D view
// as a BMP file at path (the export's temporary file). False when the user
// cancelled the dialog or the rendering (no message), or when the file
// could not be made or written (the export then says the disk is full).
bool exportPicture(const char* path);

// The file-size callback of the picture dialog: the current writer's size
// for width x height at the depth of the document's view (24 bits for the
// shaded view, else 8); 0 while no picture is being exported.
std::int32_t pictureSizeCallback(int width, int height);
