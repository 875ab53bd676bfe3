#pragma once
// The plotter configuration and the plot layout, both kept in the
// preferences block: the settings from byte 12277 (plotter, paper, pens,
// port), the layout of the last plot (paper, margins, drawing size, offsets,
// scale, orientation) from byte 13990.
#include <array>
#include <cstdint>
#include <string>

class PreferencesBlock;

inline constexpr int kPlotPenCount = 99;

// Plotter languages; the preview acts as a language without a driver.
enum class PlotLanguage { Hpgl = 0, Hpgl2 = 1, CalComp = 2, Bgl = 3, Dmpl = 4, PostScript = 5, Preview = 6 };

// Where a plot goes.
enum class PlotDestination { Port = 0, File = 1, Preview = 2 };

// Bits of plotOptions.
inline constexpr int kPlotOriginAtMiddle = 2;  // HP-GL: origin at the middle of the sheet
inline constexpr int kPlotRasterColour = 4;    // HP-GL/2: raster plotter, pens by colour

struct PlotSettings {
    std::string plotterName;
    int plotLanguage = 1;
    int paperChoice = 2;
    bool textToScale = false;
    double paperWidth = 1180.0;
    double paperHeight = 860.0;
    double marginLeft = 0.0;
    double marginTop = 0.0;
    double marginRight = 0.0;
    double marginBottom = 0.0;
    int maxPen = 8;
    int unitsPerMm = 40;
    int plotOptions = 0;
    int baudChoice = 8;
    int dataBitsChoice = 3;
    int stopBitsChoice = 0;
    int parityChoice = 2;
    int handshakeChoice = 0;
    int portChoice = 0;
    int plotDestination = 0;
    std::array<int, kPlotPenCount> penNumber{};
    std::array<double, kPlotPenCount> penWidthMm{};
    std::array<int, kPlotPenCount> penColor{};

    // The physical pen of a logical pen; pens outside 1..99 take the nearest
    // end of the table.
    int physicalPen(int pen) const;
};

PlotSettings readPlotSettings(const PreferencesBlock& block);
// Writes the settings into the block (the plotter name cut to 31 bytes).
void writePlotSettings(PreferencesBlock& block, const PlotSettings& settings);

// Whether a plot can be started with these settings: every list index inside
// its list, 1 to 99 pens, at least one plotter unit per millimetre, finite
// paper and margins.
bool plotSettingsUsable(const PlotSettings& settings);

// The layout of a plot: 24 words in the block, doubles low word first.
struct PlotLayout {
    double paperWidth = 0.0;
    double paperHeight = 0.0;
    double marginLeft = 0.0;
    double marginTop = 0.0;
    double marginRight = 0.0;
    double marginBottom = 0.0;
    double drawingWidth = 0.0;  // mm at 1:1 (world metres x 1000)
    double drawingHeight = 0.0;
    double xOffset = 0.0;               // mm from the printable area's left edge
    double yOffset = 0.0;               // mm from its bottom edge
    double scale = 1000.0;              // denominator N of 1 : N
    std::uint32_t orientationWord = 1;  // low byte 1 as drawn, 2 turned; other bytes carried
    std::int32_t lastWord = 0;

    std::uint8_t orientation() const { return static_cast<std::uint8_t>(orientationWord & 0xff); }
};

PlotLayout readPlotLayout(const PreferencesBlock& block);
void writePlotLayout(PreferencesBlock& block, const PlotLayout& layout);
