/*
 * Keeps a fixed set of dialog slots, runs modal boxes in them and gives the program access to
 * their controls by dialog number and control id. A dialog is opened, run and closed in that
 * order: opening takes a slot and loads its link table, running shows the box, closing frees
 * menus, fonts and slot. The slot index travels to the box as its creation parameter; later
 * messages find their slot by window handle. Messages are turned into events that first update
 * linked controls and then reach the dialog's procedure, whose result 0 ends the box. Accessors
 * look the slot up afresh on each call and report failure when the dialog or control is missing.
 */
#include "ui/dialog_manager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desktop/controls.h"
#include "desktop/dialog.h"
#include "desktop/gdi.h"
#include "desktop/menu.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "platform/alerts.h"
#include "platform/units_length.h"
#include "ui/controls/draw_surface.h"
#include "ui/controls/plot_offset.h"
#include "ui/dialog_control_classes.h"

using namespace desktop;

namespace {

// A value written into a field in place of typed text (rememberWrittenValue).
struct WrittenValue {
    int id = 0;
    // Compared exactly by writtenFieldValue, so the value counts only while the field still shows
    // this text.
    std::string text;
    double value = 0.0;
};

// Dialog number n lives at g_slots[n - 1]. The window stays null from OpenDialog until
// WM_INITDIALOG arrives, so accessors that need a control window fail in that time, while those
// that need only the table already work.
struct DialogSlot {
    bool inUse = false;
    std::uint8_t lockCount = 0;
    HWND window = nullptr;
    std::unique_ptr<DialogLinkTable> table;
    std::vector<HFONT> smallFonts;      // fonts setItemSmallFont made, deleted with the slot
    std::vector<WrittenValue> written;  // one per field, cleared with the slot
};

std::array<DialogSlot, kMaxOpenDialogs> g_slots;
bool g_initialised = false;
int g_openCount = 0;
int g_runningDialog = 0;
HWND g_runningOwner = nullptr;
// What sharedDialogProc returns for WM_INITDIALOG: 1 lets the system choose the first focus, 0
// keeps the focus that focusItem set. It goes back to 1 after each use.
int g_defaultFocus = 1;

// Windows whose text the program set last: their EN_CHANGE is not the user's.
constexpr int kProgramSetEntries = 30;
// A null entry is free. When all are taken, a further window is not noted and its next EN_CHANGE
// counts as the user's.
std::array<HWND, kProgramSetEntries> g_programSet{};

// The separator entry of a menu combo.
const std::string kSeparatorEntry(59, '-');

// Null for a number outside 1..kMaxOpenDialogs, for a free slot and for one without a table, so
// callers need only this one test before using s->table.
DialogSlot* slotOf(int dialog) {
    if (dialog < 1 || dialog > kMaxOpenDialogs) return nullptr;
    DialogSlot& s = g_slots[dialog - 1];
    return s.inUse && s.table ? &s : nullptr;
}

HWND itemWindow(int dialog, int id) {
    DialogSlot* s = slotOf(dialog);
    if (!s || !s->window) return nullptr;
    return GetDlgItem(s->window, id);
}

// Holds the table locked for one message or one accessor call.
class TableLock {
public:
    // A null slot is accepted and makes the lock do nothing. Locks nest: sharedDialogProc holds
    // one while dispatchDialogEvent takes another on the same slot.
    explicit TableLock(DialogSlot* s) : slot_(s) {
        if (slot_) ++slot_->lockCount;
    }
    ~TableLock() {
        // CloseDialog called during the locked message resets the count to 0; without the test the
        // 8-bit count would then wrap to 255.
        if (slot_ && slot_->lockCount > 0) --slot_->lockCount;
    }
    // A copy would lower the count twice for one increment.
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    DialogSlot* slot_;
};

// Looks for the window before using a free entry, so it is listed once at most; a second entry
// would make takeProgramSet hide a later change typed by the user.
void rememberProgramSet(HWND window) {
    for (HWND w : g_programSet)
        if (w == window) return;
    for (HWND& w : g_programSet)
        if (!w) {
            w = window;
            return;
        }
}

// True (and the entry cleared) when the program set the window's text.
bool takeProgramSet(HWND window) {
    // Clearing the entry makes it good for one notification: the next EN_CHANGE of the same window
    // counts as the user's again.
    for (HWND& w : g_programSet)
        if (w == window) {
            w = nullptr;
            return true;
        }
    return false;
}

// A dialog without a procedure gives 1, which keeps the box open.
int passEvent(DialogLinkTable& t, int dialog, DialogEvent& e) {
    return t.procedure ? t.procedure(dialog, &e) : 1;
}

// The combo window behind a link (the combo of a menu-combo link).
HWND comboOfLink(int dialog, int link) {
    DialogSlot* s = slotOf(dialog);
    if (!s) return nullptr;
    const DialogLink* l = s->table->link(link);
    if (!l || l->kind != LinkRecord::MenuCombo) return nullptr;
    // The link holds a control number, not an id: value 3 means the control with id 103.
    return itemWindow(dialog, l->value + 100);
}

std::int64_t toFixed(double v) {
    // Values beyond this cannot be a field's number in any unit; keeps the
    // 16.16 product within 64 bits.
    constexpr double kMaxFieldMagnitude = 1e12;
    v = std::clamp(v, -kMaxFieldMagnitude, kMaxFieldMagnitude);
    // The cast drops what 16.16 cannot hold, towards zero: 0.1 becomes 6553, not 6553.6 or 6554.
    return static_cast<std::int64_t>(v * 65536.0);
}

double specNumber(const NumericFieldSpec& s, std::int64_t v) {
    // Length fields count as 16.16 whatever their flag says. A stored 98304 reads as 1.5 in fixed
    // point and as 98304 in an integer field.
    return (s.flags & NumericFlag::FixedPoint) || s.lengthUnitMode ? static_cast<double>(v) / 65536.0
                                                                   : static_cast<double>(v);
}

// Decimals of a fixed-point field: one more for every factor of ten the step
// needs to reach 1 (step 0.25: 2, step 0.01: 3), 1 for steps of 1 or more.
int fixedDecimals(const NumericFieldSpec& s) {
    double step = static_cast<double>(s.step) / 65536.0;
    // A step of 0 or less must leave here, since multiplying by ten would never bring it to 1. The
    // smallest positive step, 1/65536, needs five multiplications and gives 6, well below the
    // loop's limit of 10.
    if (step <= 0.0 || step >= 1.0) return 1;
    int d = 1;
    while (step < 1.0 && d < 10) {
        step *= 10.0;
        ++d;
    }
    return d;
}

// Runs once the slot knows its window, because the functions it calls find the controls through
// the slot. Controls that the table counts but the box lacks are passed over and keep controlKind
// 0.
void initialiseControls(int dialog, DialogSlot& s) {
    DialogLinkTable& t = *s.table;
    for (int n = 1; n <= t.controlCount(); ++n) {
        HWND w = GetDlgItem(s.window, n + 100);
        if (!w) continue;
        DialogControlEntry& e = t.entries[n - 1];
        e.controlKind = ClassifyControl(w);
        // commandEvent recognises a push button by its link kind, so a button that no link names
        // must get its own kind here.
        if (e.linkKind == 0) e.linkKind = e.controlKind;
        // The text goes through setItemText, which notes the window, so the EN_CHANGE it causes
        // does not reach the procedure as a user's edit.
        if (e.controlKind == ControlKind::Edit && e.fieldSpec) refreshNumberField(dialog, n + 100);
        if (e.controlKind == ControlKind::MenuCombo) fillMenuCombo(dialog, n + 100, &e);
    }
    for (std::size_t i = 0; i < t.links.size(); ++i)
        if (t.links[i].kind == kRadioGroupLink)
            setRadioGroupChoice(dialog, static_cast<int>(i) + 1, t.links[i].value);
}

int dialogOfSlotWindow(HWND window) {
    for (int i = 0; i < kMaxOpenDialogs; ++i)
        if (g_slots[i].inUse && g_slots[i].window == window) return i + 1;
    return 0;
}

// Turns a WM_COMMAND into at most one call of the procedure. A result of 0 closes the box, 1 keeps
// it open; cases that swallow the message return 1.
int commandEvent(int dialog, DialogLinkTable& t, const DialogMessage& m, DialogEvent& e) {
    const DialogControlEntry* c = t.entry(m.itemId - 100);
    // Ids that belong to no control of the table, such as those below 101, are reported at levels
    // 0 and 1 only.
    if (!c) return t.level <= 1 ? passEvent(t, dialog, e) : 1;
    // Tested before the level, so push buttons are reported at every level. Without a procedure
    // the result is 0, not the 1 of passEvent, so the button still closes the box.
    if (c->linkKind == ControlKind::PushButton) return t.procedure ? t.procedure(dialog, &e) : 0;
    if (t.level > 2) return 1;
    switch (c->controlKind) {
    case ControlKind::UpDown:
        // The high word of lParam carries the direction code that stepNumberField reads. The
        // unsigned cast keeps the shift from filling in sign bits.
        stepNumberField(dialog, m.itemId, static_cast<int>(static_cast<std::uint32_t>(m.lParam) >> 16));
        return passEvent(t, dialog, e);
    case ControlKind::Edit:
        if (m.notification != EN_CHANGE) return 1;
        // The field text was set by the program: the note is used up and the procedure is not
        // told.
        if (takeProgramSet(GetDlgItem(m.window, m.itemId))) return 1;
        return passEvent(t, dialog, e);
    case ControlKind::MenuCombo:
        if (m.notification != CBN_SELENDOK) return 1;
        // The procedure hears of the choice only when it was accepted. Picking the separator puts
        // the earlier selection back and ends here with 1.
        return syncMenuComboSelection(dialog, m.itemId) ? passEvent(t, dialog, e) : 1;
    default:
        return passEvent(t, dialog, e);
    }
}

}  // namespace

