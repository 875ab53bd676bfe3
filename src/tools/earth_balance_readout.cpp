/*
 * Keeps the earth-balance children of the property bar in step with the current document, and
 * shows a prompt for the child under the pointer. The update is registered in documentServices
 * during static initialisation, and it only reads the document's valid flag and text. The hints
 * work apart from it: hintChild remembers whether a prompt is pushed, so that each push is matched
 * by one pop.
 */
#include "tools/earth_balance_readout.h"

#include <cstdlib>

#include "database/document_record.h"
#include "database/document_services.h"
#include "database/engine_services.h"
#include "ui/controls/simple_controls.h"
#include "ui/property_bar.h"

namespace {

constexpr int kBalanceHint = 7003;
constexpr int kReadOutHint = 7004;
constexpr int kKeepHint = 7005;

// The child whose hint covers the prompt, 0 for none.
int hintChild = 0;

// The read-out label of the bar; null when the child is missing or not a
// label.
TextWControl* readOutLabel(PropertyBar& bar) {
    ChildEntry entry;
    WControl* child = bar.findChild(kBarEarthBalanceText, &entry);
    // The cast itself checks nothing, so the kind has to be tested first.
    return child && entry.kind == kKindText ? static_cast<TextWControl*>(child) : nullptr;
}

}  // namespace

bool earthBalanceTextIsNonZero(const char* text) {
    if (!text) return false;
    char* end = nullptr;
    // Leading blanks and a sign are accepted and reading stops at the first non-digit: " +1234 cu
    // m" gives 1234, "0.7" gives 0, and a text without a leading number leaves end at text.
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
        // A missing label is skipped; the buttons are still set.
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

int propertyBarHintOf(int child) {
    switch (child) {
    case kBarEarthBalance:
        return kBalanceHint;
    case kBarEarthBalanceText:
        return kReadOutHint;
    case kBarEarthBalanceKeep:
        return kKeepHint;
    default:
        return 0;
    }
}

void showPropertyBarHint(int child) {
    const int hint = propertyBarHintOf(child);
    if (hint != 0 && child == hintChild) return;
    // The old hint is popped before a new one is pushed: going from 113 to 114 and then off the
    // bar runs push, pop, push, pop.
    if (hintChild != 0) inputBarPopPrompt();
    hintChild = 0;
    if (hint == 0) return;
    inputBarPushPrompt();
    PromptOut(hint, 0, 0);
    hintChild = child;
}

int shownPropertyBarHint() { return hintChild; }
