// File codecs of the contour line record (136 bytes), its pieces (112 bytes)
// and break vertices (32 bytes).  The piece and vertex arrays are not part of
// the records: the array fields hold the growth step, a data word (0), the
// lock count (0, runtime state) and the capacity.  The decoders fill the
// scalar fields and the growth step and leave the arrays as they are; the
// capacity found in the file is handed back so that a reader can check it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/contour_line.h"
#include "records/record_codec.h"

constexpr std::size_t ContourLineFileSize = 136;
constexpr std::size_t ContourPieceFileSize = 112;
constexpr std::size_t ContourVertexFileSize = 32;

bool encodeRecord(const ContourLine& rec, RecordWriter& w);
// `fileCapacity` (optional) receives the piece capacity stored in the file.
bool decodeRecord(RecordReader& r, ContourLine& rec, std::int32_t* fileCapacity = nullptr);
bool encodeRecord(const ContourPiece& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, ContourPiece& rec, std::int32_t* fileCapacity = nullptr);
bool encodeRecord(const ContourVertex& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, ContourVertex& rec);
std::size_t recordFileSize(const ContourLine&);
std::size_t recordFileSize(const ContourPiece&);
std::size_t recordFileSize(const ContourVertex&);