int runningDialog() { return g_runningDialog; }
HWND runningDialogOwner() { return g_runningOwner; }
// The null test matters: a slot that is open but not yet running has a null window and would
// match.
int dialogOfWindow(HWND window) { return window ? dialogOfSlotWindow(window) : 0; }

// The pointer belongs to the slot and is invalid after CloseDialog.
DialogLinkTable* dialogLinkTable(int dialog) {
    DialogSlot* s = slotOf(dialog);
    return s ? s->table.get() : nullptr;
}

// Reserves the lowest free slot and returns its number, counted from 1, without showing anything.
// The result is 0 when all slots are taken or the table cannot be loaded.
int OpenDialog(int dialogId, int level) {
    if (!g_initialised) {
        for (DialogSlot& s : g_slots) s = DialogSlot{};
        g_initialised = true;
    }
    // Registered again whenever no dialog is open: a restart of the desktop
    // layer forgets the classes.
    if (g_openCount == 0) registerDialogControlClasses(nullptr);
    int index = -1;
    for (int i = 0; i < kMaxOpenDialogs && index < 0; ++i)
        if (!g_slots[i].inUse) index = i;
    if (index < 0) return 0;
    // Loaded before the slot is touched, so a failure leaves the slot free and the open count
    // unchanged.
    std::unique_ptr<DialogLinkTable> table = LoadDialogLinks(dialogId, level);
    if (!table) return 0;
    DialogSlot& s = g_slots[index];
    s = DialogSlot{};
    s.table = std::move(table);
    s.inUse = true;
    ++g_openCount;
    return index + 1;
}

