#pragma once
// Internals of fonts: the logical font object behind HFONT and the installed
// face it resolves to (fontconfig lookup, FreeType metrics, Cairo face). Not
// for use outside desktop/.
#include <cstdint>
#include <string>

#include "desktop/gdi_internal.h"
#include "desktop/text.h"

typedef struct _cairo_font_face cairo_font_face_t;

namespace desktop {

// An installed face, loaded once and kept for the life of the program. Sizes
// are in font units.
struct FaceInfo {
    std::string family;
    std::string file;
    int unitsPerEm = 2048;
    int winAscent = 0;
    int winDescent = 0;
    int lineGap = 0;       // extra space between lines asked for by the face
    int averageWidth = 0;  // xAvgCharWidth of the face
    int bboxWidth = 0;
    int underlinePosition = 0;  // below the baseline when negative
    int underlineThickness = 0;
    int strikeoutPosition = 0;
    int strikeoutSize = 0;
    bool bold = false;
    bool italic = false;
    void* ftFace = nullptr;                      // FT_Face
    cairo_font_face_t* cairoFace = nullptr;      // without synthesis
    cairo_font_face_t* cairoBoldFace = nullptr;  // with synthetic emboldening (created on demand)
    // Advance widths in font units of the 256 characters (Windows-1252), and
    // the glyph index of each.
    int advance[256] = {};
    unsigned glyph[256] = {};
};

Font* liveFont(HFONT font);
// The stock font of a GetStockObject index, nullptr for other indexes.
Font* stockFont(int index);

// Draws n characters with the DC's font and colours with the text's
// reference point (x, y) placed by the text alignment (without the
// update-position flag), clipped to the session. Returns the text width.
int drawTextRun(DeviceContext* dc, DrawSession& session, int x, int y, const unsigned char* text, int n,
                const bool* underlined = nullptr);

}  // namespace desktop
