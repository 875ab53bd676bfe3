// Logical fonts: creation, the lookup of the installed face through
// fontconfig, the metrics and widths taken from FreeType, stock fonts and the
// enumeration of installed families.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "desktop/text_font.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro, while Clang answers through __has_feature.
#define DESKTOP_FONTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in its own nested #if because a compiler without __has_feature could not
// parse it as part of the outer condition.
#define DESKTOP_FONTS_UNDER_ASAN 1
#endif
#endif
#if defined(DESKTOP_FONTS_UNDER_ASAN)
// fontconfig keeps blocks of its parsed configuration files that it never
// frees, and SDL's session-bus connection leaves a block the bus library never
// frees; the leak checker of sanitizer builds is told to ignore both.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

namespace desktop {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Limit for logical heights and widths, applied in both directions to the height by
// CreateFontIndirect.
constexpr std::int32_t kMaxFontSize = 16384;

// Unicode code points of the Windows-1252 characters 0x80-0x9F (0 where the
// code page leaves the byte undefined).
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Gives the Unicode value under which a Windows-1252 byte is looked up in the face. Byte 0x80
// becomes 0x20AC, while an undefined byte such as 0x81 stands for itself. Outside 0x80-0x9F the
// code page agrees with Latin-1, so the byte is already the code point.
unsigned codePointOf(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
    return c;
}

// The library is initialized once, on first use. A failure is remembered as nullptr, and loadFace
// then fails for files not already loaded.
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// Loaded faces by file and index; kept for the life of the program because
// Cairo faces and scaled fonts refer to them.
std::map<std::pair<std::string, int>, std::unique_ptr<FaceInfo>>& loadedFaces() {
    static std::map<std::pair<std::string, int>, std::unique_ptr<FaceInfo>> faces;
    return faces;
}

// Opens a face file and copies what Font::resolve needs into a FaceInfo, in font units, so one
// entry serves fonts of different sizes. Returns nullptr when the file cannot be opened; that
// failure is not stored here, but findFace caches the outcome of its lookup.
const FaceInfo* loadFace(const std::string& file, int index) {
    auto key = std::make_pair(file, index);
    auto& faces = loadedFaces();
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.get();
    FT_Library lib = freetype();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &face) != 0 || !face) return nullptr;
    auto info = std::make_unique<FaceInfo>();
    info->file = file;
    info->family = face->family_name ? face->family_name : "";
    // Faces without outlines can report 0 units per em. The value is a divisor in resolve() and
    // drawTextRun, so it must not be 0.
    info->unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
    info->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    info->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // The horizontal header is preferred, with FreeType's general values as the substitute.
    // Descender is negative below the baseline, unlike usWinDescent, which is why its sign changes
    // where the two are mixed.
    int hheaAscent = hhea ? hhea->Ascender : face->ascender;
    int hheaDescent = hhea ? hhea->Descender : face->descender;
    int hheaGap = hhea ? hhea->Line_Gap : 0;
    // FreeType marks a missing OS/2 table with version 0xFFFF. Zero ascent and descent are refused
    // as well, since the cell height would then be zero.
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
        info->winAscent = os2->usWinAscent;
        info->winDescent = os2->usWinDescent;
        info->averageWidth = os2->xAvgCharWidth;
        info->strikeoutPosition = os2->yStrikeoutPosition;
        info->strikeoutSize = os2->yStrikeoutSize;
    } else {
        info->winAscent = hheaAscent;
        info->winDescent = -hheaDescent;
        // Without an OS/2 table the average width and the strike-out bar are estimated as
        // fractions of the em: for 2048 units, 1024 for the width, 512 for the position and 102
        // for the thickness.
        info->averageWidth = info->unitsPerEm / 2;
        info->strikeoutPosition = info->unitsPerEm / 4;
        info->strikeoutSize = info->unitsPerEm / 20;
    }
    // The sum is the divisor for positive heights in resolve(), so a face with unusable values
    // gets a split of four fifths above the baseline and one fifth below.
    if (info->winAscent + info->winDescent <= 0) {
        info->winAscent = info->unitsPerEm * 4 / 5;
        info->winDescent = info->unitsPerEm / 5;
    }
    // The extra space between lines that the face asks for beyond its
    // ascent and descent.
    info->lineGap = std::max(0, hheaGap - ((info->winAscent + info->winDescent) - (hheaAscent - hheaDescent)));
    info->bboxWidth = static_cast<int>(face->bbox.xMax - face->bbox.xMin);
    info->underlinePosition = face->underline_position;
    info->underlineThickness = face->underline_thickness;
    for (int c = 0; c < 256; ++c) {
        // A character the face lacks gets glyph 0, the face's missing-glyph shape, and takes that
        // glyph's advance.
        FT_UInt glyph = FT_Get_Char_Index(face, codePointOf(static_cast<unsigned char>(c)));
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE returns the advance in font units and needs no size set on the face. If
        // the call fails, the advance stays 0.
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
        info->glyph[c] = glyph;
        info->advance[c] = static_cast<int>(advance);
    }
    info->ftFace = face;
    // The Cairo face refers to the FT_Face without owning it, so the FT_Face has to stay open as
    // long as Cairo may use it.
    info->cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    // The pointer is taken before the entry moves into the map. The object stays at the same
    // address on the heap, so fonts can keep pointing at it.
    const FaceInfo* result = info.get();
    faces.emplace(key, std::move(info));
    return result;
}

