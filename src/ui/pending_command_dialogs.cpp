#include "ui/pending_command_dialogs.h"

#include "app/preferences.h"
#include "planview/plot/plot_settings.h"
#include "planview/plot/plotting_pass.h"
#include "platform/alerts.h"

// Placeholders: none of these dialogs exists yet; each beeps instead of
// opening and changes nothing.
bool runPlotDialog() {
    const PlotSettings settings = readPlotSettings(preferences);
    PlotLayout layout = readPlotLayout(preferences);
    layout.paperWidth = settings.paperWidth;
    layout.paperHeight = settings.paperHeight;
    layout.marginLeft = settings.marginLeft;
    layout.marginTop = settings.marginTop;
    layout.marginRight = settings.marginRight;
    layout.marginBottom = settings.marginBottom;
    layout.scale = 1000.0;
    layout.xOffset = layout.yOffset = 0.0;
    layout.orientationWord = (layout.orientationWord & ~0xffu) | 1u;
    computePlotSize(layout, true);
    computePlotSize(layout, false);
    computePlotSize(layout, true);
    writePlotLayout(preferences, layout);
    return true;
}
