// The text form of dialog templates.
#include <charconv>
#include <string>
#include <utility>

#include "desktop/dialog.h"
#include "desktop/resource_text.h"

namespace desktop {

namespace {

using StyleName = std::pair<std::string_view, std::uint32_t>;

// Names are matched exactly, case included, and the first match wins. A word missing from this
// table is still accepted when it is a number, so a style without a name here can be written as
// one.
constexpr StyleName kStyleNames[] = {
    {"WS_POPUP", WS_POPUP},
    {"WS_CHILD", WS_CHILD},
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
    {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
    {"WS_BORDER", WS_BORDER},
    {"WS_DLGFRAME", WS_DLGFRAME},
    {"WS_CAPTION", WS_CAPTION},
    {"WS_VSCROLL", WS_VSCROLL},
    {"WS_HSCROLL", WS_HSCROLL},
    {"WS_SYSMENU", WS_SYSMENU},
    {"WS_THICKFRAME", WS_THICKFRAME},
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_SETFONT", DS_SETFONT},
    {"DS_CENTER", DS_CENTER},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"BS_RADIOBUTTON", BS_RADIOBUTTON},
    {"BS_3STATE", BS_3STATE},
    {"BS_AUTO3STATE", BS_AUTO3STATE},
    {"BS_GROUPBOX", BS_GROUPBOX},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_LEFTTEXT", BS_LEFTTEXT},
    {"SS_LEFT", SS_LEFT},
    {"SS_CENTER", SS_CENTER},
    {"SS_RIGHT", SS_RIGHT},
    {"SS_ICON", SS_ICON},
    {"SS_BLACKRECT", SS_BLACKRECT},
    {"SS_GRAYRECT", SS_GRAYRECT},
    {"SS_WHITERECT", SS_WHITERECT},
    {"SS_BLACKFRAME", SS_BLACKFRAME},
    {"SS_GRAYFRAME", SS_GRAYFRAME},
    {"SS_WHITEFRAME", SS_WHITEFRAME},
    {"SS_SIMPLE", SS_SIMPLE},
    {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP},
    {"SS_ETCHEDFRAME", SS_ETCHEDFRAME},
    {"SS_NOPREFIX", SS_NOPREFIX},
    {"SS_CENTERIMAGE", SS_CENTERIMAGE},
    {"SS_SUNKEN", SS_SUNKEN},
    {"ES_LEFT", ES_LEFT},
    {"ES_CENTER", ES_CENTER},
    {"ES_RIGHT", ES_RIGHT},
    {"ES_MULTILINE", ES_MULTILINE},
    {"ES_UPPERCASE", ES_UPPERCASE},
    {"ES_LOWERCASE", ES_LOWERCASE},
    {"ES_PASSWORD", ES_PASSWORD},
    {"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
    {"ES_NOHIDESEL", ES_NOHIDESEL},
    {"ES_READONLY", ES_READONLY},
    {"ES_WANTRETURN", ES_WANTRETURN},
    {"ES_NUMBER", ES_NUMBER},
    {"LBS_NOTIFY", LBS_NOTIFY},
    {"LBS_SORT", LBS_SORT},
    {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT},
    {"LBS_STANDARD", LBS_STANDARD},
    {"CBS_SIMPLE", CBS_SIMPLE},
    {"CBS_DROPDOWN", CBS_DROPDOWN},
    {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_SORT", CBS_SORT},
    {"SBS_HORZ", SBS_HORZ},
    {"SBS_VERT", SBS_VERT},
};

// Takes the word only if all of it is a number: "0x10000" loses its prefix and is read in base 16
// as 65536, while "12ab" fails because from_chars stops before the end. A bare "0x" is too short
// for the prefix test, so it is read as decimal and fails at the 'x'. A value beyond 32 bits fails
// too.
bool parseNumber(std::string_view word, std::uint32_t& out) {
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    if (word.empty()) return false;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out, base);
    return ec == std::errc() && p == word.data() + word.size();
}

// Reads four numbers off the front of rest and turns the size into edges: "7 22 266 110" becomes
// left 7, top 22, right 273, bottom 132. Zero sizes pass, negative ones do not, and out is written
// only on success.
bool readRect(std::string_view& rest, Rect& out) {
    int v[4];
    for (int& x : v)
        if (!parseInt(nextWord(rest), x)) return false;
    if (v[2] < 0 || v[3] < 0) return false;
    out = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
    return true;
}

}  // namespace

// Clears out first, so the result replaces any earlier value. After a failure out may hold the
// bits of the words before the bad one.
bool parseStyleWord(std::string_view word, std::uint32_t& out) {
    out = 0;
    if (word.empty()) return false;
    while (!word.empty()) {
        const std::size_t bar = word.find('|');
        const std::string_view part = word.substr(0, bar);
        // Drops the part together with its bar: "WS_GROUP|WS_TABSTOP" leaves "WS_TABSTOP", and the
        // last part leaves nothing, which ends the loop.
        word.remove_prefix(bar == std::string_view::npos ? word.size() : bar + 1);
        std::uint32_t bits = 0;
        // A separate flag is needed because zero is a valid result, as for the word "0"; testing
        // bits would reject it.
        bool known = parseNumber(part, bits);
        for (const StyleName& n : kStyleNames)
            if (!known && n.first == part) bits = n.second, known = true;
        if (!known) return false;
        out |= bits;
    }
    return true;
}

// Starts from a fresh template, so nothing of an earlier parse survives in out. On failure out
// keeps the entries read before the bad line, so use it only when the result is true. A repeated
// STYLE, CAPTION or FONT overrides the one before.
bool parseDialogTemplate(std::string_view text, DialogTemplate& out, std::string* error) {
    out = DialogTemplate{};
    out.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    ResourceLines lines(text);
    auto fail = [&](const char* why) {
        if (error) *error = lines.error(why);
        return false;
    };
    bool haveBox = false;
    std::string_view line;
    while (lines.next(line)) {
        std::string_view rest = line;
        const std::string_view keyword = nextWord(rest);
        if (keyword == "DIALOG") {
            if (haveBox) return fail("DIALOG given twice");
            if (!readRect(rest, out.rect)) return fail("x y width height expected");
            haveBox = true;
        } else if (keyword == "STYLE") {
            // Replaces the default style rather than adding to it: "STYLE WS_POPUP" gives a box
            // without caption or system menu.
            if (!parseStyleWord(nextWord(rest), out.style)) return fail("unknown style");
        } else if (keyword == "CAPTION") {
            skipBlanks(rest);
            if (!readQuoted(rest, out.caption)) return fail("text in double quotes expected");
        } else if (keyword == "FONT") {
            if (!parseInt(nextWord(rest), out.pointSize) || out.pointSize <= 0 || out.pointSize > 72)
                return fail("font size expected");
            skipBlanks(rest);
            if (!readQuoted(rest, out.face)) return fail("face name in double quotes expected");
        } else if (keyword == "CONTROL") {
            DialogItemTemplate item;
            skipBlanks(rest);
            if (!readQuoted(rest, item.text)) return fail("text in double quotes expected");
            // -1 is for controls that are never looked up by id, such as labels. The upper limit
            // is what fits in the low word of WM_COMMAND's wParam, where the dialog procedure
            // reads the id.
            if (!parseInt(nextWord(rest), item.id) || item.id < -1 || item.id > 0xFFFF)
                return fail("bad control id");
            // The name is not checked against the registered classes here; an unknown one shows up
            // only when the dialog is created.
            item.className = std::string(nextWord(rest));
            if (item.className.empty()) return fail("class name expected");
            // The style word is mandatory, since an empty word fails; a control without styles
            // needs "0".
            if (!parseStyleWord(nextWord(rest), item.style)) return fail("unknown style");
            if (!readRect(rest, item.rect)) return fail("x y width height expected");
            // Items keep the order of the text, which is also the order in which Tab visits them.
            out.items.push_back(std::move(item));
        } else {
            return fail("unknown entry");
        }
        // Every entry must use up its whole line, so a surplus number or an unquoted second word
        // is an error instead of being ignored.
        skipBlanks(rest);
        if (!rest.empty()) return fail("text after the entry");
    }
    // Checked after the loop because DIALOG may stand anywhere among the entries.
    if (!haveBox) {
        if (error) *error = lines.errorAfterEnd("DIALOG expected");
        return false;
    }
    return true;
}

}  // namespace desktop