// Blocks until the box ends and returns the id given to EndDialog, normally the control that
// closed it. The slot stays taken afterwards, so the caller must still call CloseDialog.
std::intptr_t RunDialog(int dialog, DialogProcedure procedure, HWND owner) {
    DialogSlot* s = slotOf(dialog);
    if (!s) return 0;
    g_runningDialog = dialog;
    g_runningOwner = owner;
    // Must be set before DialogBoxParam, because WM_INITDIALOG reaches the procedure during that
    // call.
    s->table->procedure = procedure;
    return DialogBoxParam(nullptr, s->table->dialogId, owner, sharedDialogProc, dialog - 1);
}

// Keeps the exact number behind a text that may show fewer digits. A field has one entry, and
// writing it again replaces both text and value.
void rememberWrittenValue(int dialog, int id, const char* text, double value) {
    DialogSlot* s = slotOf(dialog);
    if (!s || !text) return;
    for (WrittenValue& w : s->written) {
        if (w.id == id) {
            w.text = text;
            w.value = value;
            return;
        }
    }
    s->written.push_back({id, text, value});
}

// With "0.33" remembered for one third, this gives back one third as long as the caller passes
// "0.33". Any other text returns false and leaves *value alone, so the caller has to parse the
// text itself.
bool writtenFieldValue(int dialog, int id, const char* text, double* value) {
    const DialogSlot* s = slotOf(dialog);
    if (!s || !text) return false;
    for (const WrittenValue& w : s->written) {
        if (w.id == id && w.text == text) {
            *value = w.value;
            return true;
        }
    }
    return false;
}

// Menus and fonts are plain handles that the slot's destruction would not free, so they go before
// the slot is reset. The reset destroys the table, and with it every entry or link pointer handed
// out earlier.
int CloseDialog(int dialog) {
    DialogSlot* s = slotOf(dialog);
    if (!s) return 0;
    releaseDialogLinks(*s->table);
    for (HFONT f : s->smallFonts) DeleteObject(reinterpret_cast<HGDIOBJ>(f));
    *s = DialogSlot{};
    if (g_openCount > 0) --g_openCount;
    if (g_runningDialog == dialog) g_runningDialog = 0;
    return 1;
}

LRESULT sharedDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogMessage m;
    m.window = window;
    m.message = static_cast<std::uint16_t>(message);
    m.notification = static_cast<std::uint16_t>(HIWORD(wParam));
    m.itemId = static_cast<std::uint16_t>(LOWORD(wParam));
    m.lParam = static_cast<std::int32_t>(lParam);

    int dialog = 0;
    if (message == WM_INITDIALOG) {
        // RunDialog passes the slot index, so 0 stands for dialog 1.
        dialog = static_cast<int>(lParam & 0xFFFF) + 1;
        DialogSlot* s = slotOf(dialog);
        if (!s) return 1;
        // From here on itemWindow works and later messages find the slot; initialiseControls
        // depends on it.
        s->window = window;
        TableLock lock(s);
        initialiseControls(dialog, *s);
    } else {
        dialog = dialogOfSlotWindow(window);
        // Messages before the box was initialised belong to no slot yet and
        // take the default handling.
        if (!dialog) return 0;
    }
    DialogSlot* s = slotOf(dialog);
    TableLock lock(s);
    DialogLinkTable& t = *s->table;
    int result = 1;
    int item = 0;
    // The whole wParam is compared, so this matches only with a notification code of 0. Cancel
    // skips the table and the level test and goes straight to the procedure; without one the
    // result is 0 and the box closes.
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        item = kCancelId;
        DialogEvent e{DialogEventKind::Item, t.level, kCancelId, &m};
        result = t.procedure ? t.procedure(dialog, &e) : 0;
    } else {
        item = message == WM_COMMAND ? m.itemId : 0;
        result = dispatchDialogEvent(dialog, m);
    }
    // The procedure may already have destroyed the window, hence IsWindow. The item becomes the
    // result of RunDialog: the control id for WM_COMMAND, 0 for other messages.
    if (result == 0 && IsWindow(window)) EndDialog(window, item);
    if (message == WM_INITDIALOG) {
        // Read after the procedure has handled the Init event, so a focusItem call made there
        // takes effect. The reset keeps it from affecting the next dialog.
        const int focus = g_defaultFocus;
        g_defaultFocus = 1;
        return focus;
    }
    return 0;
}

