#include "desktop/product.h"

#include <cstdlib>

namespace desktop {

namespace {

ProductIdentity& identity() {
    static ProductIdentity id{"", "desktop", ""};
    return id;
}

}  // namespace

void setProductIdentity(ProductIdentity id) {
    if (id.configFolder.empty()) id.configFolder = "desktop";
    identity() = std::move(id);
}

const ProductIdentity& productIdentity() { return identity(); }

const char* productEnvironment(const char* name) {
    const std::string& prefix = identity().envPrefix;
    if (prefix.empty() || !name) return nullptr;
    return std::getenv((prefix + "_" + name).c_str());
}

}  // namespace desktop
