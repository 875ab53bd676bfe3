/*
 * Lets the user describe how a point list file is split into columns and what each column means,
 * with a live preview of the file's first lines. The working state sits in one global:
 * runTextImportDialog resets it, the init event loads the stored format into it, and control
 * events edit it in place. After a change to the separators or the structure the file is read
 * again and split, which updates the table, the column count and whether OK is enabled. Only OK
 * writes the format back to the preferences, so Cancel simply abandons the working copy.
 */
#include "ui/text_import_dialog.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/file_paths.h"
#include "app/frame.h"
#include "desktop/controls.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "platform/alerts.h"
#include "ui/dialog_launchers.h"

namespace dt = desktop;

namespace {

constexpr int kDialogId = 410;
constexpr int kDialogLevel = 2;

// Control ids.
constexpr int kDecimalList = 125;
constexpr int kGroupingList = 126;
constexpr int kTab = 112;
constexpr int kComma = 109;
constexpr int kSemicolon = 110;
constexpr int kSpace = 111;
constexpr int kOther = 113;
constexpr int kOtherText = 114;
constexpr int kSkip = 119;
constexpr int kLetterX = 115;
constexpr int kLetterY = 116;
constexpr int kLetterZ = 117;
constexpr int kComment = 143;
constexpr int kClear = 118;
constexpr int kTable = 135;
constexpr int kRawLines = 142;

constexpr int kSkipLabel = 9033;
constexpr int kCommentLabel = 9034;

// The raw preview's bounds.
constexpr int kPreviewLines = 6;
constexpr int kPreviewCharacters = 252;
// The table shows the first lines of the file.
constexpr int kTableLines = 4;
// Upper bound on the length of a structure, one letter per column.
constexpr std::size_t kMostLetters = 255;
constexpr int kTextLimit = 256;

// The dialog's working copy: the format of the file's type and the state of
// the structure being defined.
struct TextImportWork {
    std::string path;
    bool pntFiles = false;  // the record of the other point lists
    // Holds the separators, the decimal and grouping characters, and the layout, a string whose
    // letter i describes column i.
    PointListSettings format;
    bool defining = false;  // a structure button started a new structure
    // Each coordinate may appear once in a new structure. These flags follow the letters added
    // since it was started, not those of a layout loaded from the preferences.
    bool usedX = false, usedY = false, usedZ = false;
    // Set by refreshStructurePreview; it limits the skip and comment letters and the final cut in
    // storeFormat. Zero means that no field could be read.
    int columns = 0;  // found in the file's first lines
};
// There is a single instance, so only one of these dialogs can run at a time.
TextImportWork g_work;

// ---- separators -----------------------------------------------------------------------------

bool isSeparator(char c) { return isCharInSet(g_work.format.separators, static_cast<unsigned char>(c)); }

// The separators that a check box stands for.
struct SeparatorBox {
    int id;
    char character;
};
constexpr SeparatorBox kSeparatorBoxes[] = {{kComma, ','}, {kSemicolon, ';'}, {kSpace, ' '}, {kTab, '\t'}};

// A member the check boxes and the line ends do not account for.
bool isOtherSeparator(unsigned char c) {
    // Must stay in step with kSeparatorBoxes: a character with its own check box that is missing
    // here would also turn up in the free text.
    return c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != ',' && c != ';';
}

std::string otherText(int dialog) {
    char text[kTextLimit] = {};
    getItemText(dialog, kOtherText, text, sizeof text);
    return text;
}

void rebuildSeparatorSet(int dialog) {
    // The set is built anew from the controls each time, so unchecking a box removes its
    // character. The two line end characters are members whatever the boxes say.
    CharSet& set = g_work.format.separators;
    clearCharSet(set);
    addCharToSet(set, '\r');
    addCharToSet(set, '\n');
    for (const SeparatorBox& box : kSeparatorBoxes)
        if (getCheck(dialog, box.id) == 1) addCharToSet(set, static_cast<unsigned char>(box.character));
    // The free text counts only while its box is checked; unchecking leaves the text in the edit
    // but takes its characters out of the set.
    if (getCheck(dialog, kOther) == 1)
        for (char c : otherText(dialog)) addCharToSet(set, static_cast<unsigned char>(c));
}

// ---- structure ------------------------------------------------------------------------------

void refreshStructurePreview(int dialog) {
    // Reads the file again on each call, so the separators must be rebuilt before this runs.
    const StructurePreview preview = buildStructurePreview(g_work.path, g_work.format.separators,
                                                           g_work.format.layout, g_work.defining);
    g_work.columns = preview.columns;
    setItemText(dialog, kTable, preview.text.c_str());
    enableItem(dialog, kOkId, preview.complete);
}

// The first structure button after opening or Clear begins a new structure.
void startStructureOnce() {
    // Later letters find the flag set and append to the layout; only the first one discards the
    // layout loaded from the preferences.
    if (g_work.defining) return;
    g_work.defining = true;
    g_work.format.layout.clear();
    g_work.usedX = g_work.usedY = g_work.usedZ = false;
}

bool* usedFlagOf(char letter) {
    switch (letter) {
    case 'X':
        return &g_work.usedX;
    case 'Y':
        return &g_work.usedY;
    default:
        return &g_work.usedZ;
    }
}

void addCoordinateLetter(int dialog, char letter) {
    startStructureOnce();
    bool* used = usedFlagOf(letter);
    // The column count is not tested here, unlike in addColumnLetter; storeFormat cuts off letters
    // beyond the last column.
    if (g_work.format.layout.size() >= kMostLetters || *used) {
        beepTimes(1);
        return;
    }
    g_work.format.layout += letter;
    *used = true;
    refreshStructurePreview(dialog);
}

void addColumnLetter(int dialog, char letter) {
    startStructureOnce();
    const std::size_t letters = g_work.format.layout.size();
    // A skip or comment letter needs a column to stand for: with 3 columns and the layout "XYZ" a
    // further one only beeps. The max keeps a negative count from turning into a huge unsigned
    // number.
    if (letters >= kMostLetters || letters >= static_cast<std::size_t>(std::max(g_work.columns, 0))) {
        beepTimes(1);
        return;
    }
    g_work.format.layout += letter;
    refreshStructurePreview(dialog);
}

// ---- item events ----------------------------------------------------------------------------

// A check box that may not be checked now is cleared again with a beep.
void refuseCheck(int dialog, int id, bool refused) {
    // Only checking can be refused; clearing a box passes through silently.
    if (refused && getCheck(dialog, id) == 1) {
        setCheck(dialog, id, false);
        beepTimes(1);
    }
}

void separatorChanged(int dialog, int id) {
    const char decimal = g_work.format.decimal, grouping = g_work.format.grouping;
    // One character cannot both separate fields and belong to a number. Semicolon and tab need no
    // such test because the decimal and grouping lists never offer them. Refusals come before the
    // rebuild, which reads the boxes as they then stand.
    if (id == kComma) refuseCheck(dialog, id, decimal == ',' || grouping == ',');
    if (id == kSpace) refuseCheck(dialog, id, grouping == ' ');
    if (id == kOther) enableItem(dialog, kOtherText, getCheck(dialog, kOther) == 1);
    rebuildSeparatorSet(dialog);
    refreshStructurePreview(dialog);
}

// Control characters, blanks, commas, semicolons and the decimal and
// grouping characters never stand among the other separators.
void otherTextChanged(int dialog) {
    const std::string typed = otherText(dialog);
    std::string kept;
    for (char c : typed) {
        const auto u = static_cast<unsigned char>(c);
        // Comparing as unsigned keeps bytes from 0x80 up, which a signed char would make negative
        // and so count as control characters. A grouping of 0 means none and is left out of the
        // comparison. With '.' as decimal, "a.;|" is reduced to "a|".
        const bool refused = u < 0x20 || u == 0x7F || c == ' ' || c == ',' || c == ';' ||
                             (g_work.format.grouping != 0 && c == g_work.format.grouping) ||
                             c == g_work.format.decimal;
        if (!refused) kept += c;
    }
    // The edit is rewritten only when a character was dropped, so ordinary typing is left
    // undisturbed.
    if (kept != typed) {
        setItemText(dialog, kOtherText, kept.c_str());
        beepTimes(1);
    }
    rebuildSeparatorSet(dialog);
    refreshStructurePreview(dialog);
}

void decimalChanged(int dialog) {
    const int link = getControlLink(dialog, kDecimalList);
    const char chosen = decimalCharOf(getListSelection(dialog, link));
    // The new decimal character is tested against the current grouping and separators. On a clash
    // the list is set back to the entry still in force, so that the control and the working format
    // agree.
    const bool accepted = g_work.format.grouping != chosen && !isSeparator(chosen);
    if (accepted) {
        g_work.format.decimal = chosen;
    } else {
        selectListItem(dialog, link, decimalEntryOf(g_work.format.decimal));
        beepTimes(1);
    }
    rebuildSeparatorSet(dialog);
}

void groupingChanged(int dialog) {
    const int link = getControlLink(dialog, kGroupingList);
    const char chosen = groupingCharOf(getListSelection(dialog, link));
    // No grouping at all cannot clash with anything, so it is accepted without further tests.
    const bool accepted = chosen == 0 || (chosen != g_work.format.decimal && !isSeparator(chosen));
    if (accepted) {
        g_work.format.grouping = chosen;
    } else {
        selectListItem(dialog, link, groupingEntryOf(g_work.format.grouping));
        beepTimes(1);
    }
    rebuildSeparatorSet(dialog);
}

// OK: the structure cut to the file's columns goes into the preferences
// with the characters and separators. A file whose columns could not be
// read (it cannot be opened, or holds no field) leaves the structure whole:
// cutting it to nothing would lose the stored one.
void storeFormat(int dialog) {
    // The beep is only a warning; storing goes on regardless.
    if (g_work.defining && !(g_work.usedX && g_work.usedY && g_work.usedZ)) beepTimes(1);
    rebuildSeparatorSet(dialog);
    std::string& layout = g_work.format.layout;
    // With 3 columns the layout "XYZDD" is stored as "XYZ". A layout shorter than the column count
    // is stored as it is.
    if (g_work.columns > 0 && layout.size() > static_cast<std::size_t>(g_work.columns))
        layout.resize(static_cast<std::size_t>(g_work.columns));
    storePointListSettings(g_work.pntFiles, g_work.format);
}

// ---- init -----------------------------------------------------------------------------------

void showSeparators(int dialog) {
    // The reverse of rebuildSeparatorSet: here the controls are set from the stored set.
    for (const SeparatorBox& box : kSeparatorBoxes) setCheck(dialog, box.id, isSeparator(box.character));
    std::string others;
    // The set keeps no order, so the characters appear by byte value and not as they were once
    // typed.
    for (int c = 0; c < 256; ++c)
        if (isOtherSeparator(static_cast<unsigned char>(c)) && isCharInSet(g_work.format.separators, c))
            others += static_cast<char>(c);
    const bool any = !others.empty();
    setCheck(dialog, kOther, any);
    enableItem(dialog, kOtherText, any);
    setItemText(dialog, kOtherText, others.c_str());
}

// The table needs a font of one width for its columns to line up; the raw
// lines take the same.
void setFixedFont(int dialog, int id) {
    if (dt::HWND w = getItemWindow(dialog, id))
        dt::SendMessage(w, dt::WM_SETFONT,
                        reinterpret_cast<dt::WPARAM>(dt::GetStockObject(dt::ANSI_FIXED_FONT)), 1);
}

void initTextImportDialog(int dialog) {
    g_work.defining = false;
    g_work.usedX = g_work.usedY = g_work.usedZ = false;
    // The format must be loaded first, because the lists, boxes and preview below are all set from
    // it. Which record is read depends on pntFiles, which runTextImportDialog sets before the
    // dialog runs.
    g_work.format = pointListSettingsFromPreferences(g_work.pntFiles);
    selectListItem(dialog, getControlLink(dialog, kDecimalList), decimalEntryOf(g_work.format.decimal));
    selectListItem(dialog, getControlLink(dialog, kGroupingList), groupingEntryOf(g_work.format.grouping));
    showSeparators(dialog);
    setItemText(dialog, kRawLines, readPreviewLines(g_work.path).c_str());
    // The file's lines as they stand, in the table's font: the dialog's small
    // font is too small to read digits by.
    setFixedFont(dialog, kRawLines);
    setFixedFont(dialog, kTable);
    // Comes last in the setup, since it needs the loaded separators and layout; it also sets the
    // first column count and the state of OK.
    refreshStructurePreview(dialog);
}

// ---- file reading ---------------------------------------------------------------------------

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen needs no special care.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The fields of one line as the point-list import takes them.
std::vector<std::string> splitFields(const char* line, const CharSet& separators) {
    std::vector<std::string> fields;
    std::vector<char> field(kFieldBufferSize);
    for (;;) {
        const TextField got = nextTextField(line, field.data(), kFieldBufferSize, separators);
        // These two results end the line without adding a field, so a line may yield an empty row.
        // LastField, tested further down, still carries text and is added before the loop ends.
        if (got == TextField::NoField || got == TextField::BadSize) break;
        fields.emplace_back(field.data());
        if (got == TextField::LastField) break;
    }
    return fields;
}

// The first lines of the file, each at most as long as the import reads.
std::vector<std::vector<std::string>> firstLineFields(const std::string& path, const CharSet& separators) {
    std::vector<std::vector<std::string>> rows;
    // Binary mode hands over the line end bytes unchanged instead of letting the C runtime
    // translate them.
    File file(std::fopen(path.c_str(), "rb"));
    // A file that cannot be opened gives no rows, which shows up later as a column count of 0.
    if (!file) return rows;
    std::vector<char> line(kLineBufferSize);
    while (static_cast<int>(rows.size()) < kTableLines) {
        // A line too long for the import is shown as far as it was read.
        if (readTextLine(file.get(), line.data(), kLineBufferSize) == LineRead::EndOfFile) break;
        rows.push_back(splitFields(line.data(), separators));
    }
    return rows;
}

std::string labelOf(char letter) {
    switch (letter) {
    case 'X':
    case 'Y':
    case 'Z':
        return std::string(1, letter);
    // Both letters are shown with the skip label, though the buttons here only ever add 'D'.
    case 'D':
    case 'L':
        return dt::loadString(kSkipLabel);
    case 'C':
        return dt::loadString(kCommentLabel);
    default:
        return "";
    }
}

void appendCell(std::string& out, const std::string& text, std::size_t width) {
    out += text;
    // Pads but never cuts: "12.5" at width 6 becomes "12.5  |". Callers pass the widest text of
    // the column so that the bars line up.
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += '|';
}

}  // namespace

