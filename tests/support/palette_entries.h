// The colours of the program's palette as the screen tests judge them: read
// from the palette file itself, not from the program's own table.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "desktop/gdi.h"

// The palette entry of a colour number; an impossible colour when the file
// has no such entry.
inline desktop::Color paletteEntry(int index) {
    std::ifstream in(std::string(LUMBRIX_SOURCE_DIR) + "/resources/palettes/128.gpl");
    std::string line;
    int n = -1;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        int r, g, b;
        if (!(s >> r >> g >> b)) continue;
        if (++n == index) return desktop::rgb(r, g, b);
    }
    return desktop::rgb(1, 2, 3);
}
