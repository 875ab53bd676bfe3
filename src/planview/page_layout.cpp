/*
 * Turns a print job or the current view into a mapping from drawing to raster, then passes on the
 * rendered bands. For printing, setPage must pick a sheet first, because the band methods use the
 * offsets and clips it computes; bands arrive at the model's resolution and are stretched to
 * printer dots. For a picture, setUpFromView fixes size and scale, and takeBand streams pixels to
 * the writer, opening the picture on the first band and finishing it on the last or after a failed
 * write.
 */
#include "planview/page_layout.h"

#include <cmath>

#include "desktop/gdi.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "view3d/view_buffers.h"

namespace {

constexpr int kScrollBars = 19;

int truncate(double v) { return static_cast<int>(v); }

// The dots per inch of a printed page of the job: printer dots for the
// device offsets and clips, the model's resolution for the drawing.
double dots(double metres, int dpi) { return metres * kInchesPerMetre * dpi; }

}  // namespace

PageLayout::PageLayout(const PrintJobRecord& job) : job_(job) {
    printer = true;
    colour = job.printInColour;
    printerResolution = job.printerDpiX;
    pageWindow[0] = job.worldLeft;
    // World y grows upwards, so the bottom edge is the top less the height; paper metres divided
    // by the scale give world metres.
    pageWindow[1] = job.worldTop - job.printedHeight / job.scale;
    pageWindow[2] = job.worldLeft + job.printedWidth / job.scale;
    pageWindow[3] = job.worldTop;
}

void PageLayout::setPage(int column, int row) {
    const PrintJobRecord& j = job_;
    // A sheet outside the job leaves the previous mapping in force.
    if (column < 0 || row < 0 || column >= j.columns || row >= j.rows) return;
    // At scale 0.01 a page 0.2 m wide covers 20 m of drawing, so column 2 starts 40 m right of
    // column 0.
    originX = j.worldLeft - j.offsetX / j.scale + column * j.pageWidth / j.scale;
    originY = j.offsetY / j.scale + j.worldTop - row * j.pageHeight / j.scale;
    offsetX = truncate(dots(j.marginLeft, j.printerDpiX));
    offsetY = truncate(dots(j.marginTop, j.printerDpiY));
    scaleX = j.resolutionX * j.scale * kInchesPerMetre;
    scaleY = j.resolutionY * j.scale * kInchesPerMetre;
    syncSinkMapping();

    // The first sheet of a row or column starts at the offset, the last one
    // ends where the drawing ends.
    clipLeft = column == 0 ? truncate(dots(j.offsetX + j.marginLeft, j.printerDpiX)) : offsetX;
    double usedWidth = j.pageWidth;
    // Takes off the blank rest of the last column: 3 pages of 0.2 m holding 0.5 m after a 0.02 m
    // offset leave 0.08 m unused, so 0.12 m remains.
    if (column == j.columns - 1) usedWidth -= j.columns * j.pageWidth - j.printedWidth - j.offsetX;
    clipRight = truncate(dots(usedWidth + j.marginLeft, j.printerDpiX) + 0.5);
    clipTop = row == 0 ? truncate(dots(j.offsetY + j.marginTop, j.printerDpiY)) : offsetY;
    double usedHeight = j.pageHeight;
    if (row == j.rows - 1) usedHeight -= j.rows * j.pageHeight - j.printedHeight - j.offsetY;
    clipBottom = truncate(dots(usedHeight + j.marginTop, j.printerDpiY) + 0.5);
}

bool PageLayout::pageWindowCorners(Point2D& lowerLeft, Point2D& upperRight) const {
    if (isPrinter) {
        lowerLeft = {pageWindow[0], pageWindow[1]};
        upperRight = {pageWindow[2], pageWindow[3]};
    }
    return false;
}

void PageLayout::syncSinkMapping() {
    RenderSink::originX = originX;
    RenderSink::originY = originY;
    RenderSink::scaleX = scaleX;
    RenderSink::scaleY = scaleY;
}

bool PageLayout::getSize(int& width, int& height) {
    if (!isPrinter) return false;
    width = truncate(dots(job_.pageWidth, job_.resolutionX));
    height = truncate(dots(job_.pageHeight, job_.resolutionY));
    return true;
}