// Returns 0 when the box should end and 1 when it should stay. WM_PAINT and WM_CHAR never reach
// the procedure; messages without a case of their own do so only at levels 0 and 1.
int dispatchDialogEvent(int dialog, const DialogMessage& m) {
    DialogSlot* s = slotOf(dialog);
    if (!s) return 1;
    TableLock lock(s);
    DialogLinkTable& t = *s->table;
    DialogEvent e{DialogEventKind::Item, t.level, 0, &m};
    switch (m.message) {
    case WM_INITDIALOG:
        e.kind = DialogEventKind::Init;
        e.level = 0;
        return passEvent(t, dialog, e);
    case WM_PAINT:
        // Not every control sends EN_CHANGE when its text is set, a static text for one. Clearing
        // the list here keeps such leftover entries from filling it or hiding a later edit by the
        // user.
        g_programSet.fill(nullptr);
        return 1;
    case WM_CHAR:
        return 1;
    case WM_COMMAND:
        e.itemId = m.itemId;
        return commandEvent(dialog, t, m, e);
    default:
        return t.level <= 1 ? passEvent(t, dialog, e) : 1;
    }
}

// Class names are compared in upper case. An unknown class, a failed query or a name longer than
// 31 characters gives None, and so do button types not listed, such as group boxes.
std::int32_t ClassifyControl(HWND control) {
    char name[40] = {};
    const int length = control ? GetClassName(control, name, sizeof name) : 0;
    if (length <= 0 || length > 31) return ControlKind::None;
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The low byte holds the button or static type that the comparisons below need; window styles
    // such as WS_VISIBLE lie above it.
    const std::uint32_t style = static_cast<std::uint32_t>(GetWindowLong(control, GWL_STYLE)) & 0xFF;
    if (upper == "BUTTON") {
        if (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON) return ControlKind::PushButton;
        if (style == BS_CHECKBOX || style == BS_AUTOCHECKBOX) return ControlKind::CheckBox;
        if (style == BS_RADIOBUTTON || style == BS_AUTORADIOBUTTON) return ControlKind::RadioButton;
        return ControlKind::None;
    }
    if (upper == "STATIC") return style == SS_ICON ? ControlKind::Picture : ControlKind::StaticText;
    if (upper == "EDIT") return ControlKind::Edit;
    if (upper == "SCROLLBAR") return ControlKind::ScrollBar;
    if (upper == "LISTBOX") return ControlKind::List;
    if (upper == "COMBOBOX") return ControlKind::MenuCombo;
    if (upper == "BITMAP") return ControlKind::Picture;
    if (upper == "UPDN") return ControlKind::UpDown;
    if (upper == "COLORCONTROL") return ControlKind::ColourControl;
    return ControlKind::None;
}

HWND getItemWindow(int dialog, int id) { return itemWindow(dialog, id); }

// Needs only the table, so it works before the box is shown. The pointer is valid until
// CloseDialog.
DialogControlEntry* getControlEntry(int dialog, int id) {
    DialogSlot* s = slotOf(dialog);
    return s ? s->table->entry(id - 100) : nullptr;
}

// 0 means either that no link names the control or that there is no such control.
int getControlLink(int dialog, int id) {
    const DialogControlEntry* e = getControlEntry(dialog, id);
    return e ? e->linkNumber : 0;
}

int getLinkKind(int dialog, int link) {
    DialogLinkTable* t = dialogLinkTable(dialog);
    const DialogLink* l = t ? t->link(link) : nullptr;
    return l ? l->kind : 0;
}

int linkControlId(int dialog, int link) {
    DialogLinkTable* t = dialogLinkTable(dialog);
    const DialogLink* l = t ? t->link(link) : nullptr;
    return l ? l->value + 100 : 0;
}

int enableItem(int dialog, int id, bool enable) {
    HWND w = itemWindow(dialog, id);
    if (!w) return 0;
    // A control disabled while it has the keys hands them on to the next
    // control of the tab order first: a box whose keys are with a disabled
    // control takes none (not Tab, Enter or Esc) until a click.
    if (!enable) {
        HWND focus = GetFocus();
        // IsChild covers controls that hold the focus in an inner window, such as the edit part of
        // a combo box.
        if (focus && (focus == w || IsChild(w, focus))) {
            HWND box = GetParent(w);
            HWND next = GetNextDlgTabItem(box, w, false);
            // The 1 says that wParam is a window handle. WM_NEXTDLGCTL also updates the default
            // button, which a bare SetFocus would not. When the control is the only tab stop, the
            // search comes back to it and the focus stays.
            if (next && next != w) SendMessage(box, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), 1);
        }
    }
    EnableWindow(w, enable);
    return 1;
}

int showItem(int dialog, int id, bool show) {
    HWND w = itemWindow(dialog, id);
    if (!w) return 0;
    ShowWindow(w, show ? SW_SHOW : SW_HIDE);
    return 1;
}

int focusItem(int dialog, int id) {
    HWND w = itemWindow(dialog, id);
    if (!w) return 0;
    SetActiveWindow(GetParent(w));
    const HWND before = SetFocus(w);
    // During the Init event this makes WM_INITDIALOG return 0; otherwise the system would move the
    // focus to its own choice.
    g_defaultFocus = 0;
    if (!before) beepTimes(20);
    return 1;
}

