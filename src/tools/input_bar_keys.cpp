// The input bar's children, its keyboard handling, its buttons and modes, and
// its layout for the plan view and the 3D views.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/app_services.h"
#include "app/document_windows.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "app/tool_palette.h"
#include "database/document_units.h"
#include "database/document_record.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "desktop/window.h"
#include "planview/view_switching.h"
#include "platform/alerts.h"
#include "app/input_bar_helpers.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "database/tool_input_state.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/simple_controls.h"
#include "database/view_projection.h"

namespace dt = desktop;

namespace {

// Heights of the bar's window. The short bar, 52, ends just below the separator at 48, so the
// prompt lines starting at 50 and 66 need the tall one. The 3D views use kViewBar whatever the
// size button says.
constexpr int kTallBar = 90;
constexpr int kShortBar = 52;
constexpr int kViewBar = 36;
constexpr int kRowsHeight = 52;
// This strip on the left edge is left out when layoutBar erases the bar.
constexpr int kDragStripWidth = 11;

constexpr int kReadoutTool1200 = 1200;
constexpr int kReadoutTool1201 = 1201;
constexpr int kReadoutGroup = 1100;

// Events the bar routes to the tools.
constexpr int kRouteMove = 0;
constexpr int kRouteCancel = 5;
constexpr int kRouteFinish = 6;
constexpr int kRouteEnter = 7;
constexpr int kRouteModeOff = 12;
constexpr int kRouteModeOn = 13;
constexpr int kRouteModeChanged = 14;
constexpr int kRouteSpace = 17;

constexpr int kCommandZoomIn = 503;
constexpr int kCommandZoomOut = 504;

// Picture ids of the children.
constexpr int kModeUpPicture = 12000, kModeDownPicture = 12001;
constexpr int kTallPicture = 11001, kShortPicture = 11002;
constexpr int kReadout1201Picture = 12002, kReadout1200Picture = 12003;
constexpr int kRelativeMarkerPicture = 12009;
constexpr int kZMarkerPictures[] = {12021, 12020};

constexpr int kOkText = 9003, kCancelText = 9004;

// One coordinate row: the child ids and rectangles of its label, colon and edit field. Rectangles
// are left, top, right, bottom in the plan view layout, before any offset from layoutBar.
struct FieldSpec {
    int field, label, colon;
    RectI labelRect, colonRect, fieldRect;
    const char* name;
    int length;
};
constexpr FieldSpec kFields[] = {
    {kBarFieldX, kBarLabelX, 113, {46, 2, 55, 13}, {58, 2, 61, 14}, {62, 1, 134, 15}, "x", 30},
    {kBarFieldY, kBarLabelY, 114, {46, 17, 55, 28}, {58, 17, 61, 29}, {62, 16, 134, 30}, "y", 30},
    {kBarFieldZ, kBarLabelZ, 115, {46, 32, 55, 43}, {58, 32, 61, 44}, {62, 31, 134, 45}, "z", 30},
    {kBarFieldR, kBarLabelR, 116, {171, 2, 180, 14}, {183, 2, 186, 14}, {187, 1, 299, 15}, "r", 40},
    {kBarFieldA, kBarLabelA, 117, {171, 17, 180, 29}, {183, 17, 186, 29}, {187, 16, 299, 30}, "a", 40},
};

// Having no document counts as plan view, so the bar then gets its full layout and the hot keys
// stay active.
bool isPlanView() { return !currentDocument || currentDocument->viewKind == kPlanView; }

// This is not simply the opposite of isPlanView: a view kind that is neither gets the low bar but
// no arrow key turning.
bool is3DView(int view) { return view >= 3 && view <= 6; }

// The field whose hot key the key is (upper case), or 0.
int fieldOfHotKey(int key) {
    // Must stay in the order of fieldHotKeys, since an index found there picks the field here.
    static constexpr int kOrder[] = {kBarFieldX, kBarFieldY, kBarFieldZ, kBarFieldR, kBarFieldA};
    // The range check also keeps toupper defined, because negative codes, such as those of
    // released arrows, do reach this function.
    if (key <= 0 || key > 255) return 0;
    const char upper = static_cast<char>(std::toupper(key));
    for (int i = 0; i < 5; ++i)
        if (fieldHotKeys[i] != 0 && fieldHotKeys[i] == upper) return kOrder[i];
    return 0;
}

constexpr int kRefusedCharBeeps = 10;  // 300 ms

// Characters reach the bar as typed; without a typing field a digit or a
// sign has nowhere to go, and while a field is typed into a letter that is
// neither a hot key nor part of a number has none either.
bool isRefusedCharacter(int key, bool typing) {
    // Codes above 127 and negative codes are never refused, so a released arrow or an unhandled
    // 187 passes without a beep.
    if (key <= 0 || key > 127) return false;
    // The full stop is missing here because handleKey treats code 46 as Delete when no field is
    // typed into, and returns before asking.
    if (!typing) return std::isdigit(key) || key == '+' || key == '-';
    return std::isalpha(key) != 0;
}

// Translates the bar's arrow codes 28 to 31 for an edit window. Anything else becomes VK_DOWN, so
// callers must check the range first, as handleKey does.
dt::UINT virtualKeyOfArrow(int code) {
    switch (code) {
    case 28:
        return dt::VK_LEFT;
    case 29:
        return dt::VK_RIGHT;
    case 30:
        return dt::VK_UP;
    default:
        return dt::VK_DOWN;
    }
}

}  // namespace

