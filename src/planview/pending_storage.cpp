#include "planview/pending_storage.h"

namespace {

// Placeholder until the plotting code exists: every call draws nothing.
class PendingPlotter final : public PlotterOutput {
public:
    void line(double, double, double, double) override {}
    void point(double, double) override {}
    void arc(double, double, double, double, double) override {}
    void item(const ItemHeader*) override {}
};

}  // namespace

// Placeholder: the plotter that draws nothing.
PlotterOutput& programPlotter() {
    static PendingPlotter plotter;
    return plotter;
}
