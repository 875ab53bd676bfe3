// Text output and measuring on device contexts, and the line layout of DrawText.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "desktop/text_font.h"

namespace desktop {

namespace {

// A point or direction in device pixels, y growing downward. Doubles are used so that turned text
// keeps fractional positions until it is rasterized.
struct Vec {
    double x, y;
};

// Returns the selected font only once its face has been found, because resolve() is what fills the
// metrics, widths and face pointer the callers read next. A null dc gives nullptr, so callers may
// pass the result of liveDC straight in and test just the font.
Font* selectedFont(DeviceContext* dc) {
    if (!dc || !dc->font) return nullptr;
    return dc->font->resolve() ? dc->font : nullptr;
}

// Reads pts[0] unconditionally, so n must be at least 1.
void polygonPath(cairo_t* cr, const Vec* pts, int n) {
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (int i = 1; i < n; ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
    cairo_close_path(cr);
}

}  // namespace

// Works in a frame turned with the text: u runs along the baseline and v across it, and origin is
// where the baseline starts. The optional cell background and then the ink are drawn through
// rasterize, one callback building the shape and the other filling its spans in a solid colour.
// The underlined array, when given, must hold n flags. Without a usable font or characters it
// returns 0 and draws nothing.
int drawTextRun(DeviceContext* dc, DrawSession& session, int x, int y, const unsigned char* text, int n,
                const bool* underlined) {
    Font* font = selectedFont(dc);
    if (!font || n <= 0) return 0;
    const TEXTMETRIC& tm = font->metrics;
    int width = font->textWidth(text, n);
    double c = std::cos(font->angle), s = std::sin(font->angle);
    // For whole turns the computed sine can be a tiny nonzero value, for example at 3600. Exact 1
    // and 0 keep level text on whole pixels and let the test before cairo_rotate skip the
    // rotation.
    if (font->logFont.lfEscapement % 3600 == 0) c = 1, s = 0;
    // The escapement turns counter-clockwise while y grows downward, hence the minus sign. At 900
    // tenths of a degree u is about (0, -1), so the text runs up the screen, and v is about (1,
    // 0).
    Vec u{c, -s};  // along the baseline
    Vec v{s, c};   // down across it
    double dx = 0, dy = 0;
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the whole field is masked and compared by
    // value. Testing single bits would take centred text for right-aligned text.
    switch (dc->textAlign & TA_CENTER) {
    case TA_RIGHT:
        dx = -width;
        break;
    case TA_CENTER:
        // Integer division keeps the shift on a whole pixel: a width of 7 moves the start back by
        // 3.
        dx = -(width / 2);
        break;
    default:
        break;
    }
    // TA_BASELINE (24) likewise contains TA_BOTTOM (8) and serves as the mask of the vertical
    // field. dy is the distance from the given point down to the baseline: the ascent for top
    // alignment, minus the descent for bottom alignment.
    switch (dc->textAlign & TA_BASELINE) {
    case TA_BASELINE:
        dy = 0;
        break;
    case TA_BOTTOM:
        dy = -tm.tmDescent;
        break;
    default:
        dy = tm.tmAscent;
        break;
    }
    // The alignment shifts are applied along u and v rather than x and y, so right or bottom
    // alignment follows the turned text.
    Vec origin{x + dx * u.x + dy * v.x, y + dx * u.y + dy * v.y};
    auto at = [&](double along, double down) {
        return Vec{origin.x + along * u.x + down * v.x, origin.y + along * u.y + down * v.y};
    };
    // The corners go round the cell in order, which polygonPath needs to close a plain rectangle
    // even when the text is turned.
    Vec cell[4] = {at(0, -tm.tmAscent), at(width, -tm.tmAscent), at(width, tm.tmDescent), at(0, tm.tmDescent)};
    // Glyphs can reach outside their character cells, as slanted ones do, so the box is widened by
    // about one em plus two pixels on each side.
    double margin = std::ceil(std::max(font->ppemX, font->ppemY)) + 2;
    Rect box{static_cast<int>(std::floor(std::min({cell[0].x, cell[1].x, cell[2].x, cell[3].x}) - margin)),
             static_cast<int>(std::floor(std::min({cell[0].y, cell[1].y, cell[2].y, cell[3].y}) - margin)),
             static_cast<int>(std::ceil(std::max({cell[0].x, cell[1].x, cell[2].x, cell[3].x}) + margin)),
             static_cast<int>(std::ceil(std::max({cell[0].y, cell[1].y, cell[2].y, cell[3].y}) + margin))};

    // The background is filled before the glyphs, since both go to the same surface and the later
    // one covers the earlier.
    if (dc->bkMode == OPAQUE) {
        Paint back = solidPaint(dc->resolve(dc->bkColor));
        rasterize(
            session, box,
            [&](cairo_t* cr) {
                polygonPath(cr, cell, 4);
                cairo_fill(cr);
            },
            [&](int yy, int x0, int x1) { fillClippedSpan(session, yy, x0, x1, back, R2_COPYPEN); });
    }

    const FaceInfo& face = *font->face;
    double upem = face.unitsPerEm;
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(n);
    // The pen advances by the same rounded widths that the measuring functions report, not by
    // Cairo's own advances. Widths of 7 and 4 put the third glyph at 11.
    int pen = 0;
    for (int i = 0; i < n; ++i) {
        glyphs.push_back({face.glyph[text[i]], static_cast<double>(pen), 0.0});
        pen += font->widths[text[i]];
    }
    Paint ink = solidPaint(dc->resolve(dc->textColor));
    rasterize(
        session, box,
        [&](cairo_t* cr) {
            // From here the coordinates are relative to the baseline start, so glyphs and bars can
            // be placed as if the text were level. The angle is negated because a positive Cairo
            // rotation goes clockwise when y points down.
            cairo_translate(cr, origin.x, origin.y);
            if (!(c == 1 && s == 0)) cairo_rotate(cr, -font->angle);
            cairo_set_font_face(cr, font->cairoFace());
            cairo_matrix_t m;
            // The two scales differ when lfWidth stretches the font horizontally.
            cairo_matrix_init(&m, font->ppemX, 0, 0, font->ppemY, 0, 0);
            if (font->logFont.lfItalic && !face.italic)
                m.xy = -0.2 * font->ppemY;  // slanted in place of an italic face
            cairo_set_font_matrix(cr, &m);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
            // Metric hinting is switched off so that Cairo does not round font metrics on its own;
            // character positions come from font->widths.
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            cairo_set_font_options(cr, options);
            // Cairo copies the options when they are set, so this object can be released before
            // the glyphs are shown.
            cairo_font_options_destroy(options);
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            // Underline and strike-out bars, and the underlined characters of a prefix.
            double thick = std::max(1.0, std::round(face.underlineThickness * font->ppemY / upem));
            // The face gives the position as negative below the baseline, and y grows downward
            // here, so the sign is turned. A position of -200 in 2048 units at 16 pixels per em
            // gives 1.56, rounded to 2. The minimum of 1 keeps the bar off the baseline row.
            double under = std::max(1.0, std::round(-face.underlinePosition * font->ppemY / upem));
            if (font->logFont.lfUnderline) cairo_rectangle(cr, 0, under, width, thick);
            if (font->logFont.lfStrikeOut) {
                double strike = std::round(face.strikeoutPosition * font->ppemY / upem);
                double size = std::max(1.0, std::round(face.strikeoutSize * font->ppemY / upem));
                // The strike-out position is a height above the baseline, so it becomes a negative
                // y; the bar's thickness extends downward from there.
                cairo_rectangle(cr, 0, -strike, width, size);
            }
            if (underlined) {
                int px = 0;
                for (int i = 0; i < n; ++i) {
                    // A marked character may also lie under the full underline. Both rectangles go
                    // into one path with Cairo's default winding rule, so the overlap stays
                    // filled.
                    if (underlined[i]) cairo_rectangle(cr, px, under, font->widths[text[i]], thick);
                    px += font->widths[text[i]];
                }
            }
            cairo_fill(cr);
        },
        [&](int yy, int x0, int x1) { fillClippedSpan(session, yy, x0, x1, ink, R2_COPYPEN); });
    session.markChanged();
    return width;
}

unsigned SetTextAlign(HDC hdc, unsigned flags) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return GDI_ERROR;
    unsigned old = dc->textAlign;
    dc->textAlign = flags;
    return old;
}

unsigned GetTextAlign(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc ? dc->textAlign : GDI_ERROR;
}

bool TextOut(HDC hdc, int x, int y, const char* text, int n) {
    DeviceContext* dc = liveDC(hdc);
    // A null text is accepted when n is 0; a negative n is refused, unlike in DrawText, where it
    // means a zero-terminated string.
    if (!dc || (!text && n > 0) || n < 0) return false;
    Font* font = selectedFont(dc);
    if (!font) return false;
    bool update = (dc->textAlign & TA_UPDATECP) != 0;
    if (dc->recording) {
        // The caller's coordinates are recorded, before TA_UPDATECP replaces them with the current
        // position.
        int a[2] = {x, y};
        recordMetaCall(dc, MetaOp::TextOut, a, 2, text, n);
    }
    if (update) {
        x = dc->position.x;
        y = dc->position.y;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int width = font->textWidth(bytes, n);
    {
        DrawSession session(dc);
        if (session.ok()) drawTextRun(dc, session, x, y, bytes, n);
    }
    if (update) {
        // The position moves to the far end of the text along its baseline.
        unsigned h = dc->textAlign & TA_CENTER;
        // Right-aligned text ends at the given point, so its far end is one width back; centred
        // text leaves the position alone. The y part is subtracted because angles go
        // counter-clockwise: left-aligned text 40 wide at 90 degrees moves the position up by 40.
        double advance = h == TA_RIGHT ? -width : (h == TA_CENTER ? 0 : width);
        dc->position = {x + static_cast<int>(std::lround(advance * std::cos(font->angle))),
                        y - static_cast<int>(std::lround(advance * std::sin(font->angle)))};
    }
    return true;
}

bool GetTextExtentPoint32(HDC hdc, const char* text, int n, Size* size) {
    DeviceContext* dc = liveDC(hdc);
    Font* font = selectedFont(dc);
    if (!font || !size || n < 0 || (!text && n > 0)) return false;
    // The escapement plays no part here: a turned font reports the same extent as a level one.
    size->cx = font->textWidth(reinterpret_cast<const unsigned char*>(text), n);
    size->cy = font->metrics.tmHeight;
    return true;
}

bool GetTextExtentPoint(HDC hdc, const char* text, int n, Size* size) {
    return GetTextExtentPoint32(hdc, text, n, size);
}

bool GetCharWidth32(HDC hdc, unsigned first, unsigned last, int* widths) {
    DeviceContext* dc = liveDC(hdc);
    Font* font = selectedFont(dc);
    // The limit of 255 keeps the index inside the font's table of 256 widths. The caller's array
    // must hold last - first + 1 entries.
    if (!font || !widths || first > last || last > 255) return false;
    for (unsigned c = first; c <= last; ++c) widths[c - first] = font->widths[c];
    return true;
}

bool GetCharWidth(HDC hdc, unsigned first, unsigned last, int* widths) {
    return GetCharWidth32(hdc, first, last, widths);
}

bool GetTextMetrics(HDC hdc, TEXTMETRIC* metrics) {
    DeviceContext* dc = liveDC(hdc);
    Font* font = selectedFont(dc);
    if (!font || !metrics) return false;
    *metrics = font->metrics;
    return true;
}

int GetTextFace(HDC hdc, int size, char* name) {
    DeviceContext* dc = liveDC(hdc);
    // Checks dc->font directly instead of resolving it, because the name reported is the one asked
    // for in the logical font, not that of the installed face.
    if (!dc || !dc->font || !name || size <= 0) return 0;
    // One byte is held back for the terminating zero, which the returned count leaves out. A size
    // of 1 therefore yields an empty string and 0.
    std::size_t n = std::min<std::size_t>(std::strlen(dc->font->logFont.lfFaceName),
                                          static_cast<std::size_t>(size - 1));
    std::memcpy(name, dc->font->logFont.lfFaceName, n);
    name[n] = '\0';
    return static_cast<int>(n);
}

// ---------------------------------------------------------------------------
// DrawText

namespace {

// One paragraph while the text is parsed, then one output line after breaking. The text and
// underline members must stay the same length, because runs are cut from both with the same
// indexes.
struct LayoutLine {
    std::string text;             // characters to draw (tabs kept)
    std::vector<bool> underline;  // per character
    int width = 0;
};

// Width of a line with tab stops every 'tab' pixels (0: tabs are ordinary characters).
int lineWidth(const Font* font, const std::string& s, std::size_t from, std::size_t to, int tab) {
    // Tab stops are counted from 'from', so that index must be the start of a line for them to
    // fall in the right place. A tab moves to the next stop even when already on one: with stops
    // every 56 pixels, both 56 and 60 go to 112.
    int w = 0;
    for (std::size_t i = from; i < to; ++i) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (ch == '\t' && tab > 0)
            w = (w / tab + 1) * tab;
        else
            w += font->widths[ch];
    }
    return w;
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

// Works in passes: it resolves breaks and prefixes into paragraphs, splits those into measured
// lines, places the block vertically, and then either reports the size or draws each line through
// drawTextRun. The device context's clip and alignment are changed only for the drawing and
// restored afterwards.
int DrawText(HDC hdc, const char* text, int n, Rect* rect, unsigned format) {
    DeviceContext* dc = liveDC(hdc);
    Font* font = selectedFont(dc);
    if (!font || !text || !rect) return 0;
    std::size_t length = n < 0 ? std::strlen(text) : static_cast<std::size_t>(n);
    const TEXTMETRIC& tm = font->metrics;
    // An average width of 7 gives stops every 56 pixels. The lower bound of 1 matters because
    // lineWidth takes 0 to mean that tabs are not expanded.
    int tab = (format & DT_EXPANDTABS) ? 8 * std::max(1, tm.tmAveCharWidth) : 0;
    bool single = (format & DT_SINGLELINE) != 0;

    // Paragraphs, with prefix characters resolved.
    std::vector<LayoutLine> paragraphs(1);
    for (std::size_t i = 0; i < length; ++i) {
        char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
            // With DT_SINGLELINE the break characters are dropped with nothing in their place, so
            // "a\nb" becomes "ab".
            if (!single) paragraphs.emplace_back();
            continue;
        }
        bool mark = false;
        if (ch == '&' && !(format & DT_NOPREFIX)) {
            // A lone '&' at the end of the text has nothing to mark and is dropped.
            if (i + 1 >= length) continue;
            ch = text[++i];
            // For "&&" the second character is the one kept, unmarked.
            mark = ch != '&';
        }
        paragraphs.back().text += ch;
        paragraphs.back().underline.push_back(mark);
    }

    // Lines: paragraphs broken at blanks to the rectangle's width.
    std::vector<LayoutLine> lines;
    int room = rect->right - rect->left;
    for (LayoutLine& p : paragraphs) {
        if (!(format & DT_WORDBREAK) || single) {
            p.width = lineWidth(font, p.text, 0, p.text.size(), tab);
            lines.push_back(std::move(p));
            continue;
        }
        std::size_t start = 0;
        const std::string& s = p.text;
        // The body runs at least once, so an empty paragraph still produces an empty line and
        // keeps its height.
        do {
            std::size_t end = start;  // end of the line's last whole word
            std::size_t i = start;
            while (i < s.size()) {
                std::size_t wordEnd = i;
                while (wordEnd < s.size() && isBlank(s[wordEnd])) ++wordEnd;
                while (wordEnd < s.size() && !isBlank(s[wordEnd])) ++wordEnd;
                // The limit applies only after one word has been accepted. That lets a word wider
                // than the rectangle through and ensures that start moves forward on each round.
                // The width is measured from the line's start because tab stops depend on it.
                if (end > start && lineWidth(font, s, start, wordEnd, tab) > room) break;
                end = wordEnd;
                i = wordEnd;
            }
            LayoutLine line;
            line.text = s.substr(start, end - start);
            line.underline.assign(p.underline.begin() + static_cast<std::ptrdiff_t>(start),
                                  p.underline.begin() + static_cast<std::ptrdiff_t>(end));
            // Blanks at the break belong to no line.
            while (!line.text.empty() && isBlank(line.text.back())) {
                line.text.pop_back();
                line.underline.pop_back();
            }
            line.width = lineWidth(font, line.text, 0, line.text.size(), tab);
            lines.push_back(std::move(line));
            // The next line starts at the following word. If only blanks remain, start reaches the
            // end of the text and no extra line is made.
            start = end;
            while (start < s.size() && isBlank(s[start])) ++start;
        } while (start < s.size());
    }

    int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int height = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    for (const LayoutLine& l : lines) widest = std::max(widest, l.width);
    int top = rect->top;
    // When both flags are given, DT_BOTTOM wins because it is applied second.
    if (single && (format & DT_VCENTER)) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    if (single && (format & DT_BOTTOM)) top = rect->bottom - lineHeight;
    // For a single line placed in the middle or at the bottom, the result is the distance from the
    // rectangle's top to the line's lower edge. In a rectangle 40 high, a 16-pixel line is centred
    // at 12 and the result is 28.
    int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top - rect->top + height : height;

    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return result;
    }

    // The clip is copied because IntersectClipRect narrows the one in the device context.
    std::optional<RegionData> savedClip = dc->clip;
    if (!(format & DT_NOCLIP)) IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
    unsigned savedAlign = dc->textAlign;
    // Replacing all the flags also clears TA_UPDATECP, so the recorded runs rely on their own
    // coordinates rather than the current position.
    dc->textAlign = TA_LEFT | TA_TOP;
    {
        // A recording keeps each run as a text output at its place, with the
        // rectangle's clip and top-left alignment in force (the underlines of
        // '&' marks are not kept).
        DrawSession session(dc);
        if (session.ok() || dc->recording) {
            int y = top;
            for (const LayoutLine& line : lines) {
                int x = rect->left;
                if (format & DT_CENTER)
                    x = rect->left + (room - line.width) / 2;
                else if (format & DT_RIGHT)
                    x = rect->right - line.width;
                // Runs between tabs, each at its tab stop.
                std::size_t from = 0;
                // The comparison includes the end of the text, so a line ending in a tab finishes
                // with an empty run; drawTextRun returns at once for that.
                while (from <= line.text.size()) {
                    std::size_t to = tab > 0 ? line.text.find('\t', from) : std::string::npos;
                    if (to == std::string::npos) to = line.text.size();
                    // The offset is measured from the start of the line, which puts each run after
                    // a tab on the same stop that was used for the line's width.
                    int offset = lineWidth(font, line.text, 0, from, tab);
                    std::vector<char> marks(line.underline.begin() + static_cast<std::ptrdiff_t>(from),
                                            line.underline.begin() + static_cast<std::ptrdiff_t>(to));
                    // std::vector<bool> packs its values and cannot supply the bool pointer
                    // drawTextRun takes, so the marks are unpacked into a plain array.
                    std::unique_ptr<bool[]> flags(new bool[marks.size() + 1]);
                    for (std::size_t k = 0; k < marks.size(); ++k) flags[k] = marks[k] != 0;
                    if (dc->recording) {
                        int a[2] = {x + offset, y};
                        recordMetaCall(dc, MetaOp::TextOut, a, 2, line.text.data() + from,
                                       static_cast<int>(to - from));
                    }
                    if (session.ok())
                        drawTextRun(dc, session, x + offset, y,
                                    reinterpret_cast<const unsigned char*>(line.text.data()) + from,
                                    static_cast<int>(to - from), flags.get());
                    // Steps over the tab itself, which is not drawn when tabs are expanded.
                    from = to + 1;
                }
                y += lineHeight;
            }
        }
    }
    dc->textAlign = savedAlign;
    dc->clip = savedClip;
    return result;
}

}  // namespace desktop