// ---- Children --------------------------------------------------------------------

void InputWControl::create(dt::HWND w) {
    // Without a window the bar is initialised but has no children. The code that looks children up
    // therefore has to cope with finding none.
    init(w);
    if (w) addChildren();
}

// Builds the children in their plan view positions. Ids matter more than order here: findChild,
// childValue and notify all work by id, and the spacers, which nobody looks up, share id 0.
void InputWControl::addChildren() {
    auto spacer = [this](const RectI& r) { addChildEntry(kKindSpacer, 0, r, new SpacerWControl(window, r)); };
    spacer({135, 0, 135, 47});
    spacer({300, 0, 300, 47});
    spacer({11, 48, 510, 48});

    // States count from 1 in the order the pictures are added, so the first picture is the "off"
    // look and childValue reports it as 0.
    auto stateButton = [this](int id, const RectI& r, int mode, std::initializer_list<int> pictures) {
        StateButtonWControl* b = StateButtonWControl::create(window, r, mode);
        for (int p : pictures) b->addState(p, 0, 0);
        b->setState(1, false);
        addChildEntry(kKindStateButton, id, r, b);
    };
    stateButton(kBarRelativeButton, {13, 1, 33, 45}, StateButtonWControl::kCycling,
                {kModeUpPicture, kModeDownPicture});
    stateButton(kBarPolarButton, {138, 1, 158, 45}, StateButtonWControl::kCycling,
                {kModeUpPicture, kModeDownPicture});
    stateButton(kBarSizeButton, {390, 28, 403, 41}, StateButtonWControl::kCycling,
                {kShortPicture, kTallPicture});
    // The size button starts in its second state, the tall picture, so barHeight gives 90 in plan
    // view until the user clicks it.
    setChildValue(kBarSizeButton, 1);

    auto textButton = [this](int id, const RectI& r, int textId) {
        char text[64] = {};
        loadEditionString(textId, text, sizeof text);
        addChildEntry(kKindTextButton, id, r, new TextButtonWControl(window, r, text));
    };
    textButton(kBarCancelButton, {327, 2, 407, 22}, kCancelText);
    textButton(kBarOkButton, {327, 25, 382, 45}, kOkText);
    stateButton(kBarReadoutButton1201, {304, 2, 324, 22}, 0, {kReadout1201Picture});
    stateButton(kBarReadoutButton1200, {304, 25, 324, 45}, 0, {kReadout1200Picture});

    auto marker = [this](int id, const RectI& r, std::initializer_list<int> pictures, bool shown) {
        auto* strip = new BitmapStripWControl(window, r);
        for (int p : pictures) strip->addBitmap(p);
        // SRCAND combines the picture with what is already there, so its white parts leave the
        // bar's background unchanged.
        strip->rasterOp = dt::SRCAND;
        strip->select(1, false);
        strip->visible = shown ? 1 : 0;
        addChildEntry(kKindBitmapStrip, id, r, strip);
    };
    marker(kBarMarkerX, {38, 3, 45, 15}, {kRelativeMarkerPicture}, false);
    marker(kBarMarkerY, {38, 18, 45, 30}, {kRelativeMarkerPicture}, false);
    // The z marker is shown from the start and has two pictures. showMarkersFor and resetButtons
    // leave it alone; they deal with x, y and r only.
    marker(kBarMarkerZ, {37, 33, 44, 45}, {kZMarkerPictures[0], kZMarkerPictures[1]}, true);
    marker(kBarMarkerR, {163, 3, 170, 15}, {kRelativeMarkerPicture}, false);

    auto label = [this](int id, const RectI& r, const char* text) {
        auto* t = new TextWControl(window, r, text, false);
        // The font settings override the control's own defaults only when they are set: an empty
        // face name or a size of 0 changes nothing.
        if (uiFontFace[0]) t->faceName = uiFontFace;
        if (uiFontSize > 0) t->pointSize = uiFontSize;
        addChildEntry(kKindText, id, r, t);
    };
    for (const FieldSpec& f : kFields) label(f.label, f.labelRect, f.name);
    for (const FieldSpec& f : kFields) label(f.colon, f.colonRect, ":");
    for (const FieldSpec& f : kFields) {
        // The edit fields get the bar itself as their last argument and start out showing "0".
        auto* edit = new EditWControl(window, f.fieldRect, "0", f.length, this);
        if (uiFontFace[0]) edit->setFontName(uiFontFace);
        if (uiFontSize > 0) edit->setFontSize(uiFontSize);
        addChildEntry(kKindEdit, f.field, f.fieldRect, edit);
    }
    label(kBarPromptLine0, {15, 50, 405, 65}, "");
    label(kBarPromptLine1, {15, 66, 405, 81}, "");
    auto* progress = new ProgressBarWControl(window, {15, 68, 405, 79}, 0);
    progress->visible = 0;
    addChildEntry(kKindProgress, kBarProgress, {15, 68, 405, 79}, progress);
}

