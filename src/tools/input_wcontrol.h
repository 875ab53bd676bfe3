#pragma once
// The coordinate input bar: the one control in the status area of the frame
// that shows the cursor position as x, y, z and as polar r, a, lets the user
// type, lock and combine these values, carries the OK and Cancel buttons of
// the running tool and the two 3D read-out buttons, and shows the two prompt
// lines with the progress bar of long operations.
//
// The bar always shows the tool input state of the current document. Every
// operation does nothing (or gives the neutral result) while no document is
// open; the prompt and progress operations work without a document.
#include <cstdint>

#include "database/engine_services.h"
#include "desktop/types.h"
#include "platform/value_records.h"
#include "platform/containers.h"
#include "ui/controls/draw_surface.h"

class EditWControl;
struct ToolInputState;
class ProgressBarWControl;
class TextWControl;

// Child ids of the bar.
enum InputBarChild : int {
    kBarRelativeButton = 101,
    kBarPolarButton = 102,
    kBarSizeButton = 103,
    kBarOkButton = 104,
    kBarCancelButton = 105,
    kBarReadoutButton1200 = 106,
    kBarReadoutButton1201 = 107,
    kBarLabelX = 108,
    kBarLabelY = 109,
    kBarLabelZ = 110,
    kBarLabelR = 111,
    kBarLabelA = 112,
    kBarFieldX = 118,
    kBarFieldY = 119,
    kBarFieldZ = 120,
    kBarFieldR = 121,
    kBarFieldA = 122,
    kBarPromptLine0 = 123,
    kBarPromptLine1 = 124,
    kBarProgress = 125,
    kBarMarkerX = 126,
    kBarMarkerY = 127,
    kBarMarkerR = 128,
    kBarMarkerZ = 129,
};

// lock and field code that clears all locks.
inline constexpr int kAllFields = 48;

// Key modifiers of handleKey.
inline constexpr int kKeyModShift = 1;
inline constexpr int kKeyModCtrl = 2;
inline constexpr int kKeyModAlt = 4;
inline constexpr int kKeyModTab = 64;

// How takeFieldText applies the typed number.
enum class FieldTake { set = 0, add = 1, subtract = 2 };

// One entry of the prompt stack: the string ids shown on the two lines.
struct PromptPair {
    std::int32_t line0 = 0;
    std::int32_t line1 = 0;
};

class InputWControl : public ChildSurface {
public:
    // The size of a prompt text, terminator included.
    static constexpr int kPromptTextSize = 256;
    // Typed field texts are read up to this many characters.
    static constexpr int kFieldTextSize = 255;

    InputWControl();
    ~InputWControl() override;

    // Binds the bar to its window and adds its children. Without a window the
    // bar keeps only its prompt and progress state (the cancel poll works).
    void create(desktop::HWND window);

    // ---- Prompts and progress -------------------------------------------------
    // Shows the text of the id on prompt line 0 or 1 (see PromptOut).
    void showPrompt(int id, int line, const char* text);
    void clearPrompt();
    void pushPrompt();
    // Restores the top pair of the stack; 0 when the stack was empty.
    int popPrompt();
    // Takes the top pair off the stack without showing it.
    void dropPushedPrompt();
    void beginProgress();
    void endProgress();
    void suspendProgress() { ++nesting_; }
    void resumeProgress() {
        if (nesting_ > 0) --nesting_;
    }
    int nesting() const { return nesting_; }
    int promptDepth() const { return promptStack_.count(); }
    int line0Id() const { return line0Id_; }
    int line1Id() const { return line1Id_; }
    // The text a prompt line shows (0 or 1), and whether line 1 shows.
    void promptText(int line, char* buffer, int size) const;
    bool promptLine1Shown() const;
    bool progressShown() const;

    // Repaints the progress bar (mode 0: its bar only). The bar always takes
    // the range and position; a repaint of mode 0 within kProgressPaintMs of
    // the bar's last paint is left to a later one, since a job polls far more
    // often than the screen is shown.
    virtual void redrawProgress(int mode);
    static constexpr std::uint32_t kProgressPaintMs = 50;

    // The cancel poll of long operations: looks at the key presses that are
    // waiting in the queue and answers 0 when Esc or Ctrl+Break (virtual key
    // 3) was pressed, 28, 29, 30, 31 for the left, right, up and down arrow;
    // these keys are taken out of the queue. While a long job runs inside
    // another (nesting above 0) these keys are taken out without effect, so
    // that only the outer job reacts to them. Every other key stays queued
    // for the program, in its order. A Shift release over the plan view
    // clears the document's Shift-held flag. When no cancel or arrow key is
    // found, the progress bar takes the range and the position (repainting
    // when the position changed) and the answer is 1.
    int checkCancel(int range, int position);

    int progressRange() const { return progressRange_; }
    int progressPosition() const { return progressPosition_; }

