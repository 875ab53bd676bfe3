// A survey as a total station's export lists it: one "id;x;y;z" line per
// node of a square grid, row after row, for the program tests to open.
#pragma once

#include <cstdio>
#include <string>

// Writes nodes x nodes points `spacing` apart from (x0, y0), each at the
// height height(dx, dy) of its offset from there; false when the file
// cannot be written.
template <class Height>
bool writeSurveyGrid(const std::string& path, int nodes, double spacing, double x0, double y0, Height height) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    int id = 1;
    for (int j = 0; j < nodes; ++j)
        for (int i = 0; i < nodes; ++i) {
            const double dx = i * spacing, dy = j * spacing;
            std::fprintf(f, "%d;%.3f;%.3f;%.3f\n", id++, x0 + dx, y0 + dy, height(dx, dy));
        }
    return std::fclose(f) == 0;
}
