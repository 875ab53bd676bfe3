// The terrain-model record of the stream (type 1227): the constraint set
// (chain records and links), the point grid index and the header of the
// current network. The network itself is not stored; the reader rebuilds it
// from the chains. Arrays are written whole (free slots and hidden records
// too, with their next indices) under a 40-byte container head.
//
// The reader also takes the older revisions 1127 (no point grid) and 1027
// (the full network record 1026 instead of a rebuild). Nothing in the record
// is trusted: counts, capacities, segment sizes, indices and the chains'
// links are checked before anything is allocated or followed, and a record
// that fails a check fails its read: the document reader then passes over
// it and the surface is built again after the read.
#pragma once

#include <cstdint>
#include <string>

#include "docfile/stream_writers.h"
#include "platform/memory.h"

struct DocumentRecord;
class TerrainModel;

inline constexpr std::int16_t kTerrainModelRecord = 1227;
inline constexpr std::int16_t kTerrainModelRecordMiddle = 1127;
inline constexpr std::int16_t kTerrainModelRecordOldest = 1027;

// The records nested in it.
namespace TerrainRecordType {
inline constexpr std::int16_t ConstraintSet = 1021;
inline constexpr std::int16_t FreeHead = 1020;
inline constexpr std::int16_t ChainHead = 1019;
inline constexpr std::int16_t Link = 1024;
inline constexpr std::int16_t ChainRecord = 1025;
inline constexpr std::int16_t GridPoint = 1031;
inline constexpr std::int16_t Grid = 1032;
inline constexpr std::int16_t NetworkHeader = 1126;
inline constexpr std::int16_t Container = -1;
}  // namespace TerrainRecordType
inline constexpr std::int32_t kFreeHeadSize = 16;
inline constexpr std::int32_t kGridSize = 64;

inline constexpr std::int32_t kContainerHeadSize = 40;
inline constexpr std::int32_t kChainElementSize = 72;  // next-index pair and 1025
inline constexpr std::int32_t kLinkElementSize = 32;   // 1024 and 1019
inline constexpr std::int32_t kGridPointElementSize = 64;
inline constexpr std::int32_t kBucketElementSize = 16;
inline constexpr std::int32_t kNetworkHeaderSize = 160;

// The capacity a container of `count` elements in segments of `segment`
// elements has room for: its segments in use, one at least (the count itself
// for an array without segments). A store keeps the room of a larger model
// after a build shrank it; the writer writes no more than this and the reader
// sizes a store to no more, so the room of a file is what its elements need.
inline std::int32_t containerRoom(std::int32_t count, std::int32_t segment) {
    if (segment <= 0) return count;
    const std::int64_t segments = (static_cast<std::int64_t>(count > 0 ? count : 1) + segment - 1) / segment;
    const std::int64_t room = segments * segment;
    return room > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(room);
}

// Pass 1 and pass 2 of record 1227; a document without a model writes
// nothing.
bool serializeTerrainModelRecord(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeTerrainModelRecord(DocumentRecord& doc, StreamPass2& p);

// Reads one terrain-model record (1027, 1127 or 1227) into the current
// document's model. False, with the reason in terrainRecordError(), when the
// record is damaged or its network cannot be rebuilt: no partial network
// becomes current, and the model's stores and point grid are left empty.
bool readTerrainModelRecord(std::int32_t file, Handle buffer);
// Why the last terrain-model record was refused (empty after a success).
const std::string& terrainRecordError();
