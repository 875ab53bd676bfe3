#pragma once
// The page layout of a print job: the world origin, scales, device offset and
// clip rectangle of the sheet being printed, which every transform and
// primitive uses while the layout is current (currentPageLayout). Seen as a
// render target it lets the banded 3D renderer print a 3D view band by band;
// a second render target writes a picture of the 3D view to a file.
#include <cstdint>

#include "desktop/types.h"
#include "planview/print_model.h"
#include "planview/view_transform.h"

// Where the banded 3D renderer delivers its image. A band is a DIB section
// of 8 or 32 bits per pixel, stored bottom-up; rows are image rows counted
// from the top of the whole image.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;
    virtual bool isActive() = 0;
    virtual bool pageSizePixels(int& width, int& height) = 0;
    virtual bool bandVisible(int firstRow, int lastRow) = 0;
    virtual bool blitBand(desktop::HBITMAP band, const desktop::Rect& rows) = 0;
};

class PageLayout : public PageMapping, public RenderTarget {
public:
    explicit PageLayout(const PrintJobRecord& job);

    // Lays out sheet (column, row); indexes outside the job change nothing.
    void setPage(int column, int row);
    // The world rectangle of the whole printed range (with isPrinter);
    // always false, the points are what callers use.
    bool pageWindowCorners(Point2D& lowerLeft, Point2D& upperRight) const;

    bool isActive() override { return isPrinter; }
    bool pageSizePixels(int& width, int& height) override;
    bool bandVisible(int firstRow, int lastRow) override;
    bool blitBand(desktop::HBITMAP band, const desktop::Rect& rows) override;

    const PrintJobRecord& job() const { return job_; }
    desktop::Rect clipRect() const { return {clipLeft, clipTop, clipRight, clipBottom}; }

    bool isPrinter = false;
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;

private:
    PrintJobRecord job_;
};

// The picture writer of the picture export: started with the image's row
// count, then fed pixels row by row from the top, then finished.
class PictureWriter {
public:
    virtual ~PictureWriter() = default;
    virtual bool begin(int rows) = 0;
    virtual bool writeRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;
    virtual bool writeIndex(std::uint8_t index) = 0;
    virtual bool finish() = 0;
};

class PictureTarget : public RenderTarget {
public:
    explicit PictureTarget(PictureWriter& writer) : writer_(writer) {}

    // The picture of the active view's client area (less the scroll bars) at
    // pixelWidth x pixelHeight and the resolutions.
    bool setUpFromView(int pixelWidth, int pixelHeight, int dpiX, int dpiY);

    bool isActive() override { return true; }
    bool pageSizePixels(int& width, int& height) override;
    bool bandVisible(int, int) override { return true; }
    bool blitBand(desktop::HBITMAP band, const desktop::Rect& rows) override;

    double width = 0.0, height = 0.0;  // metres
    int resolutionX = 72, resolutionY = 72;
    double originX = 0.0, originY = 0.0;  // world top-left corner
    double scaleX = 1.0, scaleY = 1.0;    // pixels per world unit
    int rowsWritten = -1;

private:
    bool finishPicture();

    PictureWriter& writer_;
};
