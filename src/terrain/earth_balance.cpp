#include "terrain/earth_balance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "database/document_record.h"
#include "database/document_services.h"
#include "platform/alerts.h"
#include "terrain/region_grids.h"
#include "database/engine_services.h"
#include "terrain/boundary_grid.h"
#include "terrain/grid_cells.h"
#include "terrain/earth_balance_driver.h"

namespace {
constexpr int kEarthBalanceText = 6005;
constexpr int kCubicMetres = 9050;
constexpr int kCubicYards = 9051;
constexpr double kCubicYardsPerCubicMetre = 1.3079506193143917;
}  // namespace

void formatEarthBalance(double v, bool metric, char* out, std::size_t size) {
    if (!out || size == 0) return;
    char unit[10] = {};
    if (!metric) v *= kCubicYardsPerCubicMetre;
    loadEditionString(metric ? kCubicMetres : kCubicYards, unit, sizeof unit);
    const char* unitText = unit[0] ? unit : "-ERROR-";
    const double rounded = v > 0.0 ? std::trunc(v + 0.5) : v < 0.0 ? std::trunc(v - 0.5) : 0.0;
    const char* sign = v > 0.0 ? "+" : "";
    // Whole numbers beyond the integer range are written with %.0f, which
    // gives the same digits without the overflow of a cast.
    if (std::fabs(rounded) < 9.0e18)
        std::snprintf(out, size, " %s%lld %s", sign, static_cast<long long>(rounded), unitText);
    else
        std::snprintf(out, size, " %s%.0f %s", sign, rounded, unitText);
}

void computeEarthBalanceValue(double& out) {
    // The progress text stands in for the prompt of the tool in use, which
    // comes back once the balance is known.
    inputBarPushPrompt();
    inputBarShowProgressText(kEarthBalanceText);
    computeEarthBalance(1, &out);
    inputBarPopPrompt();
}

void showEarthBalance() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const double v = doc->settings.earthVolumes[0] - doc->settings.earthVolumes[1];
    formatEarthBalance(v, doc->settings.metricFlag == 1, doc->earthBalanceText, sizeof doc->earthBalanceText);
    refreshEarthBalancePanel();
}

void updateEarthBalance(bool keepReference) {
    DocumentRecord* doc = currentDocument;
    if (!doc || getBoundaryItemIndex() < 0) return;
    if (!doc->earthBalanceValid) computeEarthBalanceValue(doc->settings.earthVolumes[0]);
    if (keepReference) doc->settings.earthVolumes[1] = doc->settings.earthVolumes[0];
    doc->earthBalanceValid = 1;
    showEarthBalance();
}

void invalidateEarthBalance() {
    if (DocumentRecord* doc = currentDocument) doc->earthBalanceValid = 0;
    refreshEarthBalancePanel();
}

void shiftModelElevation(double dz) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->boundaryCells.cells) return;
    const GridIndex& index = doc->boundaryCells;
    const auto room = static_cast<std::int64_t>(getHandleSize(index.cells) / sizeof(GridCell));
    GridCell* cells = handleData<GridCell>(index.cells);
    for (std::int64_t c = 0; c < std::min<std::int64_t>(index.count, room); ++c) {
        for (CellEntryList& list : cells[c].lists) {
            if (!list.entries) continue;
            // A list holds its crossing part, then its node part.
            const std::int64_t held = static_cast<std::int64_t>(getHandleSize(list.entries) /
                                                                sizeof(CellEntry));
            const std::int64_t n = std::min<std::int64_t>(list.crossingCount + list.nodeCount, held);
            CellEntry* entries = handleData<CellEntry>(list.entries);
            for (std::int64_t e = 0; e < n; ++e) {
                entries[e].point.z += dz;
                entries[e].lowerLevel += dz;
                entries[e].upperLevel += dz;
            }
        }
    }
}
