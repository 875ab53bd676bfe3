// The input bar's prompt lines, prompt stack, progress bar and cancel poll.
#include "tools/input_wcontrol.h"

#include <cstdio>
#include <cstring>

#include "app/app_services.h"
#include "desktop/messages.h"
#include "platform/alerts.h"
#include "platform/key_poll.h"
#include "app/windows_helpers.h"
#include "database/tool_input_state.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/simple_controls.h"

namespace {

// Prompt ids whose text carries one file name, and the page prompt.
constexpr int kFileNamePrompts[] = {6016, 6032, 6033, 6034};
constexpr int kPagePrompt = 6035;

constexpr int kSelectionTool = 900;
constexpr int kSelectionPrompt = 1004;
constexpr int kSelectionShiftPrompt = 1007;

constexpr int kWaitCursor = 71;
constexpr int kNormalCursor = 200;

bool isFileNamePrompt(int id) {
    for (int p : kFileNamePrompts)
        if (p == id) return true;
    return false;
}

// Appends text to out (size bytes), cutting it where out is full.
void appendBounded(char* out, int size, int& length, const char* text) {
    for (; text && *text && length < size - 1; ++text) out[length++] = *text;
    out[length] = 0;
}

}  // namespace

// The conversions of the table's texts are filled in by hand, one argument
// after the other, rather than handing the loaded text to printf: a text
// that carries other conversions than its id promises can then never read
// arguments that are not there, and a long file name is cut at the end of
// the buffer instead of running past it.
void formatPromptText(int id, const char* text, int first, int second, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    if (size > InputWControl::kPromptTextSize) size = InputWControl::kPromptTextSize;
    char format[InputWControl::kPromptTextSize + 1] = {};
    if (id > 0) loadEditionString(id, format, InputWControl::kPromptTextSize + 1);
    const bool withName = isFileNamePrompt(id) && text;
    const bool withPages = id == kPagePrompt;
    if (withPages && first == 0) first = second = 1;
    char numbers[2][16] = {};
    std::snprintf(numbers[0], sizeof numbers[0], "%d", first);
    std::snprintf(numbers[1], sizeof numbers[1], "%d", second);
    int length = 0;
    int nextNumber = 0;
    bool nameUsed = false;
    for (const char* p = format; *p && length < size - 1; ++p) {
        if (p[0] == '%' && p[1] == 's' && withName && !nameUsed) {
            appendBounded(buffer, size, length, text);
            nameUsed = true;
            ++p;
        } else if (p[0] == '%' && p[1] == 'd' && withPages && nextNumber < 2) {
            appendBounded(buffer, size, length, numbers[nextNumber++]);
            ++p;
        } else {
            buffer[length++] = *p;
            buffer[length] = 0;
        }
    }
}

InputWControl::InputWControl() { promptStack_.setDelta(0); }

InputWControl::~InputWControl() {
    if (inputControl == this) inputControl = nullptr;
}

TextWControl* InputWControl::textChild(int id) const { return static_cast<TextWControl*>(findChild(id)); }

EditWControl* InputWControl::editChild(int id) const {
    ChildEntry e;
    WControl* c = findChild(id, &e);
    return c && e.kind == kKindEdit ? static_cast<EditWControl*>(c) : nullptr;
}

void InputWControl::showPrompt(int id, int line, const char* text) {
    TextWControl* line0 = textChild(kBarPromptLine0);
    TextWControl* line1 = textChild(kBarPromptLine1);
    if (line == 1) {
        if (line1) line1->setText(text, true);
        line1Id_ = id;
        return;
    }
    if (line0) line0->setText(text, true);
    if (line1) line1->setText("", true);
    line0Id_ = id;
    line1Id_ = 0;
}

void InputWControl::promptText(int line, char* buffer, int size) const {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    if (const TextWControl* t = textChild(line == 1 ? kBarPromptLine1 : kBarPromptLine0))
        t->getText(buffer, size);
}

bool InputWControl::promptLine1Shown() const {
    const WControl* t = findChild(kBarPromptLine1);
    return t && t->visible;
}

bool InputWControl::progressShown() const {
    const WControl* p = findChild(kBarProgress);
    return p && p->visible;
}

void InputWControl::clearPrompt() {
    if (TextWControl* t = textChild(kBarPromptLine0)) t->setText("", true);
    if (TextWControl* t = textChild(kBarPromptLine1)) t->setText("", true);
    line0Id_ = 0;
    line1Id_ = 0;
}

void InputWControl::pushPrompt() {
    // A push the stack cannot hold is dropped; the matching pop then shows
    // the pair below it.
    promptStack_.append(PromptPair{line0Id_, line1Id_});
}

int InputWControl::popPrompt() {
    const int n = promptStack_.count();
    if (n <= 0) return 0;
    const PromptPair top = *promptStack_.elementAt(n - 1);
    promptStack_.setCount(n - 1);
    char text[kPromptTextSize];
    formatPromptText(top.line0, nullptr, 0, 0, text, sizeof text);
    showPrompt(top.line0, 0, text);
    formatPromptText(top.line1, nullptr, 0, 0, text, sizeof text);
    showPrompt(top.line1, 1, text);
    return 1;
}