// Reads a button as 0 or 1. A missing child or one of another kind also gives 0, so the result
// cannot tell "up" from "not there".
int InputWControl::childValue(int child) const {
    ChildEntry e;
    WControl* c = findChild(child, &e);
    // The kind must be checked before the cast, because findChild returns any sort of WControl.
    if (!c || e.kind != kKindStateButton) return 0;
    const auto* b = static_cast<const StateButtonWControl*>(c);
    // A cycling button keeps its value in its state, where 1 means 0 and 2 means 1; other buttons
    // keep it in selected.
    return b->mode == StateButtonWControl::kCycling ? (b->state() > 1 ? 1 : 0) : (b->selected == 1 ? 1 : 0);
}

// The counterpart of childValue. It changes only the button's look and routes no event, so refresh
// can use it without the tools being told of a mode change.
void InputWControl::setChildValue(int child, int value) {
    ChildEntry e;
    WControl* c = findChild(child, &e);
    if (!c || e.kind != kKindStateButton) return;
    auto* b = static_cast<StateButtonWControl*>(c);
    if (b->mode == StateButtonWControl::kCycling)
        b->setState(value ? 2 : 1, false);
    else
        b->selected = value ? 1 : 0;
    if (window) b->redraw(true);
}

void InputWControl::paint() {
    // The children go first, since drawing them after the lock frames could paint over the frames.
    redrawChildren(true);
    drawLockFrames();
}

// ---- Modes and buttons -----------------------------------------------------------

void InputWControl::showMarkers() {
    // Takes the modes from the stored state, which also makes this the way to undo the preview
    // that notify shows before a click is taken.
    const ToolInputState* s = currentToolInputState();
    if (s) showMarkersFor(s->relativeMode != 0, s->polarRelativeMode != 0);
}

// The modes come in as arguments rather than from the state, so that a click's outcome can be
// shown before the state changes.
void InputWControl::showMarkersFor(bool relative, bool polar) {
    auto show = [this](int id, bool on) {
        WControl* m = findChild(id);
        // A marker that already is as wanted is left alone, which avoids needless redrawing.
        if (!m || (m->visible != 0) == on) return;
        if (on) {
            m->visible = 1;
            if (window) m->redraw(true);
        } else {
            m->hide(window != nullptr);
        }
    };
    show(kBarMarkerX, relative);
    show(kBarMarkerY, relative);
    show(kBarMarkerR, polar);
    // The frames stretch over the markers that show.
    clearLockFrames();
    drawLockFrames();
}

