// Every test program runs the desktop layer under the program's own name, as
// the program itself does at start-up: the CTest environment selects the
// backend and the settings folder through LUMBRIX_BACKEND and LUMBRIX_CONFIG_HOME.
#include "desktop/product.h"

namespace {

const bool kIdentitySet = [] {
    desktop::setProductIdentity({"Lumbrix", "lumbrix", "LUMBRIX"});
    return true;
}();

}  // namespace