void InputWControl::dropPushedPrompt() {
    if (promptStack_.count() > 0) promptStack_.setCount(promptStack_.count() - 1);
}

void InputWControl::beginProgress() {
    setViewCursor(kWaitCursor);
    if (WControl* t = findChild(kBarPromptLine1)) t->hide(true);
    if (auto* p = static_cast<ProgressBarWControl*>(findChild(kBarProgress))) {
        p->low = p->value = p->high = 0;
        p->visible = 1;
        p->painted = false;
        p->redraw(true);
    }
    progressRange_ = 0;
    progressPosition_ = 0;
}

void InputWControl::endProgress() {
    setViewCursor(kNormalCursor);
    if (WControl* p = findChild(kBarProgress)) p->hide(true);
    if (WControl* t = findChild(kBarPromptLine1)) {
        t->visible = 1;
        t->redraw(true);
    }
}

void InputWControl::redrawProgress(int mode) {
    auto* p = static_cast<ProgressBarWControl*>(findChild(kBarProgress));
    if (!p) return;
    p->low = 0;
    p->high = progressRange_;
    p->value = progressPosition_;
    const std::uint32_t now = desktop::GetTickCount();
    if (mode == 0 && p->painted && now - progressPaintTime_ < kProgressPaintMs) return;
    p->redraw(mode != 0);
    progressPaintTime_ = now;
}

int InputWControl::checkCancel(int range, int position) {
    // A Shift released over the plan view while the job ran ends the held
    // Shift of the document and of the tool.
    const int answer = takePollKey(nesting_ == 0, [](const desktop::MSG& m) {
        if (m.message == desktop::WM_KEYUP && m.wParam == desktop::VK_SHIFT &&
            isCurrentPlanViewWindow(m.hwnd)) {
            clearDocumentShiftHeld();
            if (ToolInputState* s = currentToolInputState()) s->shiftDown = 0;
        }
    });
    if (answer >= 0) return answer;

    progressRange_ = range;
    if (position != progressPosition_) {
        progressPosition_ = position;
        redrawProgress(0);
    }
    return kPollContinue;
}

// ---- The bar's services ----------------------------------------------------------

namespace {

// The engine's cancel poll, answered by the bar.
int pollOnBar(int range, int position) {
    static InputWControl standIn;  // polls the keys before the input bar exists
    return (inputControl ? *inputControl : standIn).checkCancel(range, position);
}

// The engine's prompts and progress, shown on the program-wide bar.
void showPromptOnBar(int id, int line, int argument, int second) {
    if (!inputControl) return;
    char text[InputWControl::kPromptTextSize];
    formatPromptText(id, nullptr, argument, second, text, sizeof text);
    inputControl->showPrompt(id > 0 ? id : 0, line, text);
}

// Calls the bar's member when the bar exists.
template <auto member>
void onBar() {
    if (inputControl) (inputControl->*member)();
}

}  // namespace

// The engine reaches the bar through its services, set before main runs.
[[maybe_unused]] static const bool engineServicesSet =
    (engineServices = {.promptOut = &showPromptOnBar,
                       .beginProgress = &onBar<&InputWControl::beginProgress>,
                       .endProgress = &onBar<&InputWControl::endProgress>,
                       .clearPrompt = &onBar<&InputWControl::clearPrompt>,
                       .pushPrompt = &onBar<&InputWControl::pushPrompt>,
                       .popPrompt = &onBar<&InputWControl::popPrompt>,
                       .dropPushedPrompt = &onBar<&InputWControl::dropPushedPrompt>,
                       .suspendProgress = &onBar<&InputWControl::suspendProgress>,
                       .resumeProgress = &onBar<&InputWControl::resumeProgress>,
                       .resetButtons = &onBar<&InputWControl::resetButtons>,
                       .disableOk = &onBar<&InputWControl::disableOk>,
                       .disableCancel = &onBar<&InputWControl::disableCancel>,
                       .cancelPoll = &pollOnBar},
     true);

void PromptOut(int id, int line, const char* argument) {
    if (!inputControl) return;
    char text[InputWControl::kPromptTextSize];
    formatPromptText(id, argument, 0, 0, text, sizeof text);
    inputControl->showPrompt(id > 0 ? id : 0, line, text);
}

void showSelectionPrompt() {
    const ToolInputState* s = currentToolInputState();
    if (s && s->currentTool == kSelectionTool) {
        PromptOut(kSelectionPrompt, 0, 0);
        PromptOut(kSelectionShiftPrompt, 1, 0);
        return;
    }
    if (inputControl) inputControl->returnFocusToView();
    PromptOut(kSelectionShiftPrompt, 0, 0);
}

void setOkEnabled(ToolInputState& s, bool on) {
    s.okEnabled = on ? 1 : 0;
    if (inputControl) on ? inputControl->enableOk() : inputControl->disableOk();
}

void setCancelEnabled(ToolInputState& s, bool on) {
    s.cancelEnabled = on ? 1 : 0;
    if (inputControl) on ? inputControl->enableCancel() : inputControl->disableCancel();
}