int decimalEntryOf(char decimal) { return decimal == ',' ? 1 : 0; }
char decimalCharOf(int entry) { return entry == 1 ? ',' : '.'; }

// The numbers are positions in the grouping list and must remain the inverse of groupingCharOf.
// Entry 0 stands for no grouping and also takes in any character the list does not offer.
int groupingEntryOf(char grouping) {
    switch (grouping) {
    case ' ':
        return 1;
    case ',':
        return 2;
    case '.':
        return 3;
    default:
        return 0;
    }
}

char groupingCharOf(int entry) {
    switch (entry) {
    case 1:
        return ' ';
    case 2:
        return ',';
    case 3:
        return '.';
    default:
        return 0;
    }
}

std::string readPreviewLines(const std::string& path) {
    std::string out;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return out;
    int lines = 0, characters = 0;
    bool lineOpen = false;
    int previous = 0;
    // The bounds are tested before fgetc, so nothing is read once either is reached. Line ends do
    // not count as characters. The step that updates previous also runs after continue, which the
    // CR LF test relies on.
    for (int c; lines < kPreviewLines && characters < kPreviewCharacters && (c = std::fgetc(file.get())) != EOF;
         previous = c) {
        // CR LF, a lone CR and a lone LF each end one line: "a\r\n\nb" comes out as "a", an empty
        // line and "b".
        if (c == '\n' && previous == '\r') continue;  // the second half of CR LF
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            ++lines;
            lineOpen = false;
            continue;
        }
        // The result is shown through a C string, which a zero byte would cut short.
        out += c == '\0' ? ' ' : static_cast<char>(c);
        ++characters;
        lineOpen = true;
    }
    // Closes a last line that was broken off by the character limit or the end of the file.
    if (lineOpen) out += "\r\n";
    return out;
}