// Lowers a name for comparisons and cache keys, so face names match regardless of letter case. A
// null pointer gives an empty string.
std::string lowered(const char* s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    return out;
}

// The installed face for a face name, weight and slant (cached).
const FaceInfo* findFace(const char* name, int weight, bool italic) {
    static std::map<std::tuple<std::string, int, bool>, const FaceInfo*> cache;
    // Zero or negative weights count as normal and larger ones are cut to 1000 before conversion
    // to fontconfig's own scale. The cache key uses the converted weight, so 0 and 400 share an
    // entry.
    int fcWeight = FcWeightFromOpenType(weight <= 0 ? FW_NORMAL : std::min(weight, 1000));
    auto key = std::make_tuple(lowered(name), fcWeight, italic);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const FaceInfo* found = nullptr;
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        // An empty face name is looked up as "Arial".
        const char* family = (name && *name) ? name : "Arial";
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Fontconfig expects both substitution steps before FcFontMatch: the first applies the
        // configured aliases and replacements, the second fills in what the pattern leaves open.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                // The index picks a face within a font collection, where one file holds several;
                // it stays 0 if the match does not give one.
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                // The file name belongs to the match pattern, so the face must be loaded before
                // that pattern is destroyed.
                found = loadFace(reinterpret_cast<const char*>(file), index);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // A failed lookup is stored as nullptr too, so the same request does not search again.
    cache.emplace(key, found);
    return found;
}

LOGFONT makeLogFont(int height, int weight, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    // Copies at most 31 characters. The array starts zeroed and its last byte is left untouched,
    // so a longer name is cut but still terminated.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

}  // namespace

// ---------------------------------------------------------------------------

