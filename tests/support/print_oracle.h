// Independent readers of the print files the program writes: poppler's
// pdfinfo and pdftoppm for PDF, Ghostscript for PostScript. Pages come back
// as rows of grey pixels, rendered by those tools.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/pil_images.h"

namespace print_oracle {

using Pixels = std::vector<std::vector<desktop::Color>>;

// Standard output of a command line, and whether it exited with status 0.
inline pil::PythonRun runCommand(const std::string& command) {
    pil::PythonRun run;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return run;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) run.output += buf;
    run.ok = pclose(p) == 0;
    return run;
}

// The value of a "Key: value" line of pdfinfo's report, or empty.
inline std::string pdfInfoField(const std::string& pdf, const std::string& key) {
    const pil::PythonRun run = runCommand("pdfinfo " + pil::shellQuoted(pdf));
    if (!run.ok) return {};
    const std::string needle = key + ":";
    std::size_t at = run.output.find(needle);
    if (at == std::string::npos) return {};
    at += needle.size();
    while (at < run.output.size() && run.output[at] == ' ') ++at;
    return run.output.substr(at, run.output.find('\n', at) - at);
}

// Page count of a PDF as pdfinfo reads it; -1 when it cannot read the file.
inline int pdfPageCount(const std::string& pdf) {
    const std::string pages = pdfInfoField(pdf, "Pages");
    return pages.empty() ? -1 : std::atoi(pages.c_str());
}

// Page size in points ("595.28 x 841.89 pts (A4)" -> 595.28, 841.89).
inline bool pdfPageSize(const std::string& pdf, double& width, double& height) {
    const std::string size = pdfInfoField(pdf, "Page size");
    return std::sscanf(size.c_str(), "%lf x %lf", &width, &height) == 2;
}

// A binary grey map ("P5", 8 bits) as rows of grey colours; empty when the
// file is not one.
inline Pixels readGreyMap(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The header's words; a "#" starts a comment to the end of its line.
    auto word = [&in]() {
        std::string w;
        while (in >> w && w[0] == '#') in.ignore(1 << 20, '\n');
        return w;
    };
    const std::string magic = word();
    const int width = std::atoi(word().c_str()), height = std::atoi(word().c_str());
    const int maxValue = std::atoi(word().c_str());
    if (magic != "P5" || maxValue != 255 || width <= 0 || height <= 0) return {};
    in.get();  // the single white space before the pixels
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return {};
    Pixels rows(static_cast<std::size_t>(height), std::vector<desktop::Color>(static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned g = bytes[static_cast<std::size_t>(y) * width + x];
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = desktop::rgb(g, g, g);
        }
    return rows;
}

// One page (1-based) of a PDF rendered in grey by pdftoppm at the resolution.
inline Pixels pdfPage(const std::string& pdf, int page, int dpi, const std::string& scratchStem) {
    const std::string n = std::to_string(page);
    const pil::PythonRun run = runCommand("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + n +
                                          " -l " + n + " " + pil::shellQuoted(pdf) + " " +
                                          pil::shellQuoted(scratchStem));
    if (!run.ok) return {};
    return readGreyMap(scratchStem + ".pgm");
}

// Every page of a PostScript file rendered by Ghostscript at the resolution.
inline std::vector<Pixels> postScriptPages(const std::string& ps, int dpi, const std::string& scratchStem) {
    std::vector<Pixels> pages;
    const pil::PythonRun run = runCommand(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r" + std::to_string(dpi) +
        " -sOutputFile=" + pil::shellQuoted(scratchStem + "-%d.pgm") + " " + pil::shellQuoted(ps));
    if (!run.ok) return pages;
    for (int i = 1;; ++i) {
        const std::string pgm = scratchStem + "-" + std::to_string(i) + ".pgm";
        if (!std::filesystem::exists(pgm)) break;
        pages.push_back(readGreyMap(pgm));
    }
    return pages;
}

// Whether a pixel is dark (a drawn line) or light (paper).
inline bool dark(desktop::Color c) {
    return desktop::redOf(c) < 96 && desktop::greenOf(c) < 96 && desktop::blueOf(c) < 96;
}

}  // namespace print_oracle
