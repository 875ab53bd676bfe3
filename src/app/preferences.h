#pragma once
// The preferences block: every setting that outlives a run, stored whole and
// byte for byte as one raw-bytes value of the settings store. The block is
// packed and little-endian; the offsets below are those of the stored layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/types.h"

inline constexpr std::size_t kPreferencesSize = 14118;

// Offsets of the fields of the block.
namespace pref {
constexpr std::size_t BlockSize = 0;
constexpr std::size_t XyzDecimal = 4;
constexpr std::size_t XyzThousands = 5;
constexpr std::size_t XyzSeparators = 6;  // 256-bit set
constexpr std::size_t XyzColumns = 38;    // char[256]
constexpr std::size_t PntDecimal = 294;
constexpr std::size_t PntThousands = 295;
constexpr std::size_t PntSeparators = 296;
constexpr std::size_t PntColumns = 328;
constexpr std::size_t ImportPath = 584;   // char[256]
constexpr std::size_t RecentPaths = 840;  // 32 x char[260]
constexpr std::size_t RecentPathSize = 260;
constexpr std::size_t DisplayChoice = 9160;
constexpr std::size_t ContourInterval = 9161;
constexpr std::size_t ContourLabelSpacing = 9169;
constexpr std::size_t ViewSwitches = 9173;  // 12 bytes
constexpr std::size_t TiltStep = 9189;
constexpr std::size_t TurnStep = 9197;
constexpr std::size_t MeshSetting = 9205;
constexpr std::size_t LengthUnit = 9209;
constexpr std::size_t AngleUnit = 9213;
constexpr std::size_t AngleDecimals = 9217;
constexpr std::size_t LengthDecimals = 9221;
constexpr std::size_t DialogDecimals = 9225;
constexpr std::size_t DimensionLengthUnit = 9229;
constexpr std::size_t DimensionLengthDecimals = 9233;
constexpr std::size_t DimensionAngleUnit = 9237;
constexpr std::size_t DimensionAngleDecimals = 9241;
constexpr std::size_t MetricFlag = 9245;
constexpr std::size_t GridSettings = 9246;  // 80 bytes
constexpr std::size_t BackupCopy = 9326;
constexpr std::size_t AutosaveMode = 9327;
constexpr std::size_t AutosaveSteps = 9331;
constexpr std::size_t AutosaveSeconds = 9335;
constexpr std::size_t AutosaveFlags = 9339;
constexpr std::size_t BoundaryDefault = 9343;        // kind 30 record, 184 bytes
constexpr std::size_t SectionDrawingDefault = 9527;  // kind 17 record, 128 bytes
constexpr std::size_t AlignSections = 9655;
constexpr std::size_t SectionAnchor = 9656;
constexpr std::size_t ScanLabelValue = 9660;
constexpr std::size_t ScanLabelSwitch = 9664;
constexpr std::size_t PointDefault = 9665;        // kind 1 record, 88 bytes
constexpr std::size_t ContourLineDefault = 9753;  // kind 28 record, 136 bytes
constexpr std::size_t ContourLabelFont = 9889;    // char[32]
constexpr std::size_t ContourLabelStyle = 9921;
constexpr std::size_t ContourLabelHeight = 9925;
constexpr std::size_t PlateauDefault = 9933;  // kind 25 record, 152 bytes
constexpr std::size_t PlateauSlope1 = 10085;
constexpr std::size_t PlateauSlope2 = 10093;
constexpr std::size_t HousePlotDefault = 10101;  // kind 26 record, 104 bytes
constexpr std::size_t RoadDefault = 10205;       // kind 22 record, 224 bytes
constexpr std::size_t RoadSettings = 10429;      // 4 doubles
constexpr std::size_t PathDefault = 10461;       // kind 23 record, 184 bytes
constexpr std::size_t PathSetting = 10645;
constexpr std::size_t HotspotDefault = 10653;     // kind 34 record, 88 bytes
constexpr std::size_t BlockModelDefault = 10741;  // kind 24 record, 168 bytes
constexpr std::size_t SplineDefault = 10909;      // kind 11 record, 96 bytes
constexpr std::size_t LineDefault = 11005;        // kind 2 record, 120 bytes
constexpr std::size_t PolylineDefault = 11125;    // kind 9 record, 96 bytes
constexpr std::size_t ArcDefault = 11221;         // kind 5 record, 112 bytes
constexpr std::size_t CircleDefault = 11333;      // kind 4 record, 112 bytes
constexpr std::size_t FreehandDefault = 11445;    // kind 27 record, 96 bytes
constexpr std::size_t TextDefaultHead = 11541;    // header and property block, 64 bytes
constexpr std::size_t TextDefaultBox = 11605;     // 112 bytes
constexpr std::size_t TextDefaultFont = 11717;    // 56 bytes
constexpr std::size_t FillDefault = 11773;        // kind 14 record, 152 bytes
constexpr std::size_t DimensionDefault = 11925;   // compact dimension defaults, 352 bytes
constexpr std::size_t PlotterName = 12277;        // char[32]
constexpr std::size_t PlotLanguage = 12309;
constexpr std::size_t PaperChoice = 12313;
constexpr std::size_t FitToPage = 12317;
constexpr std::size_t PlotWidth = 12318;
constexpr std::size_t PlotHeight = 12326;
constexpr std::size_t PlotMargins = 12334;  // 4 doubles
constexpr std::size_t PenCount = 12366;
constexpr std::size_t PlotterUnitsPerMm = 12370;
constexpr std::size_t PlotOptions = 12374;
constexpr std::size_t BaudIndex = 12378;
constexpr std::size_t DataBitsIndex = 12382;
constexpr std::size_t StopBitsIndex = 12386;
constexpr std::size_t ParityIndex = 12390;
constexpr std::size_t Handshake = 12394;
constexpr std::size_t Port = 12398;
constexpr std::size_t Destination = 12402;
constexpr std::size_t PenNumbers = 12406;  // 99 ints
constexpr std::size_t PenWidths = 12802;   // 99 doubles
constexpr std::size_t PenColours = 13594;  // 99 ints
constexpr std::size_t PenTableSize = 99;
constexpr std::size_t PrintPaperSize = 14086;
constexpr std::size_t PrintOrientation = 14090;
constexpr std::size_t PageMargins = 14094;  // 4 ints
constexpr std::size_t PlanPaperColour = 14110;
constexpr std::size_t ViewPaperColour = 14114;
}  // namespace pref

