// A site with one labelled contour for the tests of contour settings: a site
// 2 km wide from 0 to 20 m high, contours every 0.5 m labelled every fourth
// (every 2 m), and a closed contour at 12 m well inside it, labelled as the
// contour finder hands it over.
#pragma once

#include <vector>

#include "contours/contour_labels.h"
#include "database/document_record.h"
#include "database/item_insertion.h"
#include "support/contour_lines.h"
#include "support/site_grid.h"

// Inserts the contour into the current document (doc) with its labels; the
// contour's table index, or -1.
inline long addLabelledContour(DocumentRecord* doc) {
    doc->settings.contourStep = 0.5;
    doc->settings.contourLabelStep = 4;
    doc->settings.showContourLabels = 1;
    installSiteBoundary(doc, 3, 3, 0, 0, 2000, 2000, 0, 20, std::vector<double>(25, 0.0));
    double first = 0, interval = 0;
    const int levels = countLabelLevels(first, interval);
    ContourLine loop;
    makeContour(loop, {{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}, {500, 500}}, true, 12.0);
    const bool labelled = placeContourLabels(&loop, first, interval, levels, nullptr) > 0;
    const long index = labelled ? insertItem(&loop.header) : -1;
    freeContourLine(&loop);
    return index;
}