// Tells the tools about a change in either mode. On and off mean "any relative mode": switching
// relative off while polar is on sends only 14, but with polar off too it sends 12 and then 14.
// Setting a mode to the value it already has still sends 14.
void InputWControl::routeModeChange(bool wasOn, bool on, bool otherOn) {
    if (on && !wasOn)
        inputBarPostEvent(kRouteModeOn);
    else if (!on && wasOn && !otherOn)
        inputBarPostEvent(kRouteModeOff);
    inputBarPostEvent(kRouteModeChanged);
}

void InputWControl::setRelativeMode(bool on) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    // The old value has to be read before it is overwritten, as routeModeChange compares the two.
    // The events go last, so that the tools find state, button and markers already up to date.
    const bool was = s->relativeMode != 0;
    s->relativeMode = on ? 1 : 0;
    setChildValue(kBarRelativeButton, on ? 1 : 0);
    showMarkers();
    routeModeChange(was, on, s->polarRelativeMode != 0);
}

// Works like setRelativeMode, but switching off also ends what depends on the mode. It does not
// touch rememberedPolarRelativeMode, which is what lets restorePolarMode undo a change made by
// code.
void InputWControl::setPolarMode(bool on) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    const bool was = s->polarRelativeMode != 0;
    s->polarRelativeMode = on ? 1 : 0;
    setChildValue(kBarPolarButton, on ? 1 : 0);
    if (!on) {
        // r and a without polar relative mode measure from the origin: a
        // lock or typing in them ends.
        if (s->typingField == kBarFieldR || s->typingField == kBarFieldA) returnFocusToView();
        // One lock is enough to drop both, and the frames are redrawn so that locks on x, y or z
        // keep theirs.
        if (s->lockR || s->lockA) {
            s->lockR = s->lockA = 0;
            clearLockFrames();
            drawLockFrames();
        }
    }
    showMarkers();
    routeModeChange(was, on, s->relativeMode != 0);
}

// Goes back to the mode last chosen with the polar button. Nothing is called when the modes agree,
// because setPolarMode would route a mode change event even then.
void InputWControl::restorePolarMode() {
    const ToolInputState* s = currentToolInputState();
    if (s && (s->polarRelativeMode != 0) != (s->rememberedPolarRelativeMode != 0))
        setPolarMode(s->rememberedPolarRelativeMode != 0);
}

// The flag is kept in the tool input state as well as in the button, so refresh can restore the
// button from it. The same holds for the three methods that follow.
void InputWControl::enableOk() {
    if (ToolInputState* s = currentToolInputState()) s->okEnabled = 1;
    enableChild(kBarOkButton, window != nullptr);
}

void InputWControl::disableOk() {
    if (ToolInputState* s = currentToolInputState()) s->okEnabled = 0;
    disableChild(kBarOkButton, window != nullptr);
}

void InputWControl::enableCancel() {
    if (ToolInputState* s = currentToolInputState()) s->cancelEnabled = 1;
    enableChild(kBarCancelButton, window != nullptr);
}

void InputWControl::disableCancel() {
    if (ToolInputState* s = currentToolInputState()) s->cancelEnabled = 0;
    disableChild(kBarCancelButton, window != nullptr);
}

// Resets only what the bar shows. The modes in the tool input state stay as they are, so a later
// showMarkers brings the markers back if a mode is still on.
void InputWControl::resetButtons() {
    clearLockFrames();
    setChildValue(kBarRelativeButton, 0);
    setChildValue(kBarPolarButton, 0);
    for (int id : {kBarMarkerX, kBarMarkerY, kBarMarkerR})
        if (WControl* m = findChild(id)) m->hide(window != nullptr);
    setChildValue(kBarReadoutButton1200, 0);
    setChildValue(kBarReadoutButton1201, 0);
}

