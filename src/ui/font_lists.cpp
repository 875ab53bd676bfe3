/*
 * Gathers the installed font faces into a bounded list and uses that list in two ways. After a
 * document is opened, its text items and default text face are checked against the list, and a
 * missing face is replaced by the default one. For dialogs, the list is sorted and written into a
 * combo box, where a given face can then be selected. The list is built afresh on each
 * enumeration, so fonts installed meanwhile are picked up; only the lookup counter outlives a
 * call.
 */
#include "ui/font_lists.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/document_record.h"
#include "desktop/controls.h"
#include "desktop/gdi.h"
#include "desktop/window.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/alerts.h"
#include "ui/dialog_manager.h"

using namespace desktop;

int fontFaceLookups = 0;

namespace {

constexpr int kDefaultFaceString = 20010;
constexpr int kFaceChars = 32;
constexpr int kMaxStep = 256;

HWND comboOf(int dialog, int n) { return getItemWindow(dialog, n + 100); }

// Copies at most 31 characters of the face and a terminating zero into a
// 32-byte face field.
void copyFace(char (&field)[32], const char* face) {
    std::memset(field, 0, sizeof field);
    const std::size_t n = strnlen(face, sizeof field - 1);
    std::memcpy(field, face, n);
}

}  // namespace

// capacity_ is the limit append checks, while reserve merely allocates that room ahead.
FontNameList::FontNameList(int capacity, int step) : capacity_(std::clamp(capacity, 0, kMaxNames)) {
    setStep(step);
    names_.reserve(static_cast<std::size_t>(capacity_));
}

void FontNameList::setStep(int step) { step_ = std::clamp(step, 0, kMaxStep); }

bool FontNameList::append(const char* face) {
    if (count() >= capacity_) {
        // With the default 5 and 5, the sixth name raises the limit to 10; later steps are cut off
        // at 9999, where appending fails.
        if (step_ == 0 || capacity_ >= kMaxNames) return false;
        capacity_ = std::min(kMaxNames, capacity_ + step_);
    }
    Name n{};
    // The array has 33 zeroed bytes and at most 32 are copied, so even a full-length name stays
    // terminated. A null face is stored as an empty name.
    std::strncpy(n.data(), face ? face : "", kFaceChars);
    names_.push_back(n);
    return true;
}

void FontNameList::sort() {
    std::sort(names_.begin(), names_.end(), [](const Name& a, const Name& b) {
        return std::strcmp(a.data(), b.data()) < 0;  // strcmp compares as unsigned char
    });
}

int fontEnumCallback(const LOGFONT* font, const TEXTMETRIC*, std::uint32_t fontType, LPARAM list) {
    if ((fontType & RASTER_FONTTYPE) || !font || !list) return 1;
    reinterpret_cast<FontNameList*>(list)->append(font->lfFaceName);
    return 1;
}

void collectInstalledFonts(FontNameList& list) {
    HDC dc = GetDC(nullptr);
    EnumFontFamilies(dc, nullptr, fontEnumCallback, reinterpret_cast<LPARAM>(&list));
    // A screen device context is shared and must be given back after the enumeration.
    ReleaseDC(nullptr, dc);
}

int findFontFace(const FontNameList& list, const char* face) {
    ++fontFaceLookups;
    for (int i = 0; i < list.count(); ++i)
        if (std::strncmp(list.at(i), face, kFaceChars) == 0) return i;
    return -1;
}

int enumerateFonts() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    FontNameList installed;
    collectInstalledFonts(installed);
    char fallback[kFaceChars + 1] = {};
    loadEditionString(kDefaultFaceString, fallback, sizeof fallback);

    DBText* texts = doc->texts.storage.lock();
    // The count is bounded by the storage limit so that the loops stay inside the locked block.
    const int n = std::min(doc->texts.count, doc->texts.storage._limit);
    // The distinct faces in order of first use, each with its replacement.
    std::vector<std::string> used, replacement;
    // A face field may fill all 32 bytes without a terminator, hence the bounded length.
    auto faceOf = [](const DBText& t) { return std::string(t.font.face, strnlen(t.font.face, kFaceChars)); };
    for (int i = 0; texts && i < n; ++i) {
        const std::string face = faceOf(texts[i]);
        if (std::find(used.begin(), used.end(), face) != used.end()) continue;
        used.push_back(face);
        // Runs once per distinct face: 500 texts in two faces cost two searches of the installed
        // list.
        replacement.push_back(findFontFace(installed, face.c_str()) >= 0 ? face : std::string(fallback));
    }
    int replaced = 0;
    for (int i = 0; texts && i < n; ++i) {
        const std::string face = faceOf(texts[i]);
        const std::size_t k = static_cast<std::size_t>(std::find(used.begin(), used.end(), face) -
                                                       used.begin());
        // Covers installed faces and also a missing face that already is the fallback, so neither
        // counts as replaced.
        if (replacement[k] == face) continue;
        copyFace(texts[i].font.face, replacement[k].c_str());
        ++replaced;
    }
    doc->texts.storage.unlock();

    // The extra byte stays zero and ends a face that fills its whole field.
    char own[kFaceChars + 1] = {};
    std::memcpy(own, doc->defaultText.font.face, kFaceChars);
    if (findFontFace(installed, own) < 0) copyFace(doc->defaultText.font.face, fallback);
    return replaced;
}

void fillFontCombo(int dialog, int n) {
    FontNameList faces;
    collectInstalledFonts(faces);
    faces.sort();
    fillFontComboWith(dialog, n, faces);
}

void fillFontComboWith(int dialog, int n, const FontNameList& faces) {
    HWND combo = comboOf(dialog, n);
    if (!combo) return;
    // CB_GETCOUNT returns -1 on error, which is taken as an empty combo.
    const int had = static_cast<int>(std::max<LRESULT>(0, SendMessage(combo, CB_GETCOUNT, 0, 0)));
    for (int i = 0; i < faces.count(); ++i) {
        if (i < had) SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
        // CB_INSERTSTRING keeps the given position even in a sorting combo, so the order of the
        // list decides.
        SendMessage(combo, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(faces.at(i)));
    }
    for (int i = had - 1; i >= faces.count(); --i)
        SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
}

void selectFontInCombo(int dialog, int n, const char* face) {
    HWND combo = comboOf(dialog, n);
    if (!combo || !face) return;
    const int count = static_cast<int>(std::max<LRESULT>(0, SendMessage(combo, CB_GETCOUNT, 0, 0)));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0) continue;
        // The reported length excludes the terminator, which CB_GETLBTEXT writes too.
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        if (stringsEqualNoCase(text.c_str(), face)) {
            SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            // CB_SETCURSEL sends no change notification, so the control entry is updated here: the
            // index goes into the high 16 bits and the low 16 are kept. Index 3 gives 0x0003 above
            // the old low half.
            if (DialogControlEntry* e = getControlEntry(dialog, n + 100))
                e->linkValue = (e->linkValue & 0xFFFF) | (i << 16);
            return;
        }
    }
}