StructurePreview buildStructurePreview(const std::string& path, const CharSet& separators,
                                       const std::string& structure, bool defining) {
    StructurePreview preview;
    const auto rows = firstLineFields(path, separators);
    std::size_t columns = 0;
    // The longest of the sampled lines decides the column count; shorter ones get blank cells
    // further down.
    for (const auto& row : rows) columns = std::max(columns, row.size());
    preview.columns = static_cast<int>(columns);

    // Columns are at least as wide as the longer label, so the heading row fits even above short
    // values.
    const std::size_t labelWidth = std::max(dt::loadString(kSkipLabel).size(),
                                            dt::loadString(kCommentLabel).size());
    std::vector<std::size_t> widths(columns, labelWidth);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());

    // The heading row names the columns that have a letter. While a structure is being defined,
    // "?" marks the column the next letter will describe, and those after it stay blank.
    for (std::size_t i = 0; i < columns; ++i) {
        std::string label;
        if (i < structure.size())
            label = labelOf(structure[i]);
        else if (defining && i == structure.size())
            label = "?";
        appendCell(preview.text, label, widths[i]);
    }
    for (const auto& row : rows) {
        preview.text += "\r\n";
        for (std::size_t i = 0; i < columns; ++i)
            appendCell(preview.text, i < row.size() ? row[i] : "", widths[i]);
    }

    // Only letters that fall on real columns count. With 4 columns "XYZ" is incomplete because the
    // last one has no letter, and "XYZD" is complete; with 3 columns "XYDZ" fails, as its Z lies
    // past the end.
    const std::string used = structure.substr(0, std::min(structure.size(), columns));
    preview.complete = columns > 0 && structure.size() >= columns && used.find('X') != std::string::npos &&
                       used.find('Y') != std::string::npos && used.find('Z') != std::string::npos;
    return preview;
}

