#include "roads/pending_objects.h"

// Placeholder until the road network writes its objects: nothing reserved.
bool serializeNetworkObject(std::int32_t, const void*, Handle, std::int32_t&, bool, std::int32_t&) {
    return true;
}

// Placeholder until the road network writes its objects: nothing written.
bool writeNetworkObject(std::int32_t, const void*, Handle, std::int32_t&, std::int32_t) { return true; }
