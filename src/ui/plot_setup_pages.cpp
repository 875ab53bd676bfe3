#include "ui/plot_setup_pages.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/frame.h"
#include "app/preferences.h"
#include "planview/plot/plot_settings.h"
#include "platform/alerts.h"
#include "ui/dialog_launchers.h"

namespace {

constexpr int kCorrectionBeeps = 5;
constexpr int kTextLimit = 256;
constexpr int kLevel = 2;
constexpr std::size_t kPlotterNameLength = 31;
constexpr int kHighestColour = 255;

// How the page that just closed ended the plot setup.
enum class PageOutcome { NextPage, Ok, Cancel };

// The pages in the order of the selector.
enum class Page { Configuration = 0, Communication = 1, Pens = 2, Options = 3 };

PlotSettings g_copy;
PageOutcome g_outcome = PageOutcome::Cancel;
Page g_nextPage = Page::Configuration;

// ---- Field helpers ----------------------------------------------------------------------

std::string fieldText(int dialog, int id) {
    char text[kTextLimit] = {};
    getItemText(dialog, id, text, sizeof text);
    return text;
}

// A decimal number typed into the field; false for an empty field, text
// that is no number, and infinite or huge numbers.
bool readDecimal(int dialog, int id, double* value) {
    return readPlainNumber(fieldText(dialog, id).c_str(), value);
}

// A whole number within [low, high] typed into the field; false for a
// fraction and anything else.
bool readWhole(int dialog, int id, int low, int high, int* value) {
    double v = 0.0;
    if (!readDecimal(dialog, id, &v) || v != std::trunc(v) || v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

void showNumber(int dialog, int id, double value) {
    char text[kTextLimit] = {};
    std::snprintf(text, sizeof text, "%.3f", value);
    setItemText(dialog, id, text);
}

void showWhole(int dialog, int id, int value) { setItemText(dialog, id, std::to_string(value).c_str()); }

void selectEntry(int dialog, int comboId, int index) {
    selectListItem(dialog, getControlLink(dialog, comboId), index);
}

// The entry chosen in a combo, or the fallback when none is.
int chosenEntry(int dialog, int comboId, int fallback) {
    const int sel = getListSelection(dialog, getControlLink(dialog, comboId));
    return sel < 0 ? fallback : sel;
}

// ---- What every page shares -------------------------------------------------------------

struct PageHandlers {
    Page page;
    int selectorId;
    void (*init)(int dialog);
    // Validates the page's fields and stores them into the working copy;
    // false when a value was refused (the page has corrected it and beeped).
    bool (*store)(int dialog);
    // A change of one of the page's own controls.
    void (*changed)(int dialog, int id);
    bool cancellable;
};

// The events of a page: its selector starts on the page's own entry; Cancel
// ends the plot setup; OK, or another page in the selector, stores the page
// first and keeps it open when a value was refused.
int pageEvent(int dialog, const DialogEvent* e, const PageHandlers& h) {
    const int own = static_cast<int>(h.page);
    if (e->kind == DialogEventKind::Init) {
        selectEntry(dialog, h.selectorId, own);
        h.init(dialog);
        return 1;
    }
    if (e->kind != DialogEventKind::Item) return 1;
    if (e->itemId == kCancelId) {
        if (!h.cancellable) return 1;
        g_outcome = PageOutcome::Cancel;
        return 0;
    }
    if (e->itemId == kOkId) {
        if (!h.store(dialog)) return 1;
        g_outcome = PageOutcome::Ok;
        return 0;
    }
    if (e->itemId == h.selectorId) {
        const int chosen = chosenEntry(dialog, h.selectorId, own);
        if (chosen == own) return 1;
        if (!h.store(dialog)) {
            selectEntry(dialog, h.selectorId, own);
            return 1;
        }
        g_outcome = PageOutcome::NextPage;
        g_nextPage = static_cast<Page>(chosen);
        return 0;
    }
    if (h.changed) h.changed(dialog, e->itemId);
    return 1;
}

// ---- Configuration ----------------------------------------------------------------------

namespace plotter {
constexpr int kDialogId = 6020;
constexpr int kSelector = 129;
constexpr int kName = 107;
constexpr int kLanguage = 109;
constexpr int kPaper = 111;
constexpr int kWidth = 114;
constexpr int kHeight = 116;
constexpr int kLeft = 120;
constexpr int kTop = 121;
constexpr int kRight = 123;
constexpr int kBottom = 125;
constexpr double kSmallestSide = 1.0, kLargestSide = 10000.0;
constexpr int kCustomPaper = 0;
}  // namespace plotter

struct PaperSize {
    double width, height;
};
// A0 to A5, entries 2-7 of the paper list.
constexpr PaperSize kPaperSizes[] = {{1189.0, 841.0}, {841.0, 594.0}, {594.0, 420.0},
                                     {420.0, 297.0},  {297.0, 210.0}, {210.0, 149.0}};
constexpr int kFirstPaperSize = 2;

void initPlotterPage(int dialog) {
    setItemText(dialog, plotter::kName, g_copy.plotterName.substr(0, kPlotterNameLength).c_str());
    selectEntry(dialog, plotter::kLanguage, g_copy.plotLanguage);
    selectEntry(dialog, plotter::kPaper, g_copy.paperChoice);
    showNumber(dialog, plotter::kWidth, g_copy.paperWidth);
    showNumber(dialog, plotter::kHeight, g_copy.paperHeight);
    showNumber(dialog, plotter::kLeft, g_copy.marginLeft);
    showNumber(dialog, plotter::kTop, g_copy.marginTop);
    showNumber(dialog, plotter::kRight, g_copy.marginRight);
    showNumber(dialog, plotter::kBottom, g_copy.marginBottom);
}

// A standard paper writes its size; a size typed by the user makes the
// paper custom.
void plotterPageChanged(int dialog, int id) {
    if (id == plotter::kPaper) {
        const int index = chosenEntry(dialog, plotter::kPaper, plotter::kCustomPaper) - kFirstPaperSize;
        if (index < 0 || index >= static_cast<int>(std::size(kPaperSizes))) return;
        showNumber(dialog, plotter::kWidth, kPaperSizes[index].width);
        showNumber(dialog, plotter::kHeight, kPaperSizes[index].height);
    } else if (id == plotter::kWidth || id == plotter::kHeight) {
        selectEntry(dialog, plotter::kPaper, plotter::kCustomPaper);
    }
}

// One number field of the page as read: text that is no finite number
// shows the working copy's value again and counts as refused.
struct Reading {
    int dialog;
    bool refused = false;

    double read(int id, double previous) {
        double v = 0.0;
        if (readDecimal(dialog, id, &v)) return v;
        showNumber(dialog, id, previous);
        refused = true;
        return previous;
    }
    // A side outside [1, 10000] becomes the bound it crossed.
    double side(int id, double previous) {
        const double v = read(id, previous);
        const double bounded = std::clamp(v, plotter::kSmallestSide, plotter::kLargestSide);
        if (bounded == v) return v;
        showNumber(dialog, id, bounded);
        refused = true;
        return bounded;
    }
    // A margin outside [0, room] is written back as read, or as the
    // replacement when one is given.
    double margin(int id, double previous, double room, const double* replacement = nullptr) {
        const double v = read(id, previous);
        if (v >= 0.0 && v <= room) return v;
        showNumber(dialog, id, replacement ? *replacement : v);
        refused = true;
        return replacement ? *replacement : v;
    }
};

bool storePlotterPage(int dialog) {
    Reading r{dialog};
    const double width = r.side(plotter::kWidth, g_copy.paperWidth);
    const double height = r.side(plotter::kHeight, g_copy.paperHeight);
    const double left = r.margin(plotter::kLeft, g_copy.marginLeft, width);
    const double right = r.margin(plotter::kRight, g_copy.marginRight, width - left);
    const double top = r.margin(plotter::kTop, g_copy.marginTop, height);
    constexpr double kNoBottomMargin = 0.0;
    const double bottom = r.margin(plotter::kBottom, g_copy.marginBottom, height - top, &kNoBottomMargin);
    if (r.refused) {
        beepTimes(kCorrectionBeeps);
        return false;
    }
    g_copy.plotterName = fieldText(dialog, plotter::kName).substr(0, kPlotterNameLength);
    g_copy.plotLanguage = chosenEntry(dialog, plotter::kLanguage, g_copy.plotLanguage);
    g_copy.paperChoice = chosenEntry(dialog, plotter::kPaper, g_copy.paperChoice);
    g_copy.paperWidth = width;
    g_copy.paperHeight = height;
    g_copy.marginLeft = left;
    g_copy.marginRight = right;
    g_copy.marginTop = top;
    g_copy.marginBottom = bottom;
    return true;
}

// ---- Communication ----------------------------------------------------------------------

namespace port {
constexpr int kDialogId = 6011;
constexpr int kSelector = 118;
constexpr int kPort = 112;
constexpr int kBaud = 113;
constexpr int kDataBits = 114;
constexpr int kParity = 115;
constexpr int kStopBits = 116;
constexpr int kHandshake = 117;
constexpr int kFirstParallelPort = 4;  // LPT 1
}  // namespace port

// The combos of the page and the working copy's position each shows.
struct PortCombo {
    int id;
    int PlotSettings::*position;
};
constexpr PortCombo kPortCombos[] = {
    {port::kPort, &PlotSettings::portChoice},         {port::kBaud, &PlotSettings::baudChoice},
    {port::kDataBits, &PlotSettings::dataBitsChoice}, {port::kParity, &PlotSettings::parityChoice},
    {port::kStopBits, &PlotSettings::stopBitsChoice}, {port::kHandshake, &PlotSettings::handshakeChoice},
};

// The serial settings mean nothing on a parallel port.
void enableSerialSettings(int dialog) {
    const bool serial = chosenEntry(dialog, port::kPort, 0) < port::kFirstParallelPort;
    for (int id = port::kBaud; id <= port::kHandshake; ++id) enableItem(dialog, id, serial);
}

void initPortPage(int dialog) {
    for (const PortCombo& c : kPortCombos) selectEntry(dialog, c.id, g_copy.*c.position);
    enableSerialSettings(dialog);
}

void portPageChanged(int dialog, int id) {
    if (id == port::kPort) enableSerialSettings(dialog);
}

bool storePortPage(int dialog) {
    for (const PortCombo& c : kPortCombos) g_copy.*c.position = chosenEntry(dialog, c.id, g_copy.*c.position);
    return true;
}

// ---- Pens -------------------------------------------------------------------------------

namespace pens {
constexpr int kDialogId = 6030;
constexpr int kSelector = 116;
constexpr int kMaxPen = 107;
constexpr int kPen = 109;
constexpr int kWidth = 111;
constexpr int kColour = 113;
constexpr int kStore = 115;
}  // namespace pens

// The page's own copy of the pens, which Store edits and storing the page
// repeats through the working copy's table.
std::array<double, kPlotPenCount> g_penWidths{};
std::array<int, kPlotPenCount> g_penColours{};
int g_localMaxPen = 1;
int g_currentPen = 1;

std::size_t penIndex(int pen) { return static_cast<std::size_t>(pen - 1); }

void showCurrentPen(int dialog) {
    showWhole(dialog, pens::kPen, g_currentPen);
    showNumber(dialog, pens::kWidth, g_penWidths[penIndex(g_currentPen)]);
    showWhole(dialog, pens::kColour, g_penColours[penIndex(g_currentPen)]);
}

void initPensPage(int dialog) {
    g_penWidths = g_copy.penWidthMm;
    g_penColours = g_copy.penColor;
    g_localMaxPen = std::clamp(g_copy.maxPen, 1, kPlotPenCount);
    g_currentPen = 1;
    showWhole(dialog, pens::kMaxPen, g_localMaxPen);
    showCurrentPen(dialog);
}

// Store: the shown width (above 0) and colour become the current pen's; a
// refused value is shown as stored with a beep.
void storeCurrentPen(int dialog) {
    const std::size_t i = penIndex(g_currentPen);
    bool refused = false;
    double width = 0.0;
    if (readDecimal(dialog, pens::kWidth, &width) && width > 0.0) {
        g_penWidths[i] = width;
    } else {
        showNumber(dialog, pens::kWidth, g_penWidths[i]);
        refused = true;
    }
    int colour = 0;
    if (readWhole(dialog, pens::kColour, 0, kHighestColour, &colour)) {
        g_penColours[i] = colour;
    } else {
        showWhole(dialog, pens::kColour, g_penColours[i]);
        refused = true;
    }
    if (refused) beepTimes(kCorrectionBeeps);
}

// Typing: a valid maximum or pen number takes effect at once, anything else
// is replaced by the value before.
void pensPageChanged(int dialog, int id) {
    int value = 0;
    if (id == pens::kMaxPen) {
        if (!readWhole(dialog, id, 1, kPlotPenCount, &value)) {
            showWhole(dialog, id, g_localMaxPen);
            return;
        }
        g_localMaxPen = value;
        g_currentPen = 1;
        showCurrentPen(dialog);
    } else if (id == pens::kPen) {
        if (!readWhole(dialog, id, 1, g_localMaxPen, &value)) {
            showWhole(dialog, id, g_currentPen);
            return;
        }
        g_currentPen = value;
        showNumber(dialog, pens::kWidth, g_penWidths[penIndex(value)]);
        showWhole(dialog, pens::kColour, g_penColours[penIndex(value)]);
    } else if (id == pens::kStore) {
        storeCurrentPen(dialog);
    }
}

// The first M pens repeat through the whole table.
bool storePensPage(int) {
    const int m = g_localMaxPen;
    g_copy.maxPen = m;
    for (int i = 0; i < kPlotPenCount; ++i) {
        const std::size_t from = static_cast<std::size_t>(i % m);
        g_copy.penNumber[static_cast<std::size_t>(i)] = static_cast<int>(from) + 1;
        g_copy.penWidthMm[static_cast<std::size_t>(i)] = g_penWidths[from];
        g_copy.penColor[static_cast<std::size_t>(i)] = g_penColours[from];
    }
    return true;
}

// ---- Options ----------------------------------------------------------------------------

namespace options {
constexpr int kHpglPage = 6040;
constexpr int kHpgl2Page = 6041;
constexpr int kBglPage = 6042;
constexpr int kCalCompPage = 6043;
constexpr int kPostScriptPage = 6044;
constexpr int kSelector = 113;
constexpr int kUnits = 107;
constexpr int kFirstChoice = 110;   // middle of the sheet; pen plotter
constexpr int kSecondChoice = 111;  // bottom-left corner; raster plotter
constexpr int kUnitsReplacement = 1;
}  // namespace options

// The options page of a plotter language.
int optionsPageOf(int language) {
    switch (static_cast<PlotLanguage>(language)) {
    case PlotLanguage::Hpgl:
        return options::kHpglPage;
    case PlotLanguage::Hpgl2:
        return options::kHpgl2Page;
    case PlotLanguage::CalComp:
        return options::kCalCompPage;
    case PlotLanguage::PostScript:
        return options::kPostScriptPage;
    default:
        return options::kBglPage;
    }
}

int pageIdOf(int dialog) {
    const DialogLinkTable* t = dialogLinkTable(dialog);
    return t ? t->dialogId : 0;
}

// The option bit a page's two radio buttons choose, and whether the first
// button sets it; 0 for a page without them.
struct OptionChoice {
    int bit;
    bool setByFirst;
};
OptionChoice optionChoiceOf(int pageId) {
    if (pageId == options::kHpglPage) return {kPlotOriginAtMiddle, true};
    if (pageId == options::kHpgl2Page) return {kPlotRasterColour, false};
    return {0, false};
}

bool hasUnitsField(int pageId) { return pageId != options::kPostScriptPage; }

void initOptionsPage(int dialog) {
    const int pageId = pageIdOf(dialog);
    if (hasUnitsField(pageId)) showWhole(dialog, options::kUnits, g_copy.unitsPerMm);
    const OptionChoice c = optionChoiceOf(pageId);
    if (c.bit == 0) return;
    const bool set = (g_copy.plotOptions & c.bit) != 0;
    setRadioButton(dialog, options::kFirstChoice, set == c.setByFirst);
    setRadioButton(dialog, options::kSecondChoice, set != c.setByFirst);
}

bool storeOptionsPage(int dialog) {
    const int pageId = pageIdOf(dialog);
    int units = g_copy.unitsPerMm;
    if (hasUnitsField(pageId) && !readWhole(dialog, options::kUnits, 1, INT_MAX, &units)) {
        showWhole(dialog, options::kUnits, options::kUnitsReplacement);
        beepTimes(kCorrectionBeeps);
        return false;
    }
    g_copy.unitsPerMm = units;
    const OptionChoice c = optionChoiceOf(pageId);
    if (c.bit != 0) {
        const bool first = getCheck(dialog, options::kFirstChoice) == 1;
        if (first == c.setByFirst)
            g_copy.plotOptions |= c.bit;
        else
            g_copy.plotOptions &= ~c.bit;
    }
    return true;
}

// ---- The page loop ----------------------------------------------------------------------

// Runs one page; false when it could not be opened.
bool runPage(int dialogId, DialogProcedure procedure) {
    const int dialog = OpenDialog(dialogId, kLevel);
    if (!dialog) return false;
    RunDialog(dialog, procedure, frameWindow);
    CloseDialog(dialog);
    return true;
}

bool runPageOf(Page page) {
    switch (page) {
    case Page::Configuration:
        return runPage(plotter::kDialogId, plotterPageProc);
    case Page::Communication:
        return runPage(port::kDialogId, portPageProc);
    case Page::Pens:
        return runPage(pens::kDialogId, pensPageProc);
    case Page::Options:
        return runPage(optionsPageOf(g_copy.plotLanguage), plotOptionsPageProc);
    }
    return false;
}

}  // namespace

int plotterPageProc(int dialog, DialogEvent* e) {
    static constexpr PageHandlers kHandlers{Page::Configuration, plotter::kSelector, initPlotterPage,
                                            storePlotterPage,    plotterPageChanged, true};
    return pageEvent(dialog, e, kHandlers);
}

int portPageProc(int dialog, DialogEvent* e) {
    static constexpr PageHandlers kHandlers{Page::Communication, port::kSelector, initPortPage,
                                            storePortPage,       portPageChanged, true};
    return pageEvent(dialog, e, kHandlers);
}

int pensPageProc(int dialog, DialogEvent* e) {
    static constexpr PageHandlers kHandlers{Page::Pens,    pens::kSelector, initPensPage,
                                            storePensPage, pensPageChanged, true};
    return pageEvent(dialog, e, kHandlers);
}

int plotOptionsPageProc(int dialog, DialogEvent* e) {
    // The PostScript page has nothing to cancel: Esc leaves it open.
    const bool cancellable = pageIdOf(dialog) != options::kPostScriptPage;
    const PageHandlers handlers{Page::Options, options::kSelector, initOptionsPage, storeOptionsPage,
                                nullptr,       cancellable};
    return pageEvent(dialog, e, handlers);
}

void runPlotSetupDialog(int page) {
    g_copy = readPlotSettings(preferences);
    g_nextPage = page >= 0 && page <= static_cast<int>(Page::Options) ? static_cast<Page>(page)
                                                                      : Page::Configuration;
    // A page that closes without saying how (it could not be shown) ends the
    // plot setup as cancelled.
    do {
        g_outcome = PageOutcome::Cancel;
        if (!runPageOf(g_nextPage)) break;
    } while (g_outcome == PageOutcome::NextPage);
    if (g_outcome == PageOutcome::Ok) writePlotSettings(preferences, g_copy);
}
