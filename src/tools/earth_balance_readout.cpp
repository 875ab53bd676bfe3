#include "tools/earth_balance_readout.h"

#include <cstdlib>

#include "database/document_record.h"
#include "database/document_services.h"
#include "ui/controls/simple_controls.h"
#include "ui/property_bar.h"

namespace {

// The read-out label of the bar; null when the child is missing or not a
// label.
TextWControl* readOutLabel(PropertyBar& bar) {
    ChildEntry entry;
    WControl* child = bar.findChild(kBarEarthBalanceText, &entry);
    return child && entry.kind == kKindText ? static_cast<TextWControl*>(child) : nullptr;
}

}  // namespace

bool earthBalanceTextIsNonZero(const char* text) {
    if (!text) return false;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return end != text && value != 0;
}

// The document model asks for this through its services.
[[maybe_unused]] static const bool earthBalancePanelServiceSet =
    (documentServices.updateEarthBalancePanel = &updateEarthBalancePanel, true);

void updateEarthBalancePanel() {
    PropertyBar* bar = currentPropertyBar();
    if (!bar) return;
    const DocumentRecord* doc = currentDocument;
    const bool haveBalance = doc && doc->earthBalanceValid;
    TextWControl* label = readOutLabel(*bar);
    if (haveBalance) {
        if (label) label->setText(doc->earthBalanceText, false);
        bar->disableChild(kBarEarthBalance, false);
        if (earthBalanceTextIsNonZero(doc->earthBalanceText))
            bar->enableChild(kBarEarthBalanceKeep, false);
        else
            bar->disableChild(kBarEarthBalanceKeep, false);
    } else {
        if (label) label->setText("", false);
        bar->enableChild(kBarEarthBalance, false);
        bar->disableChild(kBarEarthBalanceKeep, false);
    }
    for (int id : {kBarEarthBalance, kBarEarthBalanceText, kBarEarthBalanceKeep}) bar->redrawChild(true, id);
}