// Returns the number of characters copied without the terminator, so 0 may also mean an empty
// text. When the control is missing the buffer is not touched, and callers must have initialised
// it.
int getItemText(int dialog, int id, char* buffer, int capacity) {
    HWND w = itemWindow(dialog, id);
    if (!w || !buffer || capacity <= 0) return 0;
    return GetWindowText(w, buffer, capacity);
}

int setItemTextSimple(int dialog, int id, const char* text) {
    HWND w = itemWindow(dialog, id);
    if (!w) return 0;
    // Must come before SetWindowText: an edit sends its EN_CHANGE during that call, and
    // commandEvent looks for the note then.
    rememberProgramSet(w);
    SetWindowText(w, text ? text : "");
    UpdateWindow(w);
    return 1;
}

// On top of setItemTextSimple this tells the colour control of a colour pair and puts the caret
// behind the last character.
int setItemText(int dialog, int id, const char* text) {
    if (!setItemTextSimple(dialog, id, text)) return 0;
    DialogSlot* s = slotOf(dialog);
    TableLock lock(s);
    const DialogControlEntry* e = s->table->entry(id - 100);
    const DialogLink* l = e ? s->table->link(e->linkNumber) : nullptr;
    // In the edit of a colour pair linkKind is the number of the colour control. Where it holds
    // the link kind instead, 0x0404 or 1028, the entry test rejects it in a table with fewer
    // controls than that.
    if (l && l->kind == LinkRecord::ColourPair && s->table->entry(e->linkKind))
        if (HWND colour = itemWindow(dialog, e->linkKind + 100)) SendMessage(colour, WM_TIMER, 0, 0);
    HWND w = itemWindow(dialog, id);
    if (w) {
        const int length = GetWindowTextLength(w);
        SendMessage(w, EM_SETSEL, static_cast<WPARAM>(length), length);
    }
    return 1;
}

int selectItemText(int dialog, int id) {
    HWND w = itemWindow(dialog, id);
    if (!w) return 0;
    SendMessage(w, EM_SETSEL, 0, -1);
    return 1;
}

// Sets this one button and clears no others; setRadioGroupChoice does that for a group.
// BM_SETCHECK sends no click, so the procedure is not called.
int setCheck(int dialog, int id, bool flag) {
    HWND w = itemWindow(dialog, id);
    if (!w) return 0;
    SendMessage(w, BM_SETCHECK, flag ? BST_CHECKED : BST_UNCHECKED, 0);
    return 1;
}
int setCheckBox(int dialog, int id, bool flag) { return setCheck(dialog, id, flag); }
int setRadioButton(int dialog, int id, bool flag) { return setCheck(dialog, id, flag); }

// 2 stands for the indeterminate state and also for a missing control.
int getCheck(int dialog, int id) {
    HWND w = itemWindow(dialog, id);
    if (!w) return 2;
    const LRESULT state = SendMessage(w, BM_GETCHECK, 0, 0);
    return state == BST_CHECKED ? 1 : state == BST_UNCHECKED ? 0 : 2;
}
int getCheckBox(int dialog, int id) { return getCheck(dialog, id); }
int getRadioButton(int dialog, int id) { return getCheck(dialog, id); }

int getRadioGroupChoice(int dialog, int link) {
    DialogSlot* s = slotOf(dialog);
    if (!s || getLinkKind(dialog, link) != kRadioGroupLink) return 0;
    for (int n = 1; n <= s->table->controlCount(); ++n) {
        if (s->table->entries[n - 1].linkNumber != link) continue;
        HWND w = itemWindow(dialog, n + 100);
        if (!w || SendMessage(w, BM_GETCHECK, 0, 0) == BST_CHECKED) return n + 100;
    }
    return 0;
}

// Sets each button of the group in turn, so an id outside the group leaves them all clear.
int setRadioGroupChoice(int dialog, int link, int id) {
    DialogSlot* s = slotOf(dialog);
    if (!s || getLinkKind(dialog, link) != kRadioGroupLink) return 0;
    for (int n = 1; n <= s->table->controlCount(); ++n)
        if (s->table->entries[n - 1].linkNumber == link) setCheck(dialog, n + 100, n + 100 == id);
    return 1;
}

int selectListItem(int dialog, int link, int index) {
    HWND combo = comboOfLink(dialog, link);
    if (!combo) return 0;
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL sends no notification, so the new selection has to be recorded here. The result
    // is 0 when the index names the separator, in which case the earlier selection comes back, or
    // when nothing is selected.
    return syncMenuComboSelection(dialog, GetDlgCtrlID(combo));
}

int getListSelection(int dialog, int link) {
    HWND combo = comboOfLink(dialog, link);
    if (!combo) return -1;
    const LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
    return sel < 0 ? -1 : static_cast<int>(sel);
}

// An index of -1 appends the text at the end.
int insertComboItem(int dialog, int link, int index, const char* text) {
    HWND combo = comboOfLink(dialog, link);
    if (!combo) return 0;
    return SendMessage(combo, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) >= 0;
}

int deleteComboItem(int dialog, int link, int index) {
    HWND combo = comboOfLink(dialog, link);
    if (!combo) return 0;
    return SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0) >= 0;
}