// Runs after the click was taken, so childValue already gives the new position: 1 starts the
// button's read-out tool, 0 ends it.
void InputWControl::pressReadoutButton(int child) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    const int other = child == kBarReadoutButton1200 ? kBarReadoutButton1201 : kBarReadoutButton1200;
    const int tool = child == kBarReadoutButton1200 ? kReadoutTool1200 : kReadoutTool1201;
    if (childValue(child) == 1) {
        // At most one read-out button may be down, so the other one is released without a
        // notification.
        setChildValue(other, 0);
        // Only a change from some other tool cancels it and remembers the step. Going from 1200 to
        // 1201 skips this, so the step remembered earlier is not overwritten. What is remembered
        // is the step as cancelTool leaves it.
        if (s->currentTool != kReadoutTool1200 && s->currentTool != kReadoutTool1201) {
            cancelTool(0);
            s->remembered3DStep = s->step;
        }
        s->currentTool = tool;
        s->toolGroup = kReadoutGroup;
        s->step = kToolNotStarted;
        return;
    }
    // The button of the running read-out tool went up: the tool ends.
    if (s->currentTool == tool) inputBarPostEvent(kRouteCancel);
    // Cleared only when both buttons are up, after the cancel event has been routed.
    if (childValue(kBarReadoutButton1200) == 0 && childValue(kBarReadoutButton1201) == 0)
        s->angleContinuation = 0;
}

// Receives what happens to the children in stages: before a click, tracking that left the child,
// and the click taken. Only the last one changes modes or starts anything. The result is false in
// one case, a coming click while there is no tool input state.
bool InputWControl::notify(int child, int code) {
    ToolInputState* s = currentToolInputState();
    if (!s) return code != kNotifyBeforeClick;
    switch (code) {
    case kNotifyBeforeClick:
        // The mode buttons show the state their click will give at once.
        if (child == kBarRelativeButton) showMarkersFor(!s->relativeMode, s->polarRelativeMode != 0);
        if (child == kBarPolarButton) showMarkersFor(s->relativeMode != 0, !s->polarRelativeMode);
        return true;
    // The click was not completed, so the markers return to the stored modes.
    case kNotifyTrackedOutside:
        showMarkers();
        return true;
    case kNotifyClickTaken:
        break;
    default:
        return true;
    }
    switch (child) {
    case kBarRelativeButton:
        // The button has already moved to its new state, so its value is the mode wanted, not the
        // one to be toggled.
        setRelativeMode(childValue(kBarRelativeButton) == 1);
        break;
    case kBarPolarButton:
        // This records the user's own choice, the one restorePolarMode returns to.
        s->rememberedPolarRelativeMode = childValue(kBarPolarButton);
        setPolarMode(s->rememberedPolarRelativeMode != 0);
        break;
    case kBarSizeButton:
        layoutBar(true);
        break;
    case kBarOkButton:
        // Must be set before the event goes out, so that the tool finishes at the reference point
        // instead of wherever the cursor was.
        s->cursorPoint = s->referencePoint;
        inputBarPostEvent(kRouteFinish);
        break;
    case kBarCancelButton:
        inputBarPostEvent(kRouteCancel);
        break;
    case kBarReadoutButton1200:
    case kBarReadoutButton1201:
        pressReadoutButton(child);
        break;
    case kBarLabelX:
    case kBarLabelY:
    case kBarLabelZ:
    case kBarLabelR:
    case kBarLabelA:
        // Turns a label id into its field id by a fixed distance, so the label and field ids must
        // run in the same order with equal gaps. For the y label the sum has to be kBarFieldY.
        toggleLockByUser(child + (kBarFieldX - kBarLabelX));
        break;
    case kBarFieldX:
    case kBarFieldY:
    case kBarFieldZ:
    case kBarFieldR:
    case kBarFieldA:
        // A click in the field being typed into must not activate it again.
        if (s->typingField != child) activateField(child);
        break;
    default:
        break;
    }
    return true;
}

// ---- Layout and refresh ------------------------------------------------------------

int InputWControl::barHeight() const {
    // The size button counts only in plan view; the 3D views have one fixed height.
    if (!isPlanView()) return kViewBar;
    return childValue(kBarSizeButton) == 1 ? kTallBar : kShortBar;
}

// Places the children for the current view and fits the window's height, keeping its width and
// position. The offset is set even without a window. With redrawSeparator the whole bar right of
// the drag strip is erased and repainted, not just the separator.
void InputWControl::layoutBar(bool redrawSeparator) {
    if (isPlanView())
        resetChildOffset();
    else
        moveChildrenTo(0, -kRowsHeight);
    if (!window) return;
    dt::Rect r{};
    dt::GetWindowRect(window, &r);
    dt::SetWindowPos(window, nullptr, 0, 0, r.right - r.left, barHeight(),
                     dt::SWP_NOMOVE | dt::SWP_NOZORDER | dt::SWP_NOACTIVATE);
    if (redrawSeparator) {
        dt::Rect client{};
        dt::GetClientRect(window, &client);
        client.left += kDragStripWidth;
        beginDraw();
        eraseRect(client);
        endDraw();
        paint();
    }
}