bool Font::resolve() {
    // Finds the face and derives the sizes, widths and metrics on first use; later calls just
    // report whether a face was found. The flag is set before the search, so a failed font is not
    // looked up again.
    if (resolved_) return face != nullptr;
    resolved_ = true;
    face = findFace(logFont.lfFaceName, logFont.lfWeight, logFont.lfItalic != 0);
    if (!face) return false;
    const FaceInfo& f = *face;
    double upem = f.unitsPerEm;
    double cellUnits = f.winAscent + f.winDescent;
    int h = logFont.lfHeight == 0 ? 16 : logFont.lfHeight;
    int ascent, descent;
    if (h > 0) {
        // A cell height: ascent and descent share it as the face's ascent and
        // descent do.
        ppemY = h * upem / cellUnits;
        ascent = static_cast<int>(std::lround(f.winAscent * h / cellUnits));
        descent = h - ascent;
    } else {
        // A negative height is the em size itself. With the same face, -12 gives an ascent of 11
        // and a descent of 3, so the cell is 14 pixels high and the internal leading is 2.
        ppemY = -static_cast<double>(h);
        ascent = static_cast<int>(std::lround(f.winAscent * ppemY / upem));
        descent = static_cast<int>(std::lround(f.winDescent * ppemY / upem));
    }
    double naturalAverage = f.averageWidth * ppemY / upem;
    ppemX = ppemY;
    // Scales horizontally by the ratio of requested to natural average width. If the natural
    // average is 8 pixels, a width of 4 halves ppemX; the vertical scale is unaffected.
    if (logFont.lfWidth > 0 && naturalAverage > 0) ppemX = ppemY * logFont.lfWidth / naturalAverage;
    // Each width is rounded here once, and both measuring and drawing read this table. Rounding
    // the sum of a string instead would make its measured end drift from the drawn characters.
    for (int c = 0; c < 256; ++c) widths[c] = static_cast<int>(std::lround(f.advance[c] * ppemX / upem));
    metrics = TEXTMETRIC{};
    metrics.tmAscent = ascent;
    metrics.tmDescent = descent;
    metrics.tmHeight = ascent + descent;
    metrics.tmInternalLeading = std::max(0, metrics.tmHeight - static_cast<int>(std::lround(ppemY)));
    metrics.tmExternalLeading = static_cast<int>(std::lround(f.lineGap * ppemY / upem));
    // A requested width is reported exactly as given rather than worked back from the scaled face.
    metrics.tmAveCharWidth = logFont.lfWidth > 0 ? logFont.lfWidth
                                                 : static_cast<int>(std::lround(naturalAverage));
    metrics.tmMaxCharWidth = static_cast<int>(std::lround(f.bboxWidth * ppemX / upem));
    // The weight and the style flags below describe the request, not the face that was found,
    // which may differ from it.
    metrics.tmWeight = logFont.lfWeight <= 0 ? FW_NORMAL : logFont.lfWeight;
    metrics.tmItalic = logFont.lfItalic ? 1 : 0;
    metrics.tmUnderlined = logFont.lfUnderline ? 1 : 0;
    metrics.tmStruckOut = logFont.lfStrikeOut ? 1 : 0;
    FT_Face ft = static_cast<FT_Face>(f.ftFace);
    bool fixed = FT_IS_FIXED_WIDTH(ft);
    // The high four bits carry the family from the logical font. The low bits are set from the
    // face, so a pitch asked for by the caller does not show up here.
    metrics.tmPitchAndFamily = static_cast<std::uint8_t>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                                         TMPF_TRUETYPE | (logFont.lfPitchAndFamily & 0xF0));
    metrics.tmCharSet = logFont.lfCharSet;
    // Tenths of a degree to radians: 900 becomes a quarter turn.
    angle = logFont.lfEscapement * kPi / 1800.0;
    return true;
}

// Yields nullptr until resolve() has found a face, so a caller has to resolve the font first;
// drawTextRun does so through selectedFont.
cairo_font_face_t* Font::cairoFace() const { return face ? face->cairoFace : nullptr; }

Font* liveFont(HFONT font) { return liveAs<Font>(font, OBJ_FONT); }

Font* stockFont(int index) {
    // The stock fonts are created together on the first call, whatever the index, and the same
    // objects are handed out from then on. Their faces are still looked up on first use.
    auto make = [](int height, int weight, const char* face) {
        auto* f = new Font(makeLogFont(height, weight, face));
        f->stock = true;
        return f;
    };
    // The positive 16 is a cell height, while the negative heights below are em sizes, so the
    // 12-pixel fonts have an em of 12 rather than a cell of 12.
    static Font* system = make(16, FW_BOLD, "Liberation Sans");
    static Font* gui = make(-11, FW_NORMAL, "Liberation Sans");
    static Font* ansiVar = make(-12, FW_NORMAL, "Liberation Sans");
    static Font* fixed = make(-12, FW_NORMAL, "Liberation Mono");
    switch (index) {
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        return system;
    case DEFAULT_GUI_FONT:
        return gui;
    case ANSI_VAR_FONT:
        return ansiVar;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        return fixed;
    default:
        return nullptr;
    }
}