// The two steps are not undone together: if the insertion fails, the old entry is already gone.
int replaceComboItem(int dialog, int link, int index, const char* text) {
    if (!deleteComboItem(dialog, link, index)) return 0;
    return insertComboItem(dialog, link, index, text);
}

int getComboItemText(int dialog, int link, int index, char* buffer, int capacity) {
    HWND combo = comboOfLink(dialog, link);
    if (!combo || !buffer || capacity <= 0) return 0;
    // CB_GETLBTEXT takes no buffer size, so the text is fetched into a string of its full length
    // and then cut to the caller's capacity: 9 characters with a capacity of 5 give 4 and the
    // terminator.
    const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return 0;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    const int n = std::min(static_cast<int>(length), capacity - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

int comboItemCount(int dialog, int link) {
    HWND combo = comboOfLink(dialog, link);
    if (!combo) return 0;
    // The combo answers an error with a negative number, which is reported as 0 entries.
    return static_cast<int>(std::max<LRESULT>(0, SendMessage(combo, CB_GETCOUNT, 0, 0)));
}

// Copies the texts of the entry's submenu into the combo, sets the height of its drop-down list
// and selects the first entry. Without a submenu the list stays empty but is still sized.
int fillMenuCombo(int dialog, int id, DialogControlEntry* entry) {
    HWND combo = itemWindow(dialog, id);
    if (!combo || !entry) return 0;
    auto itemText = [&](int position, std::string& text) {
        char buffer[256] = {};
        const int n = entry->subMenu ? GetMenuString(entry->subMenu, static_cast<UINT>(position), buffer,
                                                     sizeof buffer, MF_BYPOSITION)
                                     : 0;
        text.assign(buffer, static_cast<std::size_t>(std::max(0, n)));
        return n > 0;
    };
    std::string text;
    for (int position = 0;; ++position) {
        // A menu separator has no text, and neither does a position past the end, so the next
        // position decides. With "A", a separator and "B", position 1 is empty but 2 is not: the
        // dashes and then "B" are added. Positions 3 and 4 are both empty and end the loop. Since
        // the separator takes an entry of its own, combo indexes equal menu positions.
        if (!itemText(position, text)) {
            if (!itemText(position + 1, text)) break;
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kSeparatorEntry.c_str()));
            ++position;
        }
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    const int entries = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    const int rowHeight = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    // An index of -1 asks for the height of the closed field instead of a list row.
    const int fieldHeight = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    Rect r;
    GetWindowRect(combo, &r);
    Point topLeft{r.left, r.top};
    // GetWindowRect gives screen coordinates, while MoveWindow wants those of the parent's client
    // area.
    ScreenToClient(GetParent(combo), &topLeft);
    // The height of a combo box includes its opened list. It gets at least 9 rows, one more than
    // the entries from 8 on: 5 entries give 9 rows, 12 give 13.
    const int rows = entries < 8 ? 9 : entries + 1;
    MoveWindow(combo, topLeft.x, topLeft.y, r.width(), rowHeight * rows + fieldHeight, false);
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    syncMenuComboSelection(dialog, id);
    return 1;
}

// Records the current selection as the last accepted one and returns 1. Without a selection, or on
// an entry with empty text, it returns 0 and changes nothing.
int syncMenuComboSelection(int dialog, int id) {
    DialogControlEntry* e = getControlEntry(dialog, id);
    HWND combo = itemWindow(dialog, id);
    if (!e || !combo) return 0;
    const LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (sel < 0) return 0;
    const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
    if (length <= 0) return 0;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text.data()));
    // Drops the terminator's place; with it the comparison with the separator text would never
    // match.
    text.resize(static_cast<std::size_t>(length));
    if (text == kSeparatorEntry) {
        // The mask removes the sign bits that shifting the signed value may bring in.
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>((e->linkValue >> 16) & 0xFFFF), 0);
        return 0;
    }
    // The menu id in the low half is kept: id 200 with selection 3 gives 0x000300C8.
    e->linkValue = (e->linkValue & 0xFFFF) | (static_cast<std::int32_t>(sel) << 16);
    return 1;
}

void formatNumberFieldValue(const NumericFieldSpec& s, char* text, int size) {
    if (!text || size <= 0) return;
    // Asked first because length fields carry the FixedPoint flag as well and would otherwise be
    // printed without their unit's format.
    if (s.lengthUnitMode) {
        formatUnitValue(static_cast<double>(s.value) / 65536.0, text, size, s.unitType);
        return;
    }
    if (!(s.flags & NumericFlag::FixedPoint)) {
        std::snprintf(text, static_cast<std::size_t>(size), "%lld", static_cast<long long>(s.value));
        return;
    }
    // One decimal more than shown, then the last digit dropped.
    const int d = fixedDecimals(s);
    char work[64];
    // With two decimals, 1.999 is printed as "1.999" and cut to "1.99", where printing two
    // decimals directly would show "2.00". The widest 64-bit value has 15 digits before the point
    // and fits the buffer.
    std::snprintf(work, sizeof work, "%.*f", d + 1, static_cast<double>(s.value) / 65536.0);
    const std::size_t n = std::strlen(work);
    if (n > 0) work[n - 1] = '\0';
    std::snprintf(text, static_cast<std::size_t>(size), "%s", work);
}

