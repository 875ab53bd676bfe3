/*
 * Copies the plotter configuration and the layout of a plot between the preferences block and
 * plain structs, and judges whether a configuration can start a plot. The block is addressed by
 * byte position, so a reader and its writer have to agree on offset, width and order of the
 * fields. Reading takes the values as stored; checking them is the separate job of
 * plotSettingsUsable, to be done before list indexes are turned into enums or table positions.
 */
#include "planview/plot/plot_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/preferences.h"

namespace {

// Eleven doubles and two 32-bit words follow from here: 88 + 8 = 96 bytes, so the layout ends
// before byte 14086.
constexpr std::size_t kLayoutOffset = 13990;
constexpr std::size_t kPlotterNameBytes = 32;

// Entries of the settings' lists.
constexpr int kLanguageCount = 6;
// This is the last valid index, not a count as in the neighbouring constants, hence the + 1 where
// it is checked.
constexpr int kPaperChoiceLast = 7;
constexpr int kBaudCount = 12;
constexpr int kDataBitsCount = 4;
constexpr int kStopBitsCount = 3;
constexpr int kParityCount = 3;
constexpr int kHandshakeCount = 2;
constexpr int kPortCount = 7;
constexpr int kDestinationCount = 3;

bool inList(int value, int count) { return value >= 0 && value < count; }

}  // namespace

int PlotSettings::physicalPen(int pen) const {
    // The table starts with pen 1 at index 0. Pen 0 and negative pens read index 0, pen 120 reads
    // index 98.
    return penNumber[static_cast<std::size_t>(std::clamp(pen, 1, kPlotPenCount) - 1)];
}

PlotSettings readPlotSettings(const PreferencesBlock& b) {
    PlotSettings s;
    s.plotterName = b.text(pref::PlotterName, kPlotterNameBytes);
    s.plotLanguage = b.i32(pref::PlotLanguage);
    s.paperChoice = b.i32(pref::PaperChoice);
    // A nonzero byte counts as true; writing stores exactly 1 or 0.
    s.textToScale = b.u8(pref::FitToPage) != 0;
    s.paperWidth = b.f64(pref::PlotWidth);
    s.paperHeight = b.f64(pref::PlotHeight);
    // The margins are four doubles in a row in the order left, top, right, bottom;
    // writePlotSettings repeats the same steps of 8.
    s.marginLeft = b.f64(pref::PlotMargins);
    s.marginTop = b.f64(pref::PlotMargins + 8);
    s.marginRight = b.f64(pref::PlotMargins + 16);
    s.marginBottom = b.f64(pref::PlotMargins + 24);
    s.maxPen = b.i32(pref::PenCount);
    s.unitsPerMm = b.i32(pref::PlotterUnitsPerMm);
    s.plotOptions = b.i32(pref::PlotOptions);
    s.baudChoice = b.i32(pref::BaudIndex);
    s.dataBitsChoice = b.i32(pref::DataBitsIndex);
    s.stopBitsChoice = b.i32(pref::StopBitsIndex);
    s.parityChoice = b.i32(pref::ParityIndex);
    s.handshakeChoice = b.i32(pref::Handshake);
    s.portChoice = b.i32(pref::Port);
    s.plotDestination = b.i32(pref::Destination);
    // Three parallel tables with one entry per pen. The loop bound comes from the preferences
    // while the arrays hold kPlotPenCount entries, so pref::PenTableSize must not be larger than
    // that.
    for (std::size_t i = 0; i < pref::PenTableSize; ++i) {
        s.penNumber[i] = b.i32(pref::PenNumbers + 4 * i);
        s.penWidthMm[i] = b.f64(pref::PenWidths + 8 * i);
        s.penColor[i] = b.i32(pref::PenColours + 4 * i);
    }
    return s;
}