// Brings the bar in line with the current document's tool input state. Buttons are set directly
// rather than through setRelativeMode and setPolarMode, which would route mode events though no
// mode has changed.
void InputWControl::refresh() {
    ToolInputState* s = currentToolInputState();
    // An offer was made to the document shown before.
    fieldOffered_ = false;
    redrawChildren(true);
    if (!s) return;
    clearLockFrames();
    showAllFields();
    // A typingField outside x to a means nothing is being typed. Otherwise editing is taken up
    // again in that field, after showAllFields has filled in the values.
    if (s->typingField >= kBarFieldX && s->typingField <= kBarFieldA)
        if (EditWControl* edit = editChild(s->typingField)) edit->beginEdit(true);
    drawLockFrames();
    setChildValue(kBarRelativeButton, s->relativeMode ? 1 : 0);
    setChildValue(kBarPolarButton, s->polarRelativeMode ? 1 : 0);
    showMarkers();
    if (s->okEnabled)
        enableChild(kBarOkButton, window != nullptr);
    else
        disableChild(kBarOkButton, window != nullptr);
    if (s->cancelEnabled)
        enableChild(kBarCancelButton, window != nullptr);
    else
        disableChild(kBarCancelButton, window != nullptr);
}

// ---- Keys -----------------------------------------------------------------------

void InputWControl::handleArrow3D(int key) {
    DocumentRecord* d = currentDocument;
    if (!d) return;
    // Negative codes, -28 to -31, report that an arrow was released.
    if (key < 0) {
        // The arrow went up: the view is rendered whole again.
        switchView(d->viewKind == kPreviewView ? kMeshView : d->viewKind);
        return;
    }
    const ViewTurn turn = key == 28   ? ViewTurn::Left
                          : key == 29 ? ViewTurn::Right
                          : key == 30 ? ViewTurn::Up
                                      : ViewTurn::Down;
    // If the view did not turn, there is nothing to project or draw again.
    if (!turnView(turn)) return;
    // The projection must follow the turn before switchView draws with it.
    setupViewProjection(true);
    // While the key is held the turned view is shown as the quick preview;
    // the document keeps the view kind it is in.
    const int kind = d->viewKind;
    switchView(kPreviewView);
    // The kind is put back only if this document is still the current one after the switch. Thanks
    // to this the key's release finds the real view kind and renders that again.
    if (currentDocument == d) d->viewKind = kind;
}

// Passes a key to the field's edit window with SendMessage, so it has been handled on return.
// Backspace goes as a character, other keys as virtual key codes. With no field being typed into
// it only withdraws the field offer.
void InputWControl::sendKeyToTypingField(int key) {
    const ToolInputState* s = currentToolInputState();
    EditWControl* edit = s ? editChild(s->typingField) : nullptr;
    fieldOffered_ = false;
    if (!edit || !edit->editWindow) return;
    if (key == 8)
        dt::SendMessage(edit->editWindow, dt::WM_CHAR, 8, 0);
    else
        dt::SendMessage(edit->editWindow, dt::WM_KEYDOWN, static_cast<dt::WPARAM>(key), 0);
}

