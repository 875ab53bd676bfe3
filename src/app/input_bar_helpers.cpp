/*
 * Holds decisions that the frame, the palette and the input bar share, split into a part that
 * gathers state and a part that decides from plain arguments. updateViewMenuState collects the
 * document's template fields and the palette's tool, lets computeViewMenuState fill a table of
 * eight commands, then writes that table to the menu and switches autosave. The save question and
 * the numeric filter have the same two halves as overload pairs. The filter compares typed
 * characters with the compass letters that loadUnitLabels loads, so that load has to come first.
 */
#include "app/input_bar_helpers.h"

#include "tools/input_wcontrol.h"

#include <cctype>
#include <cstring>

#include "app/app_services.h"
#include "app/file_commands.h"
#include "app/autosave.h"
#include "database/document_units.h"
#include "database/feedback_items.h"
#include "platform/alerts.h"
#include "app/windows_helpers.h"
#include "tools/input_wcontrol.h"
#include "database/tool_input_state.h"
#include "app/tool_palette.h"

char inputFieldLabels[5][5] = {"X", "Y", "Z", "R", "A"};
std::uint8_t metricFlagCopy = 1;

namespace {

constexpr int kCommandOpenTemplate = 203;
constexpr int kCommandSave = 206;
constexpr int kCommandSaveAs = 207;
constexpr int kCommandRotateLeft = 515;
constexpr int kCommandRotateRight = 516;
constexpr int kCommandRotateFree = 517;
constexpr int kCommandLockTemplate = 518;
constexpr int kCommandShowTemplate = 519;

constexpr int kTextShowTemplate = 3016;
constexpr int kTextHideTemplate = 3017;

// The automatic-contour tool is item 6 of palette group 5.
constexpr int kAutoContourGroup = 5;
constexpr int kAutoContourItem = 6;

constexpr int kConstraintButtons[2] = {106, 107};

// Null for a command that is not in the table. The callers here use the result untested, so they
// may name only the eight numbers computeViewMenuState enters.
MenuCommandState* slot(ViewMenuState& s, int command) {
    for (MenuCommandState& c : s.commands)
        if (c.command == command) return &c;
    return nullptr;
}

void enable(ViewMenuState& s, int command, bool on) { slot(s, command)->enable = on ? 1 : 0; }

// Loads a string into a 5-character buffer; a missing text keeps the buffer.
void loadLabel(int id, char (&buffer)[5]) {
    char text[5] = "";
    // All five bytes are copied, so a shorter label leaves no tail of the longer one it replaces.
    if (loadEditionString(id, text, sizeof text) > 0 && text[0] != '\0') std::memcpy(buffer, text, sizeof text);
}

// Applies one command's decided state to the main menu.
void applyMenuCommand(int group, int offset, const MenuCommandState& c) {
    if (c.textId != 0) {
        char text[256] = "";
        loadEditionString(c.textId, text, sizeof text);
        setMenuItemText(group, offset, text);
    }
    if (c.enable >= 0) enableMenuItem(group, offset, c.enable == 1);
    if (c.check >= 0) checkMenuItem(group, offset, c.check == 1);
}

}  // namespace

const MenuCommandState* ViewMenuState::find(int command) const {
    for (const MenuCommandState& c : commands)
        if (c.command == command) return &c;
    return nullptr;
}

// Reads the whole set of tool fields, changes five and writes the set back, so the others keep
// their values. The feedback items are emptied even when no document is open.
void clearCurrentTool() {
    DocumentToolFields fields;
    if (currentDocumentToolFields(&fields)) {
        fields.previousTool = 0;
        fields.currentTool = 0;
        fields.toolStep = -1;
        fields.idleFlag = 1;
        fields.angleEntryFlag = 0;
        setCurrentDocumentToolFields(fields);
    }
    setFeedbackItems(0);
}

// Works from its argument alone, and whatever a path does not decide keeps the value that means no
// change. Example: a shown, unlocked template in plan view enables all eight commands, but with
// the automatic-contour tool current the same template greys all eight and gives autosave 0.
ViewMenuState computeViewMenuState(const ViewMenuInputs& in) {
    ViewMenuState s;
    const int order[8] = {kCommandOpenTemplate, kCommandSave,       kCommandSaveAs,       kCommandRotateLeft,
                          kCommandRotateRight,  kCommandRotateFree, kCommandLockTemplate, kCommandShowTemplate};
    // The numbers go in first because slot finds an entry by its number.
    for (int i = 0; i < 8; ++i) s.commands[i].command = order[i];

    if (in.templatePresent == 0) {
        slot(s, kCommandShowTemplate)->textId = kTextShowTemplate;
        enable(s, kCommandShowTemplate, false);
        enable(s, kCommandLockTemplate, false);
        slot(s, kCommandLockTemplate)->check = 0;
        enable(s, kCommandRotateLeft, false);
        enable(s, kCommandRotateRight, false);
        enable(s, kCommandRotateFree, false);
        enable(s, kCommandOpenTemplate, in.planView);
        return s;
    }

    // No document is saved while the automatic-contour tool traces a shown,
    // unlocked template.
    bool savingAllowed = !in.autoContourToolCurrent || !in.templateShown || in.templateLockState == 2;
    s.autosave = savingAllowed ? 1 : 0;
    enable(s, kCommandSave, savingAllowed);
    enable(s, kCommandSaveAs, savingAllowed);

    enable(s, kCommandShowTemplate, true);
    slot(s, kCommandLockTemplate)->check = in.templateLockState != 1 ? 1 : 0;

    if (in.templateShown && in.planView) {
        bool free = !in.autoContourToolCurrent;
        slot(s, kCommandShowTemplate)->textId = kTextHideTemplate;
        enable(s, kCommandShowTemplate, free);
        enable(s, kCommandLockTemplate, free);
        enable(s, kCommandOpenTemplate, free);
        bool rotate = in.templateLockState == 1 && free;
        enable(s, kCommandRotateLeft, rotate);
        enable(s, kCommandRotateRight, rotate);
        enable(s, kCommandRotateFree, rotate);
    } else {
        // In plan view the template is merely hidden: the text goes back and command 203 is left
        // as it is. In another view both commands are greyed and the text stays.
        if (in.planView) {
            slot(s, kCommandShowTemplate)->textId = kTextShowTemplate;
        } else {
            enable(s, kCommandOpenTemplate, false);
            enable(s, kCommandShowTemplate, false);
        }
        enable(s, kCommandLockTemplate, false);
        enable(s, kCommandRotateLeft, false);
        enable(s, kCommandRotateRight, false);
        enable(s, kCommandRotateFree, false);
    }
    return s;
}

