#pragma once
// The standard byte form of metafiles (see gdi_metafile.h for recording and
// playback).
//
// A metafile travels to other programs (the clipboard's metafile picture, a
// picture file) as a standard Windows metafile: an 18-byte header (memory
// type 1, header size 9 words, version 0x0300, size and longest record in
// 16-bit words, the object count) followed by 16-bit records, each its size
// in words (32 bits), its function number and its parameters, ended by a
// record of function 0. Coordinates are 16-bit: they are clamped to
// -32768..32767 (the plan view never hands the device more than +-16300).
// Pens, brushes (solid, hatched, null, and patterns as 32-bit device-
// independent bitmaps) and fonts become objects created, selected and
// deleted as the drawing state changes; modes and colours their set records;
// a clip region a saved state narrowed by IntersectClipRect and
// ExcludeClipRect; FillRect, FrameRect and InvertRect become PatBlt. A
// polyline longer than 32767 points is written in pieces; a polygon longer
// than that cannot be written and is left out.
#include <cstddef>
#include <vector>

#include "desktop/gdi_metafile.h"

namespace desktop {

// The metafile as standard bytes; empty for a bad handle.
std::vector<unsigned char> GetMetaFileBitsEx(HMETAFILE metafile);
// A metafile read from standard bytes (the records this side writes, the
// window origin, extent and mapping records ignored, unknown records
// skipped). Every record's size, every count, string length and object index
// is checked against the bytes there: a malformed metafile gives nullptr.
HMETAFILE SetMetaFileBitsEx(std::size_t size, const unsigned char* bytes);

}  // namespace desktop
