#pragma once
// The dialog manager: runs every modal dialog of the program on its template
// and its link table, with one shared dialog procedure that turns window
// messages into short dialog events for the dialog's own procedure.
//
// A dialog is used in three calls kept together: OpenDialog (takes one of 32
// slots and loads the link table), RunDialog (shows the template modally
// until the procedure returns 0 for an event; the box then ends with that
// event's item id) and CloseDialog (frees the slot). The slot number 1..32 is
// the dialog number every accessor takes. Controls the program addresses
// have the ids 101, 102, ...: 101 OK, 102 Cancel (Esc arrives as item 102).
//
// The event level of a dialog filters what its procedure sees: level 2 gets
// the init event, every push button and every control change; level 3 only
// the init event and the push buttons. Text the program sets into an edit
// raises no item event; text the user types raises one per change.
//
// Accessors given a dialog number outside 1..32, a free slot or a control id
// that is not in the template do nothing and return 0 (getCheck 2,
// getListSelection -1).
#include <cstdint>

#include "desktop/types.h"
#include "ui/dialog_links.h"

class WControl;

struct DialogMessage {
    desktop::HWND window = nullptr;
    std::uint16_t message = 0;
    std::uint16_t notification = 0;  // high 16 bits of wParam
    std::uint16_t itemId = 0;        // low 16 bits of wParam
    std::int32_t lParam = 0;
};

namespace DialogEventKind {
constexpr int Init = 1;
constexpr int Item = 2;
}  // namespace DialogEventKind

struct DialogEvent {
    int kind = 0;
    int level = 0;
    int itemId = 0;
    const DialogMessage* message = nullptr;
};

constexpr int kMaxOpenDialogs = 32;
constexpr int kOkId = 101;
constexpr int kCancelId = 102;
constexpr int kTitleId = 103;

// The dialog number 1..32, or 0 when every slot is taken or the table cannot
// be made.
int OpenDialog(int dialogId, int level);
// The item id that closed the dialog; -1 when the box cannot be made; 0 when
// the number is not an open slot.
std::intptr_t RunDialog(int dialog, DialogProcedure procedure, desktop::HWND owner);
// 1 when it freed an open slot.
int CloseDialog(int dialog);

// The dialog window procedure of every dialog box the manager runs.
desktop::LRESULT sharedDialogProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                                  desktop::LPARAM lParam);
// One message of an open dialog as its procedure sees it: the procedure's
// result, 1 (go on) when the event is not passed.
int dispatchDialogEvent(int dialog, const DialogMessage& message);
// The ControlKind of a control window from its class and style.
std::int32_t ClassifyControl(desktop::HWND control);

// The dialog that RunDialog started last and its owner: the program's dialog
// control classes find their entries through it while the box is made.
int runningDialog();
desktop::HWND runningDialogOwner();
// The open dialog whose box is that window; 0 for none.
int dialogOfWindow(desktop::HWND window);
// The link table of an open dialog; nullptr otherwise.
DialogLinkTable* dialogLinkTable(int dialog);

desktop::HWND getItemWindow(int dialog, int id);
DialogControlEntry* getControlEntry(int dialog, int id);
int getControlLink(int dialog, int id);
int getLinkKind(int dialog, int link);
int linkControlId(int dialog, int link);
int enableItem(int dialog, int id, bool enable);
int showItem(int dialog, int id, bool show);
int focusItem(int dialog, int id);
int getItemText(int dialog, int id, char* buffer, int capacity);
int setItemText(int dialog, int id, const char* text);
int setItemTextSimple(int dialog, int id, const char* text);
int selectItemText(int dialog, int id);
int setCheck(int dialog, int id, bool flag);
int setCheckBox(int dialog, int id, bool flag);
int setRadioButton(int dialog, int id, bool flag);
int getCheck(int dialog, int id);
int getCheckBox(int dialog, int id);
int getRadioButton(int dialog, int id);
int getRadioGroupChoice(int dialog, int link);
int setRadioGroupChoice(int dialog, int link, int id);
int selectListItem(int dialog, int link, int index);
int getListSelection(int dialog, int link);
int insertComboItem(int dialog, int link, int index, const char* text);
int deleteComboItem(int dialog, int link, int index);
int replaceComboItem(int dialog, int link, int index, const char* text);
int getComboItemText(int dialog, int link, int index, char* buffer, int capacity);
int comboItemCount(int dialog, int link);
int fillMenuCombo(int dialog, int id, DialogControlEntry* entry);
int syncMenuComboSelection(int dialog, int id);
int refreshNumberField(int dialog, int id);
int getNumberFieldSpec(int dialog, int id, double* minimum, double* maximum, double* value, double* step);
int setFieldLengthUnit(int dialog, int id, int unitType);
// A limit given in metres as a length-unit field holds it in the unit type:
// in metres as it is; otherwise converted, then (except in kilometres) a
// lower limit rounded up and an upper one down to whole units, in inches and
// feet-and-inches up to a multiple of 12. False (out untouched) when the
// unit type is unknown.
bool lengthLimitInUnit(double metres, int unitType, bool lower, double* out);
int stepNumberField(int dialog, int upDownId, int direction);
bool getFieldSpec(int dialog, int id, NumericFieldSpec* out);
bool setFieldSpec(int dialog, int id, const NumericFieldSpec& fieldSpec);
// Sets minimum (which 0), maximum (1), value (2) or step (3) of a description copy:
// kind 0 a real for a fixed-point description, kind 1 an integer for an integer
// description; which 4 with kind 1 sets the unit type. False when refused.
bool setFieldSpecValue(NumericFieldSpec& fieldSpec, int which, int kind, double value);
int setItemFromClass(int dialog, int id);
WControl* getItemObject(int dialog, int id);
int setItemSmallFont(int dialog, int id);
// Hands a plot layout (24 words) to the preview behind a PLOTOFFSET control,
// or reads it back; false for another control.
bool setPlotOffsetLayout(int dialog, int id, const std::uint32_t words[24]);
bool getPlotOffsetLayout(int dialog, int id, std::uint32_t words[24]);

// A value written into a field in place of the typed text, kept with the
// open dialog until it closes: the text written and the value it stands
// for. writtenFieldValue gives that value while the field's text is still
// the one written; false otherwise.
void rememberWrittenValue(int dialog, int id, const char* text, double value);
bool writtenFieldValue(int dialog, int id, const char* text, double* value);

// The numeric field of an edit read from its text (the value is not
// clamped) and written back as text; false without a description.
bool readNumberField(int dialog, int id);
bool writeNumberFieldText(int dialog, int id);
// The text of a numeric value as the field shows it.
void formatNumberFieldValue(const NumericFieldSpec& fieldSpec, char* text, int size);