bool PageLayout::wantsBand(int top, int bottom) {
    if (!isPrinter) return false;
    const double ky = static_cast<double>(job_.printerDpiY) / job_.resolutionY;
    // Both tests are strict, so a band that merely touches the clip edge is skipped. With ky 4 and
    // offsetY 50, rows 100 to 200 cover dots 450 to 850.
    return offsetY + truncate(ky * top) < clipBottom && clipTop < offsetY + truncate(ky * bottom);
}

bool PageLayout::takeBand(DibBitmap* band, const desktop::Rect* rows) {
    if (!isPrinter || !currentDrawingDC || !band || !band->bits || !rows) return false;
    const double kx = static_cast<double>(job_.printerDpiX) / job_.resolutionX;
    const double ky = static_cast<double>(job_.printerDpiY) / job_.resolutionY;
    // Each edge is scaled from its own row number, so one band's bottom and the next one's top
    // land on the same dot.
    band->stretchBlit(offsetX + truncate(kx * rows->left), offsetY + truncate(ky * rows->top),
                      offsetX + truncate(kx * rows->right), offsetY + truncate(ky * rows->bottom));
    return true;
}

// ---------------------------------------------------------------------------
// PictureExportSink

bool PictureExportSink::setUpFromView(int pixelWidth, int pixelHeight, int dpiX, int dpiY) {
    resolutionX = dpiX;
    resolutionY = dpiY;
    width = pixelWidth / (dpiX * kInchesPerMetre);
    height = pixelHeight / (dpiY * kInchesPerMetre);
    desktop::Rect r;
    desktop::HWND window = currentDrawWindow();
    if (window) desktop::GetClientRect(window, &r);
    const Point2D topLeft = deviceToWorld(r.left, r.top);
    const Point2D bottomRight = deviceToWorld(r.right - kScrollBars, r.bottom - kScrollBars);
    originX = topLeft.x;
    originY = topLeft.y;
    // The metres and dpi cancel out: 2000 pixels over 100 m of view give 20 pixels per metre. Each
    // axis has its own scale, so a differing aspect ratio stretches the picture.
    scaleX = width / std::fabs(bottomRight.x - topLeft.x) * dpiX * kInchesPerMetre;
    scaleY = height / std::fabs(bottomRight.y - topLeft.y) * dpiY * kInchesPerMetre;
    return true;
}

bool PictureExportSink::isReady() {
    // The negated comparisons refuse a NaN size too.
    if (!writer_ || !(width > 0.0) || !(height > 0.0) || resolutionX < 1 || resolutionY < 1) return false;
    // A side beyond what a picture file holds is refused before the
    // renderer allocates anything for it.
    return dots(width, resolutionX) + 0.5 < kMaxPictureSide + 1.0 &&
           dots(height, resolutionY) + 0.5 < kMaxPictureSide + 1.0;
}

bool PictureExportSink::getSize(int& w, int& h) {
    if (!isReady()) return false;
    // Adding 0.5 recovers a pixel count that went through metres, where truncation alone could
    // lose one.
    w = truncate(dots(width, resolutionX) + 0.5);
    h = truncate(dots(height, resolutionY) + 0.5);
    return true;
}

bool PictureExportSink::finishPicture() {
    // -1 means no picture is open; it is set before finishing, so the next band begins a new
    // picture even if finishing fails.
    rowsWritten = -1;
    return writer_->finish();
}

bool PictureExportSink::takeBand(DibBitmap* band, const desktop::Rect* rows) {
    int totalWidth = 0, total = 0;
    if (!band || !band->bits || !rows || !getSize(totalWidth, total)) return false;
    const int depth = band->bitDepth;
    if (depth != 8 && depth != 32) return false;
    if (rowsWritten < 0) {
        if (!writer_->begin(total)) return false;
        rowsWritten = 0;
    }
    const int bandRows = rows->bottom - rows->top;
    bool ok = true;
    for (int y = 0; y < bandRows && y < band->height && ok; ++y) {
        const std::uint8_t* row = band->rowBits(y);
        for (int x = rows->left; x < rows->right && x < band->width && ok; ++x) {
            // 32-bit pixels lie as blue, green, red and a fourth byte that is skipped: pixel 3 has
            // its red at byte 14.
            if (depth == 8)
                ok = writer_->writeIndex(row[x]);
            else
                ok = writer_->writeRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        }
    }
    if (!ok) {
        finishPicture();
        return false;
    }
    // Pixels are streamed as they come, so bands must arrive from the top down without gaps.
    rowsWritten = rows->bottom;
    if (rowsWritten < total) return true;
    return finishPicture();
}