// Mirror of readPlotSettings: a field added to one needs the same key and width in the other, or
// it is lost between sessions. Values are stored without a range check.
void writePlotSettings(PreferencesBlock& b, const PlotSettings& s) {
    b.setText(pref::PlotterName, kPlotterNameBytes, s.plotterName);
    b.setI32(pref::PlotLanguage, s.plotLanguage);
    b.setI32(pref::PaperChoice, s.paperChoice);
    b.setU8(pref::FitToPage, s.textToScale ? 1 : 0);
    b.setF64(pref::PlotWidth, s.paperWidth);
    b.setF64(pref::PlotHeight, s.paperHeight);
    b.setF64(pref::PlotMargins, s.marginLeft);
    b.setF64(pref::PlotMargins + 8, s.marginTop);
    b.setF64(pref::PlotMargins + 16, s.marginRight);
    b.setF64(pref::PlotMargins + 24, s.marginBottom);
    b.setI32(pref::PenCount, s.maxPen);
    b.setI32(pref::PlotterUnitsPerMm, s.unitsPerMm);
    b.setI32(pref::PlotOptions, s.plotOptions);
    b.setI32(pref::BaudIndex, s.baudChoice);
    b.setI32(pref::DataBitsIndex, s.dataBitsChoice);
    b.setI32(pref::StopBitsIndex, s.stopBitsChoice);
    b.setI32(pref::ParityIndex, s.parityChoice);
    b.setI32(pref::Handshake, s.handshakeChoice);
    b.setI32(pref::Port, s.portChoice);
    b.setI32(pref::Destination, s.plotDestination);
    for (std::size_t i = 0; i < pref::PenTableSize; ++i) {
        b.setI32(pref::PenNumbers + 4 * i, s.penNumber[i]);
        b.setF64(pref::PenWidths + 8 * i, s.penWidthMm[i]);
        b.setI32(pref::PenColours + 4 * i, s.penColor[i]);
    }
}

bool plotSettingsUsable(const PlotSettings& s) {
    // Languages 0 to 5 pass and Preview (6) does not, as it has no driver; the preview is chosen
    // through the destination instead.
    const bool lists = inList(s.plotLanguage, kLanguageCount) && inList(s.paperChoice, kPaperChoiceLast + 1) &&
                       inList(s.baudChoice, kBaudCount) && inList(s.dataBitsChoice, kDataBitsCount) &&
                       inList(s.stopBitsChoice, kStopBitsCount) && inList(s.parityChoice, kParityCount) &&
                       inList(s.handshakeChoice, kHandshakeCount) && inList(s.portChoice, kPortCount) &&
                       inList(s.plotDestination, kDestinationCount);
    // NaN and infinities are refused here because they would spread through calculations made with
    // the sizes.
    const bool sizes = std::isfinite(s.paperWidth) && std::isfinite(s.paperHeight) &&
                       std::isfinite(s.marginLeft) && std::isfinite(s.marginTop) &&
                       std::isfinite(s.marginRight) && std::isfinite(s.marginBottom);
    return lists && sizes && s.maxPen >= 1 && s.maxPen <= kPlotPenCount && s.unitsPerMm >= 1;
}

PlotLayout readPlotLayout(const PreferencesBlock& b) {
    PlotLayout l;
    // The order of this list is the storage order and has to match the list in writePlotLayout; a
    // swapped pair would exchange values without an error.
    double* fields[] = {&l.paperWidth,  &l.paperHeight,  &l.marginLeft,   &l.marginTop,
                        &l.marginRight, &l.marginBottom, &l.drawingWidth, &l.drawingHeight,
                        &l.xOffset,     &l.yOffset,      &l.scale};
    std::size_t at = kLayoutOffset;
    for (double* f : fields) {
        *f = b.f64(at);
        at += 8;
    }
    // After eleven doubles the position is 13990 + 88 = 14078. The whole word is kept, not just
    // the orientation byte, so that writing gives the other bytes back unchanged.
    l.orientationWord = static_cast<std::uint32_t>(b.i32(at));
    l.lastWord = b.i32(at + 4);
    return l;
}

void writePlotLayout(PreferencesBlock& b, const PlotLayout& l) {
    const double fields[] = {l.paperWidth,  l.paperHeight,  l.marginLeft,   l.marginTop,
                             l.marginRight, l.marginBottom, l.drawingWidth, l.drawingHeight,
                             l.xOffset,     l.yOffset,      l.scale};
    // Walks the same positions as readPlotLayout, leaving the offset on the orientation word after
    // the last double.
    std::size_t at = kLayoutOffset;
    for (double f : fields) {
        b.setF64(at, f);
        at += 8;
    }
    b.setI32(at, static_cast<std::int32_t>(l.orientationWord));
    b.setI32(at + 4, l.lastWord);
}
