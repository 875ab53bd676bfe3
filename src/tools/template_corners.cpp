/*
 * Turns the shown world rectangle and the template's angle into four rotated corners, leaving them
 * untouched without a document or with an empty bitmap.
 */
#include "tools/template_corners.h"

#include <cmath>

#include "database/document_record.h"
#include "io/raster_template.h"
#include "planview/view_bitmaps.h"

void updateTemplateCorners() {
    if (!currentDocument) return;
    RasterTemplate& t = documentTemplate(currentDocument);
    const TemplateBitmap& b = currentDocument->viewBitmaps.raster;
    if (b.width <= 0 || b.height <= 0) return;
    const double* w = b.worldCorners;  // x0, y0, x1, y1
    const double cx = (w[0] + w[2]) / 2.0, cy = (w[1] + w[3]) / 2.0;
    // Half the full width in world units: a rectangle 100 wide, with source width 1000 and shown
    // width 500, gives 100 * 1000 / 500 / 2 = 100.
    const double d = std::fabs(w[2] - w[0]) * t.sourceWidth / b.width / 2.0;
    const double m = std::fabs(w[3] - w[1]) * t.sourceHeight / b.height / 2.0;
    const double c = std::cos(t.angle), s = std::sin(t.angle);
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const double x = signs[i][0] * d, y = signs[i][1] * m;
        t.corners[i] = {cx + c * x - s * y, cy + s * x + c * y};
    }
}
