#include "io/picture_export.h"

#include <cmath>

#include "database/document_record.h"
#include "desktop/gdi.h"
#include "desktop/window.h"
#include "io/bmp_writer.h"
#include "io/export_dispatcher.h"
#include "io/picture_dialog.h"
#include "planview/drawing_primitives.h"
#include "planview/page_layout.h"
#include "tools/input_wcontrol.h"
#include "view3d/shaded_renderer.h"

namespace dt = desktop;

namespace {

constexpr int kCalculatingPrompt = 6031;
// The view window's scroll bars, which are not part of the picture.
constexpr int kScrollBars = 19;
constexpr double kMillimetresPerInch = 25.4;

// The writer of the export in progress, which the dialog's size callback asks.
BmpWriter* currentRasterWriter = nullptr;

class CurrentWriterScope {
public:
    explicit CurrentWriterScope(BmpWriter* writer) { currentRasterWriter = writer; }
    ~CurrentWriterScope() { currentRasterWriter = nullptr; }
    CurrentWriterScope(const CurrentWriterScope&) = delete;
    CurrentWriterScope& operator=(const CurrentWriterScope&) = delete;
};

int bitsOfCurrentView() { return currentDocument && currentDocument->viewKind == kShadingView ? 24 : 8; }

// Dots per inch of one axis of the display: pixels / millimetres x 25.4,
// rounded.
int screenDpi(dt::HDC screen, int pixelsIndex, int millimetresIndex) {
    const int millimetres = dt::GetDeviceCaps(screen, millimetresIndex);
    if (millimetres <= 0) return 0;
    return static_cast<int>(
        dt::GetDeviceCaps(screen, pixelsIndex) / static_cast<double>(millimetres) * kMillimetresPerInch + 0.5);
}

// The dialog's starting values: the view's size in pixels (the window's
// client area less the scroll bars), the screen resolution and the size
// callback.
bool describeView(PictureSettings& settings) {
    dt::HDC screen = dt::GetDC(nullptr);
    const int dpiX = screenDpi(screen, dt::HORZRES, dt::HORZSIZE);
    const int dpiY = screenDpi(screen, dt::VERTRES, dt::VERTSIZE);
    dt::ReleaseDC(nullptr, screen);
    dt::Rect client;
    dt::HWND window = currentDrawWindow();
    if (!window || !dt::GetClientRect(window, &client)) return false;
    const PictureSize pixels{static_cast<double>(client.width() - kScrollBars),
                             static_cast<double>(client.height() - kScrollBars)};
    return settings.setViewSize(PictureUnit::Pixel, pixels) && settings.setScreenResolution(dpiX, dpiY) &&
           settings.setSizeCallback(&pictureSizeCallback);
}

}  // namespace

std::int32_t pictureSizeCallback(int width, int height) {
    if (!currentRasterWriter) return 0;
    return currentRasterWriter->sizeEstimator()(width, height, bitsOfCurrentView());
}

bool exportPicture(const char* path) {
    if (!path || !currentDocument) return false;
    PictureSettings settings;
    BmpWriter writer;
    CurrentWriterScope current(&writer);
    if (!describeView(settings) || !runPictureDialog(settings)) {
        // Cancelled: nothing to tell.
        noteExportFailureShown();
        return false;
    }
    int dpiX = 0, dpiY = 0;
    PictureSize pixels;
    settings.resolution(dpiX, dpiY);
    settings.desiredSize(PictureUnit::Pixel, pixels);
    const int width = static_cast<int>(pixels.width), height = static_cast<int>(pixels.height);
    writer.setFileName(path);
    writer.setSize(width, height);
    writer.setBitsPerPixel(bitsOfCurrentView());
    writer.setResolution(dpiX, dpiY);

    PictureExportSink sink(&writer);
    sink.setUpFromView(width, height, dpiX, dpiY);
    // A picture the sink refuses (a side too long) fails with the export's
    // own message.
    if (!sink.isReady()) return false;
    PromptOut(kCalculatingPrompt, 0, 0);
    const int rendered = render3d(&sink);
    inputBarClearPrompt();
    if (rendered == kRenderComplete && writer.finished()) return true;
    // A cancelled rendering writes nothing and says nothing; a file that
    // could not be written is told by the export.
    if (!writer.fileFailed()) noteExportFailureShown();
    return false;
}
