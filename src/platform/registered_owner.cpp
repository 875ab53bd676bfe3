#include "platform/registered_owner.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "desktop/registry.h"

namespace {

void textIntoHandle(Handle h, const std::string& text) {
    if (!h) return;
    const int32_t need = static_cast<int32_t>(text.size() + 1);
    // A value larger than its Handle: the Handle grows to take it.
    if (getHandleSize(h) < need) setHandleSize(h, need);
    std::memcpy(h->data, text.c_str(), static_cast<std::size_t>(need));
}

}  // namespace

void readRegisteredOwner(Handle owner, Handle organisation) {
    textIntoHandle(owner, desktop::registeredOwner());
    textIntoHandle(organisation, desktop::registeredOrganization());
}