    // ---- Fields ---------------------------------------------------------------
    void showField(int field, bool force);
    void showAllFields();
    // Takes over the text of the field being edited.
    void commitActiveField();
    // Reads the field's text into the tool input state.
    void takeFieldText(int field, FieldTake how);
    // Combines the typed values into the cursor point.
    void resolveTypedPoint();
    // resolveTypedPoint, then routes the typed point (kind 9).
    void acceptTypedValue();
    void toggleLock(int field, bool takeOver);
    // A lock toggled by a label click or Alt with a hot key: a lock of r or a
    // switches polar relative mode on while it holds.
    void toggleLockByUser(int field);
    void selectFieldByKey(int field);
    void activateField(int field) override;
    // Makes the field the typing field on the tool's behalf (a level offered
    // for typing): until something is typed into it, its hot key starts
    // typing into it rather than ending the typing.
    void offerField(int field);
    void returnFocusToView();
    // Moves the current document's stored input points one place down.
    void shiftPointHistory();
    void typeChar(int c);
    // The framed field of x, y, r, a (the first whose lock is set), or
    // kAllFields.
    int framedField() const;

    // The field typed last (kAllFields before any).
    int lastFieldTyped() const { return lastFieldTyped_; }

    // ---- Keys, buttons, modes -------------------------------------------------
    void handleKey(int key, int modifiers);
    bool notify(int child, int code) override;
    void setRelativeMode(bool on);
    void setPolarMode(bool on);
    void restorePolarMode();
    void enableOk();
    void disableOk();
    void enableCancel();
    void disableCancel();
    // Drops the lock frames, puts 101 and 102 up with their markers hidden
    // and releases 106 and 107.
    void resetButtons();
    // Removes the lock frames of the five fields.
    void clearLockFrames();
    void layoutBar(bool redrawSeparator);
    // The bar's height for the current view and size button.
    int barHeight() const;
    // Redraws the children, then brings them in line with the tool input
    // state of the current document.
    void refresh();
    // The value of a child: a state button's state, else 0.
    int childValue(int child) const;
    void setChildValue(int child, int value);
    // Ends typing in the angle field.
    void leaveAngleField();

    // Paints the bar: its children and the lock frames.
    void paint();

private:
    void addChildren();
    TextWControl* textChild(int id) const;
    EditWControl* editChild(int id) const;
    void drawLockFrame(int field, bool on);
    void drawLockFrames();
    void showMarkers();
    void showMarkersFor(bool relative, bool polar);
    void clearContradictingLocks(int field);
    bool fieldContradictsLocks(int field) const;
    void applyLockToggle(int field);
    void takeFieldTextInto(int field, FieldTake how, const char* text);
    void stepFieldValue(EditWControl& edit, int field, FieldTake how);
    // Sends a key press to the typing field's edit window, as the keyboard
    // would: the field is typed into, so an offer of it is taken up.
    void sendKeyToTypingField(int key);
    void handleArrow3D(int key);
    void pressReadoutButton(int child);
    void routeModeChange(bool wasOn, bool on, bool otherOn);

    std::int32_t line0Id_ = 0;
    std::int32_t line1Id_ = 0;
    DDynArray<PromptPair> promptStack_;
    std::int32_t nesting_ = 0;
    int progressRange_ = 0;
    int progressPosition_ = 0;
    std::uint32_t progressPaintTime_ = 0;  // tick count of the bar's last paint
    // The field typed last, which resolveTypedPoint combines from.
    int lastFieldTyped_ = kAllFields;
    // The typing field was offered by the tool and nothing was typed yet.
    bool fieldOffered_ = false;
};

// The program-wide input bar, made with the input window; null before that.
extern InputWControl* inputControl;

// Enables or disables the input bar's OK (Cancel) button and keeps the
// state's mirror of it in step.
void setOkEnabled(ToolInputState& s, bool on);
void setCancelEnabled(ToolInputState& s, bool on);

// ---- The bar's services as the rest of the program calls them -----------------
// Each forwards to the program-wide bar and does nothing without it. The
// prompt and progress services the engine uses too are declared with the
// engine (database/engine_services.h), which this file fills in.

// PromptOut with a text argument (ids 6016, 6032, 6033, 6034: a file name),
// cut to the prompt's size.
void PromptOut(int id, int line, const char* argument);
// Formats the text of the prompt id with its arguments into buffer (size
// bytes, at most InputWControl::kPromptTextSize).
void formatPromptText(int id, const char* text, int first, int second, char* buffer, int size);

// Shows the prompt of the selection tool.
void showSelectionPrompt();

// Routes an event of the kind with the current cursor point to the tool.
void inputBarPostEvent(int kind);
void inputBarCommitActiveField();
void inputBarClearLockFrames();
void inputBarFocusView();
void inputBarShiftPointHistory();
void inputBarShowField(int field);
// The keyboard of the views and the hot keys of the fields, as the main loop
// hands them over.
void inputBarHandleKey(int key, int modifiers);
void inputBarSelectFieldByKey(int field);
