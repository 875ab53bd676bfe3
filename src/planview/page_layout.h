#pragma once
// The page layout of a print job: the world origin, scales, device offset and
// clip rectangle of the sheet being printed, which every transform and
// primitive uses while the layout is current (currentPageLayout). As a render
// sink it lets the banded 3D renderer print a 3D view band by band; a second
// sink writes a picture of the 3D view to a file.
#include <cstdint>

#include "desktop/types.h"
#include "planview/print_model.h"
#include "database/view_mapping.h"
#include "view3d/render_state.h"

// The page's mapping serves the plan drawing and, as the sink's origin and
// scales (kept equal to it by setPage), the projection of a printed 3D view.
class PageLayout : public PageMapping, public RenderSink {
public:
    using PageMapping::originX;
    using PageMapping::originY;
    using PageMapping::scaleX;
    using PageMapping::scaleY;

    explicit PageLayout(const PrintJobRecord& job);

    // Lays out sheet (column, row); indexes outside the job change nothing.
    void setPage(int column, int row);
    // The world rectangle of the whole printed range (with isPrinter);
    // always false, the points are what callers use.
    bool pageWindowCorners(Point2D& lowerLeft, Point2D& upperRight) const;

    // A sink while printing: the page in pixels of the job's resolution;
    // the bands whose rows, on the printer, overlap the clip rows; a band is
    // stretched onto the printer page.
    bool isReady() override { return isPrinter; }
    bool getSize(int& width, int& height) override;
    bool wantsBand(int top, int bottom) override;
    bool takeBand(DibBitmap* band, const desktop::Rect* rows) override;

    const PrintJobRecord& job() const { return job_; }
    desktop::Rect clipRect() const { return {clipLeft, clipTop, clipRight, clipBottom}; }

    bool isPrinter = false;
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;

private:
    // Copies the page's origin and scales into the sink's.
    void syncSinkMapping();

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

// The longest side of an exported picture in pixels.
inline constexpr int kMaxPictureSide = 65535;

// The sink of the picture export: the rendered image goes band by band to a
// picture writer, which is finished after the image's last row. Its origin
// (the world top-left corner) and scales (pixels per world unit) place the
// projected view in the picture.
class PictureExportSink : public RenderSink {
public:
    explicit PictureExportSink(PictureWriter* writer) : writer_(writer) {}

    // The picture of the active view's client area (less the scroll bars) at
    // pixelWidth x pixelHeight and the resolutions.
    bool setUpFromView(int pixelWidth, int pixelHeight, int dpiX, int dpiY);

    // Ready with a writer, a size above 0, resolutions of at least 1 dpi and
    // no side over kMaxPictureSide pixels.
    bool isReady() override;
    // The picture in pixels (rounded); false unless ready.
    bool getSize(int& width, int& height) override;
    bool wantsBand(int, int) override { return true; }
    // Writes the band's rows from the top (8-bit images their palette
    // indexes, 32-bit ones red, green and blue); false when the writer fails.
    bool takeBand(DibBitmap* band, const desktop::Rect* rows) override;

    double width = 0.0, height = 0.0;  // metres
    int resolutionX = 72, resolutionY = 72;
    int rowsWritten = -1;  // -1 before the first band and after the last

private:
    bool finishPicture();

    PictureWriter* writer_;
};
