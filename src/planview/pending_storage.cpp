#include "planview/pending_storage.h"

#include "database/item_records.h"

namespace {

constexpr std::size_t kMaxKeptCalls = 1000000;

std::vector<PendingPlotCall>& calls() {
    static std::vector<PendingPlotCall> list;
    return list;
}

void keep(const PendingPlotCall& call) {
    if (calls().size() < kMaxKeptCalls) calls().push_back(call);
}

}  // namespace

// Placeholder: the plotter draws nothing yet; the call is only kept.
void plotLine(double x1, double y1, double x2, double y2) {
    PendingPlotCall c;
    c.op = PendingPlotCall::Op::Line;
    c.values[0] = x1;
    c.values[1] = y1;
    c.values[2] = x2;
    c.values[3] = y2;
    keep(c);
}

// Placeholder: the plotter draws nothing yet; the call is only kept.
void plotPoint(double x, double y) {
    PendingPlotCall c;
    c.op = PendingPlotCall::Op::Point;
    c.values[0] = x;
    c.values[1] = y;
    keep(c);
}

// Placeholder: the plotter draws nothing yet; the call is only kept.
void plotArcItem(double cx, double cy, double r, double startDeg, double endDeg) {
    PendingPlotCall c;
    c.op = PendingPlotCall::Op::Arc;
    c.values[0] = cx;
    c.values[1] = cy;
    c.values[2] = r;
    c.values[3] = startDeg;
    c.values[4] = endDeg;
    keep(c);
}

// Placeholder: the plotter draws nothing yet; the call is only kept.
void plotItem(const ItemHeader* item) {
    PendingPlotCall c;
    c.op = PendingPlotCall::Op::Item;
    c.item = item;
    c.kind = item ? item->kind : 0;
    keep(c);
}

const std::vector<PendingPlotCall>& pendingPlotCalls() { return calls(); }

void clearPendingPlotCalls() { calls().clear(); }
