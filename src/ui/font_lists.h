#pragma once
// Font faces: the list of installed faces from the font-family
// enumeration, the check of an opened document's text faces, and the face
// combo boxes of the dialogs.
#include <array>
#include <cstdint>
#include <vector>

#include "desktop/text.h"

// Face names of at most 32 characters. The list starts with room for its
// capacity and grows by its step (0..256) up to 9999 names; a full list that
// cannot grow drops further names.
class FontNameList {
public:
    static constexpr int kMaxNames = 9999;
    static constexpr int kNameSize = 33;
    using Name = std::array<char, kNameSize>;

    explicit FontNameList(int capacity = 5, int step = 5);
    void setStep(int step);
    // False when the list is full and cannot grow.
    bool append(const char* face);
    int count() const { return static_cast<int>(names_.size()); }
    const char* at(int i) const { return names_[static_cast<std::size_t>(i)].data(); }
    // Sorts the names bytewise as unsigned characters (uppercase first).
    void sort();

private:
    std::vector<Name> names_;
    int capacity_ = 0;
    int step_ = 0;
};

// The enumeration callback: appends the face of every family that is not a
// raster font; always 1, so the enumeration runs to its end.
int fontEnumCallback(const desktop::LOGFONT* font, const desktop::TEXTMETRIC* metrics, std::uint32_t fontType,
                     desktop::LPARAM list);
// The installed faces.
void collectInstalledFonts(FontNameList& list);
// The index of the first name equal to the face byte for byte; -1 for none.
int findFontFace(const FontNameList& list, const char* face);
// How many times findFontFace searched a list (the document check looks each
// distinct face up once).
extern int fontFaceLookups;

// After a document was opened: every text item whose face is not installed
// gets the program's default face (string 20010), and so does the document's
// own text face. Returns the number of text items changed.
int enumerateFonts();

// Fills the combo of control number n (id n + 100) with the installed faces
// sorted bytewise, reusing its entries and removing those left over.
void fillFontCombo(int dialog, int n);
// The same with the faces given.
void fillFontComboWith(int dialog, int n, const FontNameList& faces);
// Selects the first entry equal to the face ignoring case; nothing when none.
void selectFontInCombo(int dialog, int n, const char* face);