class PreferencesBlock {
public:
    // All zero but the block size.
    PreferencesBlock();

    std::int32_t i32(std::size_t at) const;
    void setI32(std::size_t at, std::int32_t value);
    double f64(std::size_t at) const;
    void setF64(std::size_t at, double value);
    std::uint8_t u8(std::size_t at) const { return bytes_[at]; }
    void setU8(std::size_t at, std::uint8_t value) { bytes_[at] = value; }
    // A text of a fixed field of `size` bytes: up to its first zero.
    std::string text(std::size_t at, std::size_t size) const;
    // Stores a text cut to size - 1 characters, the rest of the field zero.
    void setText(std::size_t at, std::size_t size, const std::string& text);
    // Bit `code` of a 256-bit set.
    bool hasBit(std::size_t at, unsigned char code) const { return bytes_[at + code / 8] >> (code % 8) & 1; }
    void setBit(std::size_t at, unsigned char code) { bytes_[at + code / 8] |= std::uint8_t(1u << (code % 8)); }

    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint8_t* data() { return bytes_.data(); }
    friend bool operator==(const PreferencesBlock&, const PreferencesBlock&) = default;

private:
    std::array<std::uint8_t, kPreferencesSize> bytes_{};
};

// The program-wide block.
extern PreferencesBlock preferences;

// The factory values of the block's own fields: the import settings, the
// empty recent-document slots, view, unit, grid, autosave, plot, pen and page
// settings, metric or (imperial set) in feet. The default item records are
// written by loadDefaultSettings.
void setFactoryPreferences(PreferencesBlock& block, bool imperial);

// The settings-store key of the block and the name of its value.
std::string preferencesKeyPath();
inline constexpr const char* kPreferencesValueName = "Preferences";

// Reads a stored block over the global one when the store holds a raw-bytes
// value of exactly the block's size; anything else leaves the block as it is.
// The list words of the stored contour-line default mean nothing in this run
// and are cleared. Reports nothing.
void loadPreferences();
// Writes the global block; errors are not reported.
void savePreferences();
// Assigns one block to another.
void copyPreferences(PreferencesBlock& target, const PreferencesBlock& source);

// Start-up: the factory values, then the stored block over them; the
// recent-document list takes its sub-menu of mainMenu and its entries.
void loadStartupPreferences(desktop::HMENU mainMenu);
// Shutdown: the recent-document list goes into the block, which is stored.
void storeShutdownPreferences();