// Tries the meanings of a key in a fixed order, and the first match wins. Hot keys come before
// numeric input, so a hot key letter changes field even while typing, and numeric input comes
// before Space, so a field that accepts a space gets it.
void InputWControl::handleKey(int key, int modifiers) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    const bool plan = isPlanView();
    const bool typing = s->typingField >= kBarFieldX && s->typingField <= kBarFieldA;
    const int hotField = fieldOfHotKey(key);

    if (hotField && plan && (modifiers & kKeyModAlt)) {
        toggleLockByUser(hotField);
        return;
    }
    // Shift is allowed because fieldOfHotKey ignores case. With Ctrl held the key falls through to
    // the later tests.
    if (hotField && plan && (modifiers & ~kKeyModShift) == 0) {
        selectFieldByKey(hotField);
        return;
    }
    // With no field being typed into, both codes delete the selection; the running tool's step is
    // reset first.
    if (key == 8 || key == 46) {
        if (typing) {
            // While a field is typed into, the Delete key goes to its edit
            // window directly; what arrives here is a typed character:
            // backspace, or the full stop that shares the code with Delete.
            if (key == 8)
                sendKeyToTypingField(key);
            else
                typeChar(key);
            return;
        }
        s->idle = 1;
        s->step = kToolNotStarted;
        if (currentDocument) {
            // First 0 and last -1 make an empty range, so no feedback items are left to draw.
            currentDocument->feedbackDrawFirst = 0;
            currentDocument->feedbackDrawLast = -1;
        }
        // The deletion gets an operation serial of its own, so that a result other than 1 can be
        // rolled back without touching earlier work. The move event follows in either case.
        newOperationSerial();
        deselectBoundary();
        if (deleteSelectedItems(0) != 1) rollbackOperation();
        inputBarPostEvent(kRouteMove);
        return;
    }
    if (key == 12) {
        if (OpenDocument* doc = activeDocument()) loopServices().trackCursor(doc->lastCursor, kCursorCancel);
        return;
    }
    if (key == 13 || key == -1) {
        inputBarPostEvent(kRouteEnter);
        return;
    }
    const UnitChoices units = currentDocumentUnitChoices();
    // The units decide which characters count as numeric, so the same key may be typed in one
    // document and refused in another.
    const bool numeric = typing && key > 0 && key < 256 &&
                         isNumericInputChar(key, units.metricFlag != 0, s->typingField, units.angleType);
    if (numeric) {
        typeChar(key);
        return;
    }
    if (key == 32) {
        inputBarPostEvent(kRouteSpace);
        return;
    }
    // In plan view arrows end here even if nothing uses them. Ctrl goes to the tool palette also
    // while typing; a plain arrow moves within the typed field.
    if (key >= 28 && key <= 31 && plan) {
        if (modifiers & kKeyModCtrl)
            toolPaletteStepSelection(key);
        else if (typing)
            sendKeyToTypingField(static_cast<int>(virtualKeyOfArrow(key)));
        return;
    }
    // Both presses and releases are let through, since handleArrow3D needs the release to replace
    // the quick preview.
    if (currentDocument && is3DView(currentDocument->viewKind) &&
        ((key >= 28 && key <= 31) || (key >= -31 && key <= -28))) {
        handleArrow3D(key);
        return;
    }
    // Without Ctrl these two codes fall through, and being above 127 they are not refused with a
    // beep either.
    if (key == 187 && (modifiers & kKeyModCtrl)) {
        loopServices().dispatchMenuCommand(0, kCommandZoomIn);
        return;
    }
    if (key == 189 && (modifiers & kKeyModCtrl)) {
        loopServices().dispatchMenuCommand(0, kCommandZoomOut);
        return;
    }
    // A typed figure with no field to take it, or a letter that no field
    // takes while one is typed into, is refused aloud rather than lost.
    if (plan && isRefusedCharacter(key, typing)) beepTimes(kRefusedCharBeeps);
}

// ---- The bar's services ----------------------------------------------------------

void inputBarPostEvent(int kind) { loopServices().routeEvent(kind); }

// This and the functions after it let other code use the bar without holding it. They do nothing
// while there is no inputControl, whereas inputBarPostEvent does not depend on it.
void inputBarCommitActiveField() {
    if (inputControl) inputControl->commitActiveField();
}
void inputBarClearLockFrames() {
    if (inputControl) inputControl->clearLockFrames();
}
void inputBarFocusView() {
    if (inputControl) inputControl->returnFocusToView();
}
void inputBarShiftPointHistory() {
    if (inputControl) inputControl->shiftPointHistory();
}
void inputBarShowField(int field) {
    if (inputControl) inputControl->showField(field, true);
}
void inputBarHandleKey(int key, int modifiers) {
    if (inputControl) inputControl->handleKey(key, modifiers);
}
// Goes straight to the field, without the plan view and modifier checks that handleKey makes for a
// hot key.
void inputBarSelectFieldByKey(int field) {
    if (inputControl) inputControl->selectFieldByKey(field);
}
