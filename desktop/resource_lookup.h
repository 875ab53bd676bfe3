#pragma once
// A watch on the resource lookups by numeric id, for tests that need to know
// which resources the program asks for (see desktop/resources.h).
#include <string_view>

namespace desktop {

// Sees every lookup by numeric id (type and id) before it answers, found or
// not. Returns the observer it replaces; nullptr removes it.
using ResourceLookupObserver = void (*)(std::string_view type, int id);
ResourceLookupObserver setResourceLookupObserver(ResourceLookupObserver observer);

}  // namespace desktop