// Takes the typed text into the description without checking the limits; stepNumberField clamps
// afterwards. A plain number field whose text is not a number gets 0.
bool readNumberField(int dialog, int id) {
    DialogControlEntry* e = getControlEntry(dialog, id);
    if (!e || !e->fieldSpec) return false;
    char text[256] = {};
    getItemText(dialog, id, text, sizeof text);
    NumericFieldSpec& s = *e->fieldSpec;
    if (s.lengthUnitMode) {
        double metres = 0.0, value = 0.0;
        // Length text is parsed to metres first, then converted to the field's unit, in which the
        // description holds its numbers.
        parseLengthText(&metres, text, s.unitType);
        if (!metresToUnit(metres, &value, s.unitType)) value = 0.0;
        s.value = toFixed(value);
    } else if (s.flags & NumericFlag::FixedPoint) {
        s.value = toFixed(std::strtod(text, nullptr));
    } else {
        s.value = std::strtoll(text, nullptr, 10);
    }
    return true;
}

bool writeNumberFieldText(int dialog, int id) {
    DialogControlEntry* e = getControlEntry(dialog, id);
    if (!e || !e->fieldSpec) return false;
    char text[64];
    formatNumberFieldValue(*e->fieldSpec, text, sizeof text);
    setItemText(dialog, id, text);
    return true;
}

int refreshNumberField(int dialog, int id) { return writeNumberFieldText(dialog, id) ? 1 : 0; }

// Gives the stored description, not what is typed in the edit; readNumberField has to run first
// for that. Length fields answer in their own unit. Each output pointer may be null.
int getNumberFieldSpec(int dialog, int id, double* minimum, double* maximum, double* value, double* step) {
    DialogControlEntry* e = getControlEntry(dialog, id);
    if (!e || !e->fieldSpec) return 0;
    const NumericFieldSpec& s = *e->fieldSpec;
    if (minimum) *minimum = specNumber(s, s.minimum);
    if (maximum) *maximum = specNumber(s, s.maximum);
    if (value) *value = specNumber(s, s.value);
    if (step) *step = specNumber(s, s.step);
    return 1;
}

int setFieldLengthUnit(int dialog, int id, int unitType) {
    DialogControlEntry* e = getControlEntry(dialog, id);
    if (!e || !e->fieldSpec) return 0;
    NumericFieldSpec& s = *e->fieldSpec;
    const bool wasLength = s.lengthUnitMode != 0;
    s.lengthUnitMode = 1;
    s.unitType = unitType;
    // Metres need no conversion, and a field already in length mode takes the new unit type but
    // keeps its numbers.
    if (unitType == 3 || wasLength) {
        // An integer field has to be scaled to 16.16 before the flag below is set: a maximum of
        // 1000 becomes 65536000. Without this it would read as about 0.015.
        if (!wasLength && !(s.flags & NumericFlag::FixedPoint)) {
            s.minimum = toFixed(static_cast<double>(s.minimum));
            s.value = toFixed(static_cast<double>(s.value));
            s.maximum = toFixed(static_cast<double>(s.maximum));
            s.step = toFixed(static_cast<double>(s.step));
        }
        s.flags |= NumericFlag::FixedPoint;
        return 1;
    }
    // The minimum and the step are rounded up, the maximum and the value down.
    double v[4] = {specNumber(s, s.minimum), specNumber(s, s.maximum), specNumber(s, s.value),
                   specNumber(s, s.step)};
    // Same order as v: minimum, maximum, value, step. The assignments below rely on it too.
    const bool roundUp[4] = {true, false, false, true};
    for (int i = 0; i < 4; ++i)
        if (!lengthLimitInUnit(v[i], unitType, roundUp[i], &v[i])) v[i] = 0.0;
    s.minimum = toFixed(v[0]);
    s.maximum = toFixed(v[1]);
    s.value = toFixed(v[2]);
    s.step = toFixed(v[3]);
    s.flags |= NumericFlag::FixedPoint;
    return 1;
}

// Rounds to whole units so that positive limits stay within the original range: 12.5 becomes 13 as
// a lower limit and 12 as an upper one. On failure *out is left unchanged.
bool lengthLimitInUnit(double metres, int unitType, bool lower, double* out) {
    // Metres keep the limit as it is.
    if (unitType == 3) {
        *out = metres;
        return true;
    }
    double v = 0.0;
    if (!metresToUnit(metres, &v, unitType)) return false;
    // Unit type 6 is the one converted unit that keeps its fraction.
    if (unitType != 6) v = lower ? std::ceil(v) : std::trunc(v);
    // These two unit types go up to a multiple of 12: 30 becomes 36, while 24 stays.
    if (unitType == 12 || unitType == 13) v = std::ceil(v / 12.0) * 12.0;
    *out = v;
    return true;
}

int stepNumberField(int dialog, int upDownId, int direction) {
    const DialogControlEntry* u = getControlEntry(dialog, upDownId);
    if (!u) return 0;
    // An up-down's linkValue is already a control id, so no 100 is added.
    const int editId = u->linkValue;
    DialogControlEntry* e = getControlEntry(dialog, editId);
    // Reading the edit first makes the step start from what the user typed, not from the last
    // stored value.
    if (!e || !e->fieldSpec || !readNumberField(dialog, editId)) return 0;
    NumericFieldSpec& s = *e->fieldSpec;
    // Code 101 steps up; every other code steps down.
    s.value += direction == 101 ? s.step : -s.step;
    // With the wrap bit, limits 0 and 359 and a step of 1, going up from 359 gives 360 and then 0;
    // without the bit it stays at 359.
    clampFieldSpec(s, true);
    writeNumberFieldText(dialog, editId);
    return 1;
}

