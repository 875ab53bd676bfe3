#pragma once
// Program-wide objects whose meaning belongs to the application frame, with
// the values they take before the entry point runs and again at exit.
#include <cstdint>

#include "records/contour_line.h"
#include "platform/dstring.h"

// The folder, name and extension of the file last chosen in a file dialog;
// all three empty at start.
struct LastDialogPath {
    DString folder;
    DString name;
    DString extension;
};
extern LastDialogPath lastDialogPath;

// The state words of the autosave controller, in their order.
struct AutosaveControllerState {
    std::int32_t state = 0;
    std::int32_t words[2] = {-1, -1};
    std::int32_t first[4] = {0, -1, 0, 0};
    std::int32_t second[6] = {0, 0, 0, 0, 0, -1};
    std::int32_t finalWord = 0;

    // Sets the start-up values again (also done at exit).
    void reset();
    ~AutosaveControllerState() { reset(); }
};
extern AutosaveControllerState autosaveControllerState;

// Data, lock and count words of a list embedded in the preferences block.
struct EmbeddedListWords {
    void* data = nullptr;
    std::int32_t lockCount = 0;
    std::int32_t count = 0;
};

// The default records embedded in the preferences block.
struct PreferenceDefaultRecords {
    ContourLine contourDefault;  // constructed empty: no pieces
    // The two text boxes (DBox::DBox) and the two fonts (DFont::DFont) of the
    // text defaults join this record when the text layout types exist:
    // DBox textBoxes[2];
    // DFont textFonts[2];
    EmbeddedListWords lists[4];

    PreferenceDefaultRecords() = default;
    PreferenceDefaultRecords(const PreferenceDefaultRecords&) = delete;
    PreferenceDefaultRecords& operator=(const PreferenceDefaultRecords&) = delete;
    // The contour line default releases its pieces.
    ~PreferenceDefaultRecords();
};
extern PreferenceDefaultRecords preferenceDefaultRecords;
