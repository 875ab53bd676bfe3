// The independent image library (Python's PIL, from the system's Python) as
// a judge of the images the program writes and a maker of the images it
// reads.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/gdi.h"

namespace pil {

// What a Python run printed (standard output and error together) and whether
// it exited with status 0.
struct PythonRun {
    bool ok = false;
    std::string output;
};

// Single-quotes a text for the shell.
inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs a Python snippet with one argument (sys.argv[1]). The system's Python
// holds the Debian package of PIL.
inline PythonRun runPython(const std::string& code, const std::string& argument) {
    const std::string cmd = "/usr/bin/python3 -c " + shellQuoted(code) + " " + shellQuoted(argument) + " 2>&1";
    PythonRun run;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        run.output = "popen failed";
        return run;
    }
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) run.output += buf;
    run.ok = pclose(p) == 0;
    return run;
}

// The pixels of an image file decoded by the library, as rows of RGB colours;
// empty when the library cannot read it.
inline std::vector<std::vector<desktop::Color>> decodeImage(const std::string& path) {
    const PythonRun run = runPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
        "print(im.width, im.height)\nprint(' '.join('%02x%02x%02x' % p for p in im.getdata()))\n",
        path);
    std::vector<std::vector<desktop::Color>> rows;
    if (!run.ok) return rows;
    // Parsed with strtol/strtoul, which read no further than the number (a
    // scanf over the whole text would measure it again at every pixel).
    const char* text = run.output.c_str();
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text) return rows;
    text = end;
    const long h = std::strtol(text, &end, 10);
    if (end == text || w < 0 || h < 0) return rows;
    text = end;
    rows.assign(static_cast<std::size_t>(h), std::vector<desktop::Color>(static_cast<std::size_t>(w)));
    for (auto& row : rows)
        for (desktop::Color& pixel : row) {
            const unsigned long v = std::strtoul(text, &end, 16);
            if (end == text) return rows;
            text = end;
            pixel = desktop::rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        }
    return rows;
}

// The pixels of an image file decoded by the library with their alpha, as
// 0xAARRGGBB row by row; empty when the library cannot read it.
inline std::vector<std::uint32_t> decodeImageArgb(const std::string& path, int* width, int* height) {
    const PythonRun run = runPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
        "print(im.width, im.height)\n"
        "print(' '.join('%02x%02x%02x%02x' % (p[3], p[0], p[1], p[2]) for p in im.getdata()))\n",
        path);
    std::vector<std::uint32_t> pixels;
    *width = *height = 0;
    if (!run.ok) return pixels;
    const char* text = run.output.c_str();
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text) return pixels;
    text = end;
    const long h = std::strtol(text, &end, 10);
    if (end == text || w < 0 || h < 0) return pixels;
    text = end;
    for (long i = 0; i < w * h; ++i) {
        const unsigned long v = std::strtoul(text, &end, 16);
        if (end == text) return {};
        text = end;
        pixels.push_back(static_cast<std::uint32_t>(v));
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return pixels;
}

}  // namespace pil
