/*
 * Wraps a standard edit window as a toolkit control and keeps one field per owner in the editing
 * state. A program-wide table of live fields serves a hook that finds the field whose edit window
 * took the focus and has its owner activate it. Starting an edit, by call or by click, first ends
 * the one the owner has active, then records the new field in the owner's activeChild and
 * activeKind. Font changes are only marked, and are carried out at the next draw.
 */
#include "ui/controls/edit_field.h"

#include "app/app_services.h"
#include "desktop/caret.h"
#include "desktop/controls.h"
#include "desktop/hooks.h"
#include "desktop/messages.h"
#include "ui/controls/control_drawing.h"

using namespace desktop;

namespace {

// One slot of the table. With notify false, the next set-focus notification of this field is
// swallowed, and the hook then sets it back to true.
struct FieldEntry {
    EditWControl* field = nullptr;
    bool inUse = false;
    bool notify = true;
};

struct FieldTable {
    FieldEntry entries[EditWControl::kTableSize];
    int count = 0;
    HHOOK hook = nullptr;
};

FieldTable& table() {
    static FieldTable t;
    return t;
}

FieldEntry* entryOf(const EditWControl* field) {
    for (FieldEntry& e : table().entries)
        if (e.inUse && e.field == field) return &e;
    return nullptr;
}

// Watches the set-focus notifications of the registered fields' edit windows.
// One focus change that the program caused itself (a quiet beginEdit) is
// swallowed; the others make the owner activate the field.
LRESULT focusHook(int code, WPARAM wParam, LPARAM lParam) {
    // Negative codes must be handed on to the next hook without being looked at.
    if (code < 0) return CallNextHookEx(table().hook, code, wParam, lParam);
    if (code > 0) return 0;
    const auto* msg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // An edit window reports to its parent by WM_COMMAND, with the notification code in the high
    // word of wParam and its own window handle in lParam.
    if (!msg || msg->message != WM_COMMAND || HIWORD(static_cast<std::uint32_t>(msg->wParam)) != EN_SETFOCUS)
        return 0;
    for (FieldEntry& e : table().entries) {
        if (!e.inUse || !e.field || reinterpret_cast<LPARAM>(e.field->editWindow) != msg->lParam) continue;
        if (!e.notify) {
            e.notify = true;
        } else if (ChildSurface* owner = e.field->owner) {
            // An id of 0 counts as not found in the owner's table, so nothing is activated.
            if (const int id = owner->idOf(e.field)) {
                owner->activateField(id);
                // A click gave the focus and puts the caret where it
                // pressed once this notification is through; the whole text
                // is selected after it, so that typing replaces it.
                PostMessage(e.field->editWindow, EM_SETSEL, 0, -1);
            }
        }
        break;
    }
    return 0;
}

// Takes the first unused slot. When all kTableSize slots are in use the field stays unregistered
// and uncounted: it still works as an edit window, but its focus changes no longer reach the
// owner.
void registerField(EditWControl* field) {
    FieldTable& t = table();
    for (FieldEntry& e : t.entries) {
        if (e.inUse) continue;
        e = {field, true, true};
        ++t.count;
        break;
    }
    if (!t.hook) t.hook = SetWindowsHookEx(WH_CALLWNDPROCRET, focusHook, nullptr, 0);
}

// A field that never got a slot has nothing to undo here and must not lower the count. The hook
// goes with the last registered field.
void unregisterField(EditWControl* field) {
    FieldTable& t = table();
    FieldEntry* e = entryOf(field);
    if (!e) return;
    *e = FieldEntry{};
    if (--t.count <= 0) {
        t.count = 0;
        if (t.hook) UnhookWindowsHookEx(t.hook);
        t.hook = nullptr;
    }
}

}  // namespace

// The hook handle is kept, so a later registration uses the installed hook and does not add a
// second one.
void resetEditFieldTable() {
    FieldTable& t = table();
    for (FieldEntry& e : t.entries) e = FieldEntry{};
    t.count = 0;
}

int editFieldCount() { return table().count; }

EditWControl::EditWControl(HWND w, const RectI& r, const char* text, int limit, ChildSurface* ownerSurface) {
    parentWindow = w;
    rect = r;
    init(w);
    editWindow = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_WANTRETURN, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, w, nullptr, nullptr, nullptr);
    if (editWindow && text) SetWindowText(editWindow, text);
    textLimit = limit;
    if (editWindow) SendMessage(editWindow, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    // The owner is set before the field enters the table, because the hook reads it from there.
    owner = ownerSurface;
    registerField(this);
}

EditWControl::~EditWControl() {
    // Leaving the table comes first, so the hook cannot find a field that is being destroyed. The
    // owner's activeChild is cleared for the same reason: it would point to freed memory.
    unregisterField(this);
    if (owner && owner->activeChild == this) {
        owner->activeChild = nullptr;
        owner->activeKind = 0;
    }
    // Destroying the parent window also destroys its child windows, so the handle may already be
    // dead here.
    if (editWindow && IsWindow(editWindow)) DestroyWindow(editWindow);
    if (font) DeleteObject(font);
}

