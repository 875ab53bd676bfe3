/*
 * Keeps the document's cut, fill and net earth volumes, formats them for the panel, and shifts the
 * heights held in the boundary cells. updateEarthBalance recomputes only while the valid flag is
 * cleared, stores the figures in the settings and optionally copies the net to the reference;
 * showEarthBalance then builds the text from those settings alone. Code that changes the surface
 * must therefore call invalidateEarthBalance before the next update, or the old figures are shown
 * again. Volumes stay in cubic metres until they are formatted.
 */
#include "terrain/earth_balance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/document_record.h"
#include "database/document_services.h"
#include "platform/alerts.h"
#include "terrain/region_grids.h"
#include "database/engine_services.h"
#include "terrain/boundary_grid.h"
#include "terrain/grid_cells.h"

namespace {
constexpr int kEarthBalanceText = 6005;
constexpr int kCubicMetres = 9050;
constexpr int kCubicYards = 9051;
constexpr int kCutWord = 9053;
constexpr int kFillWord = 9054;
constexpr int kSinceKeptWords = 9055;
constexpr double kCubicYardsPerCubicMetre = 1.3079506193143917;

// The whole number a volume shows as: rounded half away from zero.
double shownVolume(double v) { return v > 0.0 ? std::trunc(v + 0.5) : v < 0.0 ? std::trunc(v - 0.5) : 0.0; }

// A volume rounded half away from zero, its digits grouped by commas.
std::string groupedVolume(double v) {
    const double rounded = shownVolume(std::fabs(v));
    char digits[64] = {};
    std::snprintf(digits, sizeof digits, "%.0f", rounded);
    std::string grouped;
    const std::size_t n = std::strlen(digits);
    for (std::size_t k = 0; k < n; ++k) {
        // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets
        // one before the 2 and one before the 5. The sign was dropped above, so it cannot upset
        // the grouping.
        if (k > 0 && (n - k) % 3 == 0) grouped += ',';
        grouped += digits[k];
    }
    return grouped;
}

}  // namespace

void formatEarthBalance(double v, bool metric, char* out, std::size_t size) {
    if (!out || size == 0) return;
    char unit[10] = {};
    if (!metric) v *= kCubicYardsPerCubicMetre;
    loadEditionString(metric ? kCubicMetres : kCubicYards, unit, sizeof unit);
    const char* unitText = unit[0] ? unit : "-ERROR-";
    const double rounded = shownVolume(v);
    // Only the plus has to be added; a minus comes with the number itself.
    const char* sign = v > 0.0 ? "+" : "";
    // Whole numbers beyond the integer range are written with %.0f, which
    // gives the same digits without the overflow of a cast.
    if (std::fabs(rounded) < 9.0e18)
        std::snprintf(out, size, " %s%lld %s", sign, static_cast<long long>(rounded), unitText);
    else
        std::snprintf(out, size, " %s%.0f %s", sign, rounded, unitText);
}

void formatEarthBalanceReadOut(double v, const EarthworkFigures& current, bool metric, bool sinceKept,
                               char* out, std::size_t size) {
    if (!out || size == 0) return;
    char change[64] = {};
    formatEarthBalance(v, metric, change, sizeof change);
    std::string text = change;
    // The same factor as in formatEarthBalance, so the side is judged on the figure actually
    // shown: 0.4 cubic metres shows as 0 and names no side, but in cubic yards it is 0.52, shows
    // as 1 and counts as fill.
    const double scale = metric ? 1.0 : kCubicYardsPerCubicMetre;
    // The side follows the rounded figure: a change that shows as 0 has none.
    if (shownVolume(v * scale) != 0.0) text += " " + editionString(v > 0.0 ? kFillWord : kCutWord);
    if (sinceKept) text += " " + editionString(kSinceKeptWords);
    text += " (" + editionString(kCutWord) + " " + groupedVolume(current.cut * scale) + ", " +
            editionString(kFillWord) + " " + groupedVolume(current.fill * scale) + ")";
    std::snprintf(out, size, "%s", text.c_str());
}

EarthworkFigures computeEarthBalanceValue() {
    // The progress text stands in for the prompt of the tool in use, which
    // comes back once the balance is known.
    inputBarPushPrompt();
    inputBarShowProgressText(kEarthBalanceText);
    const EarthworkFigures figures = computeEarthwork();
    inputBarPopPrompt();
    return figures;
}

void showEarthBalance() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const DocumentSettings& s = doc->settings;
    // The reference is subtracted whether or not one was kept, so this is the plain net only while
    // the reference is 0. With a net of 256 kept as reference, a later net of 300 shows as +44.
    const double v = s.earthVolumes[0] - s.earthVolumes[1];
    formatEarthBalanceReadOut(v, EarthworkFigures{s.earthCut, s.earthFill}, s.metricFlag == 1,
                              s.earthReferenceKept != 0, doc->earthBalanceText, sizeof doc->earthBalanceText);
    refreshEarthBalancePanel();
}

void updateEarthBalance(bool keepReference) {
    DocumentRecord* doc = currentDocument;
    if (!doc || getBoundaryItemIndex() < 0) return;
    DocumentSettings& s = doc->settings;
    // Valid figures are reused, so an update after no change only redraws the read-out or moves
    // the reference.
    if (!doc->earthBalanceValid) {
        const EarthworkFigures figures = computeEarthBalanceValue();
        s.earthCut = figures.cut;
        s.earthFill = figures.fill;
        s.earthVolumes[0] = figures.net();
    }
    // Has to follow the recomputation, so that the reference takes the current net and the change
    // shown right after keeping is 0.
    if (keepReference) {
        s.earthVolumes[1] = s.earthVolumes[0];
        s.earthReferenceKept = 1;
    }
    doc->earthBalanceValid = 1;
    showEarthBalance();
}

void invalidateEarthBalance() {
    // Only the flag is cleared; the stored figures and the reference stay until the next update.
    // The panel is refreshed even without a document.
    if (DocumentRecord* doc = currentDocument) doc->earthBalanceValid = 0;
    refreshEarthBalancePanel();
}

void shiftModelElevation(double dz) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->boundaryCells.cells) return;
    const GridIndex& index = doc->boundaryCells;
    // The number of cells the block really has space for; the loop stops at the smaller of this
    // and the recorded count, so a count that is too large cannot lead past the block.
    const auto room = static_cast<std::int64_t>(getHandleSize(index.cells) / sizeof(GridCell));
    GridCell* cells = handleData<GridCell>(index.cells);
    for (std::int64_t c = 0; c < std::min<std::int64_t>(index.count, room); ++c) {
        for (CellEntryList& list : cells[c].lists) {
            if (!list.entries) continue;
            // A list holds its crossing part, then its node part.
            const std::int64_t held = static_cast<std::int64_t>(getHandleSize(list.entries) /
                                                                sizeof(CellEntry));
            // Both parts are shifted in one pass: 3 crossings and 5 nodes make 8 entries, or 6 if
            // the block holds only 6.
            const std::int64_t n = std::min<std::int64_t>(list.crossingCount + list.nodeCount, held);
            CellEntry* entries = handleData<CellEntry>(list.entries);
            for (std::int64_t e = 0; e < n; ++e) {
                // All three heights move together, which keeps the point's position relative to
                // its lower and upper level; x and y stay as they are.
                entries[e].point.z += dz;
                entries[e].lowerLevel += dz;
                entries[e].upperLevel += dz;
            }
        }
    }
}
