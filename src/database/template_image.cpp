/*
 * Keeps one raster template per document record in a table that lives as long as the program, and
 * moves the current document's template along with the drawing.
 */
#include "database/template_image.h"

#include <memory>
#include <unordered_map>

#include "database/document_record.h"

namespace {

std::unordered_map<const DocumentRecord*, std::unique_ptr<RasterTemplate>>& templates() {
    static std::unordered_map<const DocumentRecord*, std::unique_ptr<RasterTemplate>> all;
    return all;
}

}  // namespace

RasterTemplate& documentTemplate(const DocumentRecord* doc) {
    // The table holds pointers, so a reference given out stays good while other documents are
    // added, until disposeTemplateCode erases its entry.
    std::unique_ptr<RasterTemplate>& t = templates()[doc];
    if (!t) t = std::make_unique<RasterTemplate>();
    return *t;
}

void disposeTemplateCode(const DocumentRecord* doc) { templates().erase(doc); }

void shiftRasterTemplate(double dx, double dy) {
    if (!currentDocument) return;
    TemplateBitmap& b = currentDocument->viewBitmaps.raster;
    b.worldCorners[0] += dx;
    b.worldCorners[2] += dx;
    b.worldCorners[1] += dy;
    b.worldCorners[3] += dy;
    for (Point2D& p : documentTemplate(currentDocument).corners) p = {p.x + dx, p.y + dy};
}