bool EditWControl::registered() const { return entryOf(this) != nullptr; }

void EditWControl::setRect(const RectI& r) {
    rect = r;
    if (editWindow) MoveWindow(editWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, true);
}

// Without force, the text is left alone once the user has typed or while an edit is running, so a
// program update does not overwrite input.
void EditWControl::setText(const char* text, bool force) {
    if (text && editWindow && (force || (!typed && !editing))) SetWindowText(editWindow, text);
}

void EditWControl::getText(char* buffer, int bufferSize) const {
    if (!buffer || bufferSize <= 0) return;
    // Ends the buffer first, so that a missing window yields an empty string.
    buffer[0] = 0;
    if (editWindow) GetWindowText(editWindow, buffer, bufferSize);
}

void EditWControl::setSelection(int start, int end) {
    if (editWindow) SendMessage(editWindow, EM_SETSEL, static_cast<WPARAM>(start), end);
}

void EditWControl::selectAll() { setSelection(0, -1); }

void EditWControl::sendChar(char c) {
    if (editWindow) SendMessage(editWindow, WM_CHAR, static_cast<unsigned char>(c), 0);
}

// Returns true only for a non-empty selection; a bare caret gives false, yet start and end still
// receive its position.
bool EditWControl::getSelection(int* start, int* end) const {
    if (!editWindow) return false;
    int s = 0, e = 0;
    SendMessage(editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    if (start) *start = s;
    if (end) *end = e;
    return s != e;
}

// Returns -1 when there is no window or no caret position. The caret position is relative to the
// window showing the caret, so the answer has meaning only while this field has the focus.
int EditWControl::charAtCaret() const {
    Point caret{};
    if (!editWindow || !GetCaretPos(&caret)) return -1;
    return static_cast<int>(SendMessage(editWindow, EM_CHARFROMPOS, 0, MAKELPARAM(caret.x, caret.y)));
}

void EditWControl::setFontName(const char* name) {
    if (!name || !*name) return;
    faceName = name;
    fontDirty = true;
}

void EditWControl::setFontSize(int size) {
    if (size == 0 || size == pointSize) return;
    pointSize = size;
    fontDirty = true;
}

// Another field of the owner being edited ends its edit.
void EditWControl::takeOverFrom(ChildSurface* surface) {
    if (!surface || surface->activeKind != kKindEdit || !surface->activeChild || surface->activeChild == this)
        return;
    static_cast<EditWControl*>(surface->activeChild)->endEdit(nullptr);
}

// With quiet, the owner is not told about the focus change.
void EditWControl::beginEdit(bool quiet) {
    if (!enabled || editing) return;
    // Must come before the owner's fields are set below, since ending the other edit clears them.
    takeOverFrom(owner);
    if (!editWindow) return;
    if (quiet)
        if (FieldEntry* e = entryOf(this)) e->notify = false;
    SetFocus(editWindow);
    editing = true;
    if (owner) {
        owner->activeChild = this;
        owner->activeKind = kKindEdit;
    }
}

// Drops the selection and clears the owner's active child. The focus moves only when a window is
// given. A disabled field is left untouched.
void EditWControl::endEdit(HWND focusWindow) {
    if (!enabled || !editWindow || !editing) return;
    setSelection(0, 0);
    if (focusWindow) SetFocus(focusWindow);
    editing = false;
    if (owner) {
        owner->activeChild = nullptr;
        owner->activeKind = 0;
    }
}

// The click counts as taken even when the field is disabled. Only the click that starts an edit
// selects the whole text; later ones leave the selection alone.
bool EditWControl::click(bool, int, int) {
    if (!enabled) return true;
    takeOverFrom(owner);
    if (!editing) selectAll();
    editing = true;
    if (owner) {
        owner->activeChild = this;
        owner->activeKind = kKindEdit;
    }
    return true;
}

void EditWControl::disable(bool redrawNow) {
    if (owner && editing) {
        // The next field's beginEdit ends this edit through takeOverFrom. Either way this runs
        // before the base call, because endEdit does nothing once the field is disabled.
        if (auto* next = static_cast<EditWControl*>(owner->findEnabledOfKind(kKindEdit, this)))
            next->beginEdit(true);
        else
            endEdit(nullptr);
    }
    WControl::disable(redrawNow);
}

void EditWControl::draw(bool erase) {
    if (!visible) return;
    beginDraw();
    ::Region saved(window);
    saveClip(saved);
    if (clipToRect(*this, rect)) {
        if (erase) eraseRect(rect);
        if (fontDirty && editWindow) {
            if (font) DeleteObject(font);
            // The font is made here because it needs the device context that beginDraw acquired.
            // WM_SETFONT is sent without a redraw request, as the invalidation below repaints the
            // window anyway.
            font = makeControlFont(drawingDC(), faceName, pointSize, style);
            SendMessage(editWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
            fontDirty = false;
        }
        if (editWindow) {
            InvalidateRect(editWindow, nullptr, false);
            UpdateWindow(editWindow);
        }
        if (editing && frameIsActive() && editWindow) SetFocus(editWindow);
    }
    restoreClip(&saved);
    endDraw();
}