Font* defaultFont() { return stockFont(SYSTEM_FONT); }

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, unsigned italic,
                 unsigned underline, unsigned strikeOut, unsigned charSet, unsigned outPrecision,
                 unsigned clipPrecision, unsigned quality, unsigned pitchAndFamily, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Nonzero flags become 1 before they are narrowed to a byte; a plain cast would turn a value
    // such as 256 into 0.
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfStrikeOut = strikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<std::uint8_t>(charSet);
    lf.lfOutPrecision = static_cast<std::uint8_t>(outPrecision);
    lf.lfClipPrecision = static_cast<std::uint8_t>(clipPrecision);
    lf.lfQuality = static_cast<std::uint8_t>(quality);
    lf.lfPitchAndFamily = static_cast<std::uint8_t>(pitchAndFamily);
    // A null face leaves the name empty, which findFace treats as "Arial".
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return nullptr;
    LOGFONT lf = *font;
    // The caller's structure may hold 32 characters with no terminator, and the name is later read
    // as a C string, so the copy is closed by force.
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    // Sizes beyond any device are cut to a range the arithmetic stays within.
    lf.lfHeight = std::clamp(lf.lfHeight, -kMaxFontSize, kMaxFontSize);
    lf.lfWidth = std::clamp(lf.lfWidth < 0 ? -(lf.lfWidth + 1) : lf.lfWidth, 0, kMaxFontSize);
    // The font is returned unresolved, so a handle comes back even when no face can be found; that
    // shows at first use.
    return new Font(lf);
}

bool GetLogFont(HFONT h, LOGFONT* out) {
    Font* f = liveFont(h);
    if (!f || !out) return false;
    *out = f->logFont;
    return true;
}

std::string ResolvedFontFamily(HFONT h) {
    Font* f = liveFont(h);
    // Asking for the name triggers the face lookup if it has not happened yet. A font for which no
    // face was found gives an empty string, as a bad handle does.
    if (!f || !f->resolve()) return {};
    return f->face->family;
}

// ---------------------------------------------------------------------------
// Installed families

std::vector<std::string> installedFontFamilies() {
    // The set supplies both the sorting and the removal of duplicates, since several styles of a
    // family repeat its name.
    std::set<std::string> names;
    if (!FcInit()) return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            // A face can carry several family names, for instance in different languages. The loop
            // takes each index until fontconfig reports no more.
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
                names.insert(reinterpret_cast<const char*>(family));
        }
        // The names were copied into strings above, so the list that owns the originals can be
        // released here.
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // The classic face names that resolve to an installed metric-compatible
    // face are listed too, so documents naming them find them installed.
    static const std::pair<const char*, const char*> kAliases[] = {{"Arial", "Liberation Sans"},
                                                                   {"Times New Roman", "Liberation Serif"},
                                                                   {"Courier New", "Liberation Mono"}};
    for (const auto& [alias, target] : kAliases) {
        const FaceInfo* f = findFace(alias, FW_NORMAL, false);
        // The alias is added only if the lookup really ends at the expected family. If "Arial"
        // fell back to some unrelated face, it would not be listed on that account.
        if (f && f->family == target) names.insert(alias);
    }
    return {names.begin(), names.end()};
}

int EnumFontFamilies(HDC hdc, const char* family, FONTENUMPROC proc, LPARAM data) {
    if (!liveDC(hdc) || !proc) return 0;
    int result = 0;
    for (const std::string& name : installedFontFamilies()) {
        // The filter ignores letter case and compares whole names. The aliases added by
        // installedFontFamilies can be asked for as well.
        if (family && lowered(family) != lowered(name.c_str())) continue;
        LOGFONT lf = makeLogFont(16, FW_NORMAL, name.c_str());
        // A temporary font supplies the metrics for the callback. It and lf live for one round of
        // the loop, so the callback must copy what it wants to keep.
        Font probe(lf);
        probe.resolve();
        result = proc(&lf, &probe.metrics, TRUETYPE_FONTTYPE, data);
        if (result == 0) break;
    }
    return result;
}

}  // namespace desktop
