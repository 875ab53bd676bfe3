#include "planview/page_layout.h"

#include <cmath>

#include "desktop/gdi.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"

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
    pageWindow[1] = job.worldTop - job.printedHeight / job.scale;
    pageWindow[2] = job.worldLeft + job.printedWidth / job.scale;
    pageWindow[3] = job.worldTop;
}

void PageLayout::setPage(int column, int row) {
    const PrintJobRecord& j = job_;
    if (column < 0 || row < 0 || column >= j.columns || row >= j.rows) return;
    originX = j.worldLeft - j.offsetX / j.scale + column * j.pageWidth / j.scale;
    originY = j.offsetY / j.scale + j.worldTop - row * j.pageHeight / j.scale;
    offsetX = truncate(dots(j.marginLeft, j.printerDpiX));
    offsetY = truncate(dots(j.marginTop, j.printerDpiY));
    scaleX = j.resolutionX * j.scale * kInchesPerMetre;
    scaleY = j.resolutionY * j.scale * kInchesPerMetre;

    // The first sheet of a row or column starts at the offset, the last one
    // ends where the drawing ends.
    clipLeft = column == 0 ? truncate(dots(j.offsetX + j.marginLeft, j.printerDpiX)) : offsetX;
    double usedWidth = j.pageWidth;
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

bool PageLayout::pageSizePixels(int& width, int& height) {
    if (!isPrinter) return false;
    width = truncate(dots(job_.pageWidth, job_.resolutionX));
    height = truncate(dots(job_.pageHeight, job_.resolutionY));
    return true;
}

bool PageLayout::bandVisible(int firstRow, int lastRow) {
    if (!isPrinter) return false;
    const double ky = static_cast<double>(job_.printerDpiY) / job_.resolutionY;
    return offsetY + truncate(ky * firstRow) < clipBottom && clipTop < offsetY + truncate(ky * lastRow);
}

bool PageLayout::blitBand(desktop::HBITMAP band, const desktop::Rect& rows) {
    if (!isPrinter || !currentDrawingDC) return false;
    const double kx = static_cast<double>(job_.printerDpiX) / job_.resolutionX;
    const double ky = static_cast<double>(job_.printerDpiY) / job_.resolutionY;
    const int left = offsetX + truncate(kx * rows.left), top = offsetY + truncate(ky * rows.top);
    const int right = offsetX + truncate(kx * rows.right), bottom = offsetY + truncate(ky * rows.bottom);
    desktop::HDC source = desktop::CreateCompatibleDC(currentDrawingDC);
    if (!source) return false;
    desktop::HGDIOBJ old = desktop::SelectObject(source, band);
    // The band holds the rows of the rectangle, its first row at the top.
    const bool ok = desktop::StretchBlt(currentDrawingDC, left, top, right - left, bottom - top, source,
                                        rows.left, 0, rows.right - rows.left, rows.bottom - rows.top,
                                        desktop::SRCCOPY);
    desktop::SelectObject(source, old);
    desktop::DeleteDC(source);
    return ok;
}

// ---------------------------------------------------------------------------
// PictureTarget

bool PictureTarget::setUpFromView(int pixelWidth, int pixelHeight, int dpiX, int dpiY) {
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
    scaleX = width / std::fabs(bottomRight.x - topLeft.x) * dpiX * kInchesPerMetre;
    scaleY = height / std::fabs(bottomRight.y - topLeft.y) * dpiY * kInchesPerMetre;
    return true;
}

bool PictureTarget::pageSizePixels(int& w, int& h) {
    w = truncate(dots(width, resolutionX));
    h = truncate(dots(height, resolutionY));
    return true;
}

bool PictureTarget::finishPicture() {
    rowsWritten = -1;
    return writer_.finish();
}

bool PictureTarget::blitBand(desktop::HBITMAP band, const desktop::Rect& rows) {
    const int total = truncate(dots(height, resolutionY) + 0.5);
    if (rowsWritten < 0) {
        if (!writer_.begin(total)) return false;
        rowsWritten = 0;
    }
    desktop::BITMAP info;
    if (desktop::GetObject(band, sizeof info, &info) == 0 || !info.bmBits) return false;
    const int depth = info.bmBitsPixel;
    if (depth != 8 && depth != 32) return false;
    const auto* bits = static_cast<const std::uint8_t*>(info.bmBits);
    const int bandRows = rows.bottom - rows.top;
    bool ok = true;
    for (int y = 0; y < bandRows && y < info.bmHeight && ok; ++y) {
        // Stored bottom-up: the band's top row is its last stored row.
        const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(info.bmHeight - 1 - y) * info.bmWidthBytes;
        for (int x = rows.left; x < rows.right && x < info.bmWidth && ok; ++x) {
            if (depth == 8)
                ok = writer_.writeIndex(row[x]);
            else
                ok = writer_.writeRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        }
    }
    if (!ok) {
        finishPicture();
        return false;
    }
    rowsWritten = rows.bottom;
    if (rowsWritten < total) return true;
    return finishPicture();
}