// Returning 0 ends the dialog, which only OK and Cancel do; other events return 1.
int textImportProc(int dialog, DialogEvent* e) {
    if (e->kind == DialogEventKind::Init) {
        initTextImportDialog(dialog);
        return 1;
    }
    if (e->kind != DialogEventKind::Item) return 1;
    switch (e->itemId) {
    case kOkId:
        storeFormat(dialog);
        return 0;
    case kCancelId:
        dialogCancelled = 1;
        return 0;
    case kComma:
    case kSemicolon:
    case kTab:
    case kSpace:
    case kOther:
        separatorChanged(dialog, e->itemId);
        break;
    case kOtherText:
        otherTextChanged(dialog);
        break;
    case kDecimalList:
        decimalChanged(dialog);
        break;
    case kGroupingList:
        groupingChanged(dialog);
        break;
    case kLetterX:
    case kLetterY:
    case kLetterZ:
        // Relies on the three button ids being consecutive in the order X, Y, Z: 116 - 115 is 1,
        // which gives 'Y'.
        addCoordinateLetter(dialog, static_cast<char>('X' + (e->itemId - kLetterX)));
        break;
    case kSkip:
        addColumnLetter(dialog, 'D');
        break;
    case kComment:
        addColumnLetter(dialog, 'C');
        break;
    case kClear:
        // Dropping the flag first makes startStructureOnce act again even in the middle of a
        // definition. The layout is then empty and the flag set once more, so the first column
        // shows "?" and OK is disabled.
        g_work.defining = false;
        startStructureOnce();
        rebuildSeparatorSet(dialog);
        refreshStructurePreview(dialog);
        break;
    default:
        break;
    }
    return 1;
}

// True means the dialog was closed without Cancel, the new format then being in the preferences.
// False covers both Cancel and a dialog that did not open.
bool runTextImportDialog(const std::string& path) {
    g_work = TextImportWork{};
    g_work.path = path;
    std::string whole = path, extension;
    getPathExtension(whole, &extension, false);
    // Extensions that do not map to the points type share the other settings record.
    g_work.pntFiles = fileTypeFromExtension(extension, 0) != kFileTypePoints;
    // Must be cleared before the dialog runs, because only the Cancel branch sets it and an
    // earlier dialog may have left it at 1.
    dialogCancelled = 0;
    const int dialog = OpenDialog(kDialogId, kDialogLevel);
    if (!dialog) return false;
    RunDialog(dialog, textImportProc, frameWindow);
    CloseDialog(dialog);
    return dialogCancelled == 0;
}
