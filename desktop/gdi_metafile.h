#pragma once
// Metafiles: a recording device context whose drawing calls are kept as a
// list of records and can be played back into any other device context.
//
// A recording DC behaves as a device context without pixels: pens, brushes,
// fonts, modes, colours, the current position and the clip region are set on
// it as on any DC (and queries such as text metrics answer), while each
// drawing call (MoveToEx, LineTo, Polyline, Polygon, Rectangle, Ellipse, Arc,
// Pie, SetPixel, FillRect, FrameRect, InvertRect, PatBlt, TextOut, DrawText) is stored
// together with the state it draws with: pen, brush and font descriptions,
// colours resolved to plain RGB (PALETTEINDEX looked up in the recording
// DC's palette), mix mode, background mode, text alignment, fill mode and
// clip region. Playing a record selects objects of those descriptions into
// the target, sets its modes and performs the call, so the same calls
// recorded and played back give the same pixels as drawn directly. The
// target's own clip region stays in force (a recorded clip region is
// intersected with it), and the target's objects and modes are restored
// after playback.
#include <cstddef>

#include "desktop/types.h"

namespace desktop {

class MetaFile;
using HMETAFILE = MetaFile*;

// A new recording device context; reference (may be null) is the device the
// recording is meant for (its size answers GetDeviceCaps). Delete it with
// CloseMetaFile (which returns the recording) or DeleteDC (which drops it).
HDC CreateMetaFile(HDC reference = nullptr);
// Ends a recording: returns the metafile and deletes the recording DC;
// nullptr for a DC that is not recording.
HMETAFILE CloseMetaFile(HDC hdc);
// Plays every record into the device context. False for a bad handle.
bool PlayMetaFile(HDC hdc, HMETAFILE metafile);
// Frees a metafile. False for a bad handle.
bool DeleteMetaFile(HMETAFILE metafile);
// The number of drawing records of a metafile (0 for a bad handle).
std::size_t MetaFileRecordCount(HMETAFILE metafile);
// Whether the device context records into a metafile.
bool IsMetaFileDC(HDC hdc);

}  // namespace desktop
