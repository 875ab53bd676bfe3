#pragma once
// The name of the program that runs on the desktop layer. The layer knows no
// program of its own: the program tells it its name at start-up, before the
// first window or setting is used (tests do the same in their set-up).
//
// - title: the title of the display window (SDL2 backend);
// - configFolder: the folder under the XDG configuration folder that holds
//   the settings store;
// - envPrefix: the prefix of the layer's environment variables
//   (<prefix>_BACKEND, <prefix>_CONFIG_HOME).
//
// Until it is set, the title is empty, the folder "desktop" and no
// environment variable is read.
#include <string>

namespace desktop {

struct ProductIdentity {
    std::string title;
    std::string configFolder;
    std::string envPrefix;
};

void setProductIdentity(ProductIdentity identity);
const ProductIdentity& productIdentity();
// The value of the layer's environment variable <prefix>_<name>; null when it
// is not set or no prefix is known.
const char* productEnvironment(const char* name);

}  // namespace desktop
