// Entry point of the program. Until the frame is built it starts and exits cleanly.
#include "desktop/product.h"

int main(int, char**) {
    desktop::setProductIdentity({"Lumbrix", "lumbrix", "LUMBRIX"});
    return 0;
}