void updateViewMenuState() {
    DocumentFrameState doc;
    if (!currentDocumentFrameState(&doc)) return;
    ViewMenuInputs in;
    in.templatePresent = doc.templatePresent;
    in.templateShown = doc.templateShown != 0;
    in.templateLockState = doc.templateLockState;
    in.planView = doc.viewKind == 2;
    in.autoContourToolCurrent = toolPaletteChildValue(kAutoContourGroup) == kAutoContourItem;
    ViewMenuState s = computeViewMenuState(in);

    // An undecided -1 matches neither test and leaves autosave alone.
    if (s.autosave == 1) resumeAutosave();
    if (s.autosave == 0) suspendAutosave();
    for (const MenuCommandState& c : s.commands) {
        // Splits the number into menu group and item: 518 gives 518 / 100 * 100 = 500 and 518 %
        // 100 = 18.
        int group = c.command / 100 * 100;
        int offset = c.command % 100;
        applyMenuCommand(group, offset, c);
    }
}

void releaseInputModeButtons(InputWControl* bar) {
    if (!bar) return;
    bool wasPressed = false;
    for (int id : kConstraintButtons) {
        if (bar->childValue(id) == 1) {
            bar->setChildValue(id, 0);
            wasPressed = true;
        }
    }
    if (wasPressed) bar->leaveAngleField();
}

// Only change states 1 and 2 raise the question; with another state the document is closed at
// once.
int askSaveChanges(int buttonSet, std::int32_t changeState, bool untitled,
                   const SaveQuestionServices& services) {
    if (changeState != 1 && changeState != 2) {
        if (services.close) services.close();
        return 0;
    }
    int answer = services.ask ? services.ask(buttonSet, untitled ? 8055 : 8009) : 0;
    switch (answer) {
    case kAnswerNo:
        if (services.close) services.close();
        return 0;
    case kAnswerYes:
        // The close waits for a successful save; a failed or missing one returns 3 and the
        // document stays open.
        if (services.save && services.save(untitled)) {
            if (services.close) services.close();
            return 0;
        }
        return 3;
    case kAnswerCancel:
        return 3;
    default:
        return 0;
    }
}

int askSaveChanges(int buttonSet) {
    DocumentFrameState doc;
    if (!currentDocumentFrameState(&doc)) doc.changeState = 0;
    SaveQuestionServices services;
    services.ask = alertQuestion;
    services.save = SaveDocument;
    services.close = closeActiveDocument;
    return askSaveChanges(buttonSet, doc.changeState, doc.untitled == 1, services);
}

void loadUnitLabels() {
    const int fieldIds[5] = {9006, 9007, 9008, 9009, 9010};
    for (int i = 0; i < 5; ++i) {
        loadLabel(fieldIds[i], inputFieldLabels[i]);
        // toupper is undefined for negative values other than EOF, which a plain char above 127
        // can be, hence the unsigned cast.
        for (char& c : inputFieldLabels[i]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    loadLabel(9025, compassNorth);
    loadLabel(9024, compassSouth);
    loadLabel(9026, compassEast);
    loadLabel(9027, compassWest);
}

char firstNonBlank(const char* text) {
    if (!text) return '\0';
    while (*text == ' ') ++text;
    return *text;
}

bool isNumericInputChar(int c, bool metric, int typingField, AngleType angleType) {
    // -28 becomes 228, the code the unsigned comparisons below expect.
    if (c < 0 && c >= -128) c += 256;  // a character passed as a signed char
    // Zero must be refused here, since strchr would find it as the terminator of its string and
    // accept it.
    if (c <= 0 || c > 255) return false;
    // Feet-and-inch entries such as 5' 3 1/2" need these four characters.
    if (!metric && (c == '\'' || c == '"' || c == ' ' || c == '/')) return true;
    if (std::strchr("-+1234567890", c)) return true;
    if (c == static_cast<unsigned char>(decimalCharacter)) return true;
    if (typingField == kFieldAngle && angleType == 5) {
        if (c == static_cast<unsigned char>(compassNorth[0]) ||
            c == static_cast<unsigned char>(compassSouth[0]) ||
            c == static_cast<unsigned char>(compassEast[0]) || c == static_cast<unsigned char>(compassWest[0]))
            return true;
    }
    return false;
}

bool isNumericInputChar(int c) {
    DocumentToolFields tools;
    // With no document the field is 0, which is not the angle field, so compass letters are
    // refused.
    int typingField = currentDocumentToolFields(&tools) ? tools.typingField : 0;
    return isNumericInputChar(c, metricFlagCopy != 0, typingField, currentDocumentUnitChoices().angleType);
}