bool getFieldSpec(int dialog, int id, NumericFieldSpec* out) {
    const DialogControlEntry* e = getControlEntry(dialog, id);
    if (!e || !e->fieldSpec || !out) return false;
    *out = *e->fieldSpec;
    return true;
}

// Replaces the description without clamping it or changing the shown text. Call refreshNumberField
// next; readNumberField would overwrite the new value with the old text.
bool setFieldSpec(int dialog, int id, const NumericFieldSpec& fieldSpec) {
    DialogControlEntry* e = getControlEntry(dialog, id);
    if (!e || !e->fieldSpec) return false;
    *e->fieldSpec = fieldSpec;
    return true;
}

// Here which is 0 minimum, 1 maximum, 2 value, 3 step and 4 unit type. The kind, 0 real or 1
// integer, must match the field's own number format, since nothing is converted: a mismatch
// returns false and changes nothing. A real 2.5 in a fixed-point field is stored as 163840.
bool setFieldSpecValue(NumericFieldSpec& fieldSpec, int which, int kind, double value) {
    const bool fixed = (fieldSpec.flags & NumericFlag::FixedPoint) != 0;
    if (which == 4) {
        if (kind != 1) return false;
        fieldSpec.unitType = static_cast<std::int32_t>(value);
        return true;
    }
    if (which < 0 || which > 3) return false;
    std::int64_t stored = 0;
    if (fixed && kind == 0)
        stored = toFixed(value);
    else if (!fixed && kind == 1)
        stored = static_cast<std::int64_t>(value);
    else
        return false;
    std::int64_t* fields[4] = {&fieldSpec.minimum, &fieldSpec.maximum, &fieldSpec.value, &fieldSpec.step};
    *fields[which] = stored;
    return true;
}

// Puts a control into a state that shows no definite value: a check box becomes indeterminate, a
// colour control is highlighted, the edit of a colour pair is emptied and its colour control
// highlighted. Other controls are left alone, still with result 1.
int setItemFromClass(int dialog, int id) {
    DialogControlEntry* e = getControlEntry(dialog, id);
    HWND w = itemWindow(dialog, id);
    if (!e || !w) return 0;
    if (e->controlKind == ControlKind::CheckBox) {
        // The style has to change first, because a two-state check box cannot show the
        // indeterminate state. The stored controlKind remains CheckBox, so a second call still
        // comes here.
        SendMessage(w, BM_SETSTYLE, BS_AUTO3STATE, 1);
        SendMessage(w, BM_SETCHECK, BST_INDETERMINATE, 0);
        return 1;
    }
    if (e->controlKind == ControlKind::ColourControl) {
        if (WControl* c = getItemObject(dialog, id)) c->highlight(true);
        return 1;
    }
    const DialogLink* l = dialogLinkTable(dialog)->link(e->linkNumber);
    if (l && l->kind == LinkRecord::ColourPair && e->controlKind == ControlKind::Edit) {
        // The simple form is used because setItemText would also send the colour control its
        // WM_TIMER.
        setItemTextSimple(dialog, id, "");
        if (WControl* c = getItemObject(dialog, e->linkKind + 100)) c->highlight(true);
    }
    return 1;
}

WControl* getItemObject(int dialog, int id) {
    HWND w = itemWindow(dialog, id);
    return w ? dialogControlObject(w) : nullptr;
}

int setItemSmallFont(int dialog, int id) {
    HWND w = itemWindow(dialog, id);
    if (!w) return 0;
    HFONT font = CreateFont(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "");
    // WM_SETFONT does not hand over ownership, so a created font is kept in the slot until
    // CloseDialog deletes it. The stock font used as a fallback is not ours to delete and is not
    // listed.
    if (font)
        slotOf(dialog)->smallFonts.push_back(font);
    else
        font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    return 1;
}

namespace {

PlotOffsetWControl* plotOffsetOf(int dialog, int id) {
    HWND w = itemWindow(dialog, id);
    char name[16] = {};
    // The class name is checked before the cast, since casting the object of another control class
    // would be undefined behaviour. The buffer cuts longer names to 15 characters, which cannot
    // equal this one.
    if (!w || GetClassName(w, name, sizeof name) <= 0 || std::string(name) != "PLOTOFFSET") return nullptr;
    return static_cast<PlotOffsetWControl*>(dialogControlObject(w));
}

}  // namespace

// The size in the parameter is not enforced by the language: words must really point to 24 values.
// False means the control is missing or of another class, or words is null.
bool setPlotOffsetLayout(int dialog, int id, const std::uint32_t words[24]) {
    PlotOffsetWControl* c = plotOffsetOf(dialog, id);
    if (!c || !words) return false;
    c->setParams(words);
    return true;
}

// On false the caller's array is left as it was.
bool getPlotOffsetLayout(int dialog, int id, std::uint32_t words[24]) {
    const PlotOffsetWControl* c = plotOffsetOf(dialog, id);
    if (!c || !words) return false;
    c->getParams(words);
    return true;
}
