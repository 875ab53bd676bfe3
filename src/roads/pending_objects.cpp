#include "roads/pending_objects.h"

// Placeholders until the road network writes its crossings: nothing
// reserved, nothing written.
bool serializeCrossingObject(const void*, Handle, std::int32_t&, bool, std::int32_t&) { return true; }
bool writeCrossingObject(const void*, Handle, std::int32_t&, std::int32_t) { return true; }
