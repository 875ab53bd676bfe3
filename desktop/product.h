#pragma once
// The name of the program that runs on the desktop layer. The layer knows no
// program of its own: the program tells it its name at start-up, before the
// first window or setting is used (tests do the same in their set-up).
//
// - title: the title of the display window (SDL2 backend);
// - configFolder: the folder under the XDG configuration folder that holds
//   the settings store;
// - envPrefix: the prefix of the layer's environment variables
//   (<prefix>_BACKEND, <prefix>_CONFIG_HOME, <prefix>_STATE_HOME).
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

// The user's home folder: $HOME, else the password entry's, else "/tmp".
std::string userHomeFolder();
// The folder for the program's per-user state (files kept between runs that
// are not settings, such as copies of unsaved work): <prefix>_STATE_HOME when
// set, otherwise $XDG_STATE_HOME/<folder>, otherwise ~/.local/state/<folder>.
// Not created here.
std::string userStateFolder();

}  // namespace desktop
