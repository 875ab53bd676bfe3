// Entry point of the program: the rest of the command line is one document path.
#include <string>

#include "app/frame.h"
#include "desktop/product.h"

int main(int argc, char** argv) {
    desktop::setProductIdentity({"Lumbrix", "lumbrix", "LUMBRIX"});
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(commandLine);
}
