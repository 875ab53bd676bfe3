/*
 * Keeps the program's identity in one static object and derives from it the environment variable
 * names and the per-user folders.
 */
#include "desktop/product.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace desktop {

namespace {

ProductIdentity& identity() {
    static ProductIdentity id{"", "desktop", ""};
    return id;
}

}  // namespace

void setProductIdentity(ProductIdentity id) {
    // An empty folder name would make the state path end at the shared parent folder, so the
    // default is put back.
    if (id.configFolder.empty()) id.configFolder = "desktop";
    identity() = std::move(id);
}

const ProductIdentity& productIdentity() { return identity(); }

// With prefix "APP", the name "STATE_HOME" reads APP_STATE_HOME.
const char* productEnvironment(const char* name) {
    const std::string& prefix = identity().envPrefix;
    if (prefix.empty() || !name) return nullptr;
    return std::getenv((prefix + "_" + name).c_str());
}

std::string userHomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string userStateFolder() {
    if (const char* own = productEnvironment("STATE_HOME"); own && *own) return own;
    const std::string& folder = identity().configFolder;
    // A relative XDG path is ignored, and the home folder is used instead.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/" + folder;
    return userHomeFolder() + "/.local/state/" + folder;
}

}  // namespace desktop
