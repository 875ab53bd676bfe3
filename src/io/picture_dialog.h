#pragma once
// The picture dialog (8000) of the 3D view export: the picture's size in cm,
// inches or pixels or as a percentage of the view, its resolution in dpi,
// and the file size that follows. It works on a PictureSettings record that
// the caller fills with the view size in pixels, the screen resolution and
// a file-size callback; on OK the record holds the chosen size in all three
// units and the resolution. The sizes confirmed last are offered again
// while the view keeps its size.
#include <cstdint>

#include "desktop/types.h"

enum class PictureUnit : std::int32_t { Cm = 1, Inch = 2, Pixel = 3 };

// A size in one unit.
struct PictureSize {
    double width = 0.0;
    double height = 0.0;
};

// The file size in bytes of a picture of width x height pixels; 0 when such
// a picture cannot be written.
using PictureSizeCallback = std::int32_t (*)(int width, int height);

// The settings of one picture export. Each value has a validity bit; a
// setter refuses (false, nothing changed) a negative view size, a desired
// size or scale of 0 or less, an unknown unit, a resolution below 1 dpi on
// either axis, a file size below 1 and a null callback; a getter gives false
// for a value never set.
class PictureSettings {
public:
    static constexpr std::uint32_t kViewCm = 0x1, kViewInch = 0x2, kViewPixel = 0x4;
    static constexpr std::uint32_t kDesiredCm = 0x8, kDesiredInch = 0x10, kDesiredPixel = 0x20;
    static constexpr std::uint32_t kScale = 0x40, kUnit = 0x80, kScreenResolution = 0x100;
    static constexpr std::uint32_t kResolution = 0x200, kFileSize = 0x400, kCallback = 0x800;
    // The values a picture can be written from.
    static constexpr std::uint32_t kComplete = 0x7FF;

    void clear() { *this = PictureSettings{}; }
    bool has(std::uint32_t bits) const { return (valid_ & bits) == bits; }
    // Every value but the callback is set.
    bool complete() const { return has(kComplete); }

    bool setViewSize(PictureUnit unit, PictureSize size);
    bool viewSize(PictureUnit unit, PictureSize& out) const;
    bool setDesiredSize(PictureUnit unit, PictureSize size);
    bool desiredSize(PictureUnit unit, PictureSize& out) const;
    bool setScale(double scale);
    bool scale(double& out) const;
    bool setUnit(PictureUnit unit);
    bool unit(PictureUnit& out) const;
    bool setScreenResolution(int x, int y);
    bool screenResolution(int& x, int& y) const;
    bool setResolution(int x, int y);
    bool resolution(int& x, int& y) const;
    bool setFileSize(std::int32_t bytes);
    bool fileSize(std::int32_t& out) const;
    bool setSizeCallback(PictureSizeCallback callback);
    PictureSizeCallback sizeCallback() const { return has(kCallback) ? callback_ : nullptr; }

private:
    PictureSize view_[3];
    PictureSize desired_[3];
    double scale_ = 0.0;
    PictureUnit unit_ = PictureUnit::Cm;
    int screenX_ = 0, screenY_ = 0;
    int resolutionX_ = 0, resolutionY_ = 0;
    std::int32_t fileSize_ = 0;
    PictureSizeCallback callback_ = nullptr;
    std::uint32_t valid_ = 0;
};

// The settings confirmed last (whether or not complete), offered again
// while the view keeps its size; cleared at start-up, kept while the
// program runs.
extern PictureSettings lastPictureSettings;

// Runs dialog 8000 on the settings, which must hold the view size in pixels,
// the screen resolution and the callback. True when the user confirmed: the
// settings then hold the resolution and the desired size in all three units,
// the pixel size following from the resolution. False when cancelled or
// when the dialog cannot start.
bool runPictureDialog(PictureSettings& settings);

// The dialog procedure of dialog 8000.
desktop::LRESULT pictureDialogProc(desktop::HWND dialog, desktop::UINT message, desktop::WPARAM wParam,
                                   desktop::LPARAM lParam);

// The controls of dialog 8000.
namespace picture_dialog {
constexpr int kTemplate = 8000;
constexpr int kOk = 101;
constexpr int kCancel = 102;
constexpr int kTitle = 103;
constexpr int kViewHeight = 114;
constexpr int kViewWidth = 115;
constexpr int kHeight = 124;
constexpr int kHeightUnit = 125;
constexpr int kReset = 126;
constexpr int kWidth = 127;
constexpr int kWidthUnit = 128;
constexpr int kScale = 129;
constexpr int kWidthStep = 130;
constexpr int kScaleStep = 132;
constexpr int kUnitList = 134;
constexpr int kResolution = 137;
constexpr int kFileSize = 140;
constexpr int kHeightStep = 141;
}  // namespace picture_dialog
