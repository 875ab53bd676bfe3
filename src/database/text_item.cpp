/*
 * Lays out, measures and draws a text item on a device context. Layout selects the item's font,
 * breaks the text into lines, and derives the box size and corners from the measured lines;
 * drawing needs that box and those lines, and places each line from the box corners. Font
 * selection keeps the replaced device state in one record shared by all items, so a successful
 * selectFont has to be paired with restoreFont. Paper-size texts are laid out anew around drawing,
 * while their own box waits in a second shared record.
 */
#include "database/text_item.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/device_text.h"

namespace {

// Drawing-size texts are measured at this one height and scaled back, so that their line breaks
// hardly depend on the zoom.
constexpr int kMeasureHeight = 48;

// The font state that selectFont replaced, put back by restoreFont.
struct SelectedFont {
    desktop::HDC dc = nullptr;
    desktop::HFONT created = nullptr;
    desktop::HFONT previous = nullptr;
    desktop::Color previousColour = 0;
    unsigned previousAlign = 0;
    bool active = false;
};
SelectedFont selected;

// The box saved while a paper-size text is scaled for printing.
DBox savedPrintBox;
// True between a successful beginPrintScaling and its endPrintScaling; savedPrintBox has a meaning
// only then.
bool printScalingActive = false;

bool paperSize(const DFont& font) { return (font.style & kFontPaperSize) != 0; }

// The font height in device units: drawing-size texts scale with the view,
// paper-size texts are in points (printer dots per point while printing).
double deviceFontHeight(const TextDevice& device, const DFont& font) {
    if (paperSize(font)) {
        // At 720 printer dots per inch a 10 point text is 100 dots high; when not printing, the 10
        // is taken as 10 device units.
        if (device.printing) return font.height * (device.printerDpi / 72);
        return font.height;
    }
    return font.height * device.scaleY;
}

Point2D along(const Point2D& p, double dx, double dy, double distance) {
    return Point2D{p.x + dx * distance, p.y + dy * distance};
}

}  // namespace

DBText::DBText() {
    header = emptyItemHeader();
    header.kind = 6;
    props = emptyPropertyBlock();
}

void initTextItem(DBText* record) {
    if (record) new (record) DBText();
}

// A text that starts with a zero byte counts as empty, whatever length it records.
bool DBText::hasText() const { return text.isValid() && text.length > 1 && text.text()[0] != '\0'; }

// A selection still active is undone first, since there is room to remember only one. On failure
// nothing stays selected and no restoreFont is due; a font that was created but could not be
// selected is deleted here.
bool DBText::selectFont(const TextDevice& device, int h, int colourIndex) {
    if (!device.dc) return false;
    if (selected.active) restoreFont();
    double width = std::trunc(h * 0.5);
    double height = h;
    // Escapement and orientation in tenths of a degree; a box angle that is
    // no number (a damaged record) draws unturned.
    double tenths = std::trunc(box.angle * kRadToDeg * 10.0);
    if (!std::isfinite(tenths)) tenths = 0.0;
    // An angle of 1 radian gives 572 tenths. The remainder by 3600 keeps larger angles within one
    // turn before the cast to int.
    int escapement = static_cast<int>(std::fmod(tenths, 3600.0));
    if (!device.printing) {
        height = std::trunc(height * device.screenFactor);
        width = std::trunc(width * device.screenFactor);
    }
    // Checked ahead of the casts below, since converting a double outside the int range is
    // undefined.
    if (!std::isfinite(height) || std::fabs(height) > 1e6 || std::fabs(width) > 1e6) return false;
    DeviceFontRequest request;
    request.height = static_cast<int>(height);
    request.width = static_cast<int>(width);
    request.escapement = escapement;
    request.orientation = escapement;
    request.weight = (font.style & kFontBold) ? 700 : 400;
    request.italic = (font.style & kFontItalic) != 0;
    request.underline = (font.style & kFontUnderline) != 0;
    request.strikeOut = (font.style & kFontStrikeOut) != 0;
    // Default character set, TrueType output, clipping that follows the
    // turn, proof quality, variable pitch.
    request.charSet = 1;
    request.outPrecision = 4;
    request.clipPrecision = 32;
    request.quality = 2;
    request.pitchAndFamily = 2;
    request.face = font.face;
    desktop::HFONT f = createDeviceFont(request);
    if (!f) return false;
    desktop::HFONT previous = selectDeviceFont(device.dc, f);
    if (!previous) {
        deleteDeviceFont(f);
        return false;
    }
    int index = colourIndex == 0 ? device.paperColourIndex : colourIndex;
    desktop::Color colour = device.paletteColour ? device.paletteColour(index) : desktop::Color{0};
    selected.dc = device.dc;
    selected.created = f;
    selected.previous = previous;
    selected.previousColour = setDeviceTextColour(device.dc, colour);
    // The font's horizontal alignment with the anchor on the baseline.
    selected.previousAlign = setDeviceTextAlignment(device.dc,
                                                    (font.textAlignFlags() & 0x1f) | kTextAlignBaseline);
    selected.active = true;
    return true;
}

bool DBText::selectFont(int h, int colourIndex) { return selectFont(currentTextDevice(), h, colourIndex); }

void DBText::restoreFont() {
    // Without an active selection there is nothing to put back, so a second call changes nothing.
    if (!selected.active) return;
    selectDeviceFont(selected.dc, selected.previous);
    setDeviceTextColour(selected.dc, selected.previousColour);
    setDeviceTextAlignment(selected.dc, selected.previousAlign);
    // The created font is deleted only after the previous one is back in the context, as a font
    // must not be deleted while it is selected.
    deleteDeviceFont(selected.created);
    selected = SelectedFont{};
}

// Measures at the selected font height and converts back through f, the ratio of that height to
// the true device height. A 2.4 m text at 10 units per metre is 24 units high, so f is 48 / 24 =
// 2, and a line measured 100 wide becomes 50 units, or 5 m.
bool DBText::layout(const TextDevice& device, bool fit) {
    if (!hasText()) return false;
    if (!(device.scaleX > 0.0) || !(device.scaleY > 0.0)) return false;
    const bool paper = paperSize(font);
    const double deviceHeight = deviceFontHeight(device, font);
    if (!(deviceHeight > 0.0) || !std::isfinite(deviceHeight)) return false;

    double f;
    if (paper) {
        if (!selectFont(device, static_cast<int>(std::lround(deviceHeight)), 1)) return false;
        f = 1.0;
        // Paper-size texts are not wrapped to the box; their lines end only at newlines.
        fit = false;
    } else {
        if (!selectFont(device, kMeasureHeight, 1)) return false;
        f = kMeasureHeight / deviceHeight;
    }
    const double scale = device.scaleX;
    const char* chars = text.text();

    bool laidOut = false;
    if (!fit) {
        lines.clear();
        lines.breakString(device.dc, chars, -1);
        // The line count decides, not the result of breakString, which is false also for a text
        // that ends in a newline.
        laidOut = lines.count > 0;
        if (laidOut) box.width = lines.maxLineWidth() / f / scale;
    } else {
        // The box width in measuring units. The view scale enters through both scale and f, and
        // cancels out where both axes scale alike.
        double wrap = std::round(box.width * scale * f);
        int widestChar = 0;
        for (const char* p = chars; *p; ++p) {
            if (*p == '\n') continue;
            widestChar = std::max(widestChar, measureCharWidth(device.dc, *p));
        }
        // A box narrower than the widest character is widened to about that character, rounded to
        // a whole device unit before it is turned into metres.
        if (widestChar > wrap) {
            wrap = widestChar;
            box.width = std::trunc(widestChar / f + 0.5) / scale;
        }
        // A wrap width beyond the device integers sets no limit; one below a
        // unit still lets each line take a character.
        int limit = !(wrap >= 1.0) ? 1 : (wrap >= 2e9 ? -1 : static_cast<int>(wrap));
        lines.clear();
        lines.breakString(device.dc, chars, limit);
        laidOut = lines.count > 0;
    }

    bool result = false;
    TextMetricsRecord tm;
    if (laidOut && getTextMetricsRecord(device.dc, &tm)) {
        int n = lines.count;
        // Lines are separated by a tenth of their height: three lines of 20 take 3.2 x 20 = 64
        // units. computeLineMetrics divides by the same factor when drawing.
        box.height = (n + 0.1 * (n - 1)) * tm.height / f / scale;
        // validate works out corners only for a box marked invalid, and refuses one whose width or
        // height is practically zero.
        box.invalidate();
        result = box.validate();
    }
    restoreFont();
    return result;
}

bool DBText::layout(bool fit) { return layout(currentTextDevice(), fit); }

// Leaves *ascent untouched when the size, the scale, the font or its metrics are not usable, so
// the caller should preset it.
void DBText::measure(const TextDevice& device, double* ascent) {
    if (!ascent) return;
    const double deviceHeight = deviceFontHeight(device, font);
    if (!(deviceHeight > 0.0) || !(device.scaleX > 0.0)) return;
    double f;
    bool ok;
    if (paperSize(font)) {
        ok = selectFont(device, static_cast<int>(std::lround(deviceHeight)), 1);
        f = 1.0;
    } else {
        ok = selectFont(device, kMeasureHeight, 1);
        f = kMeasureHeight / deviceHeight;
    }
    if (!ok) return;
    TextMetricsRecord tm;
    if (getTextMetricsRecord(device.dc, &tm)) *ascent = tm.ascent / f / device.scaleX;
    restoreFont();
}

void DBText::measure(double* ascent) { measure(currentTextDevice(), ascent); }

void DBText::draw(const TextDevice& device, int colourIndex, bool erase) {
    // A negative colour index means that nothing is drawn, not even with the erase flag.
    if (colourIndex < 0) return;
    if (!hasText() || !box.valid || !font.isValid() || lines.count <= 0 || !lines.block.data) return;
    if (!device.dc || !device.worldToDevice || !(device.scaleX > 0.0)) return;
    const bool paper = paperSize(font);
    if (paper) beginPrintScaling(device);

    desktop::Rect rect;
    const double deviceHeight = std::round(deviceFontHeight(device, font));
    // selectFont stands last in the condition, so the branch is entered only with a font selected
    // and its restoreFont due. Texts of two device units or less, and boxes that calcRect turns
    // down, are not drawn.
    if (box.calcRect(device, &rect, true) && deviceHeight > 2.0 && deviceHeight < 1e6 &&
        selectFont(device, static_cast<int>(deviceHeight), erase ? 0 : colourIndex)) {
        TextMetricsRecord tm;
        getTextMetricsRecord(device.dc, &tm);
        LineMetrics lm;
        // The pitch comes from the box and not from the font metrics, so the lines fill the box
        // even though the font height was rounded.
        computeLineMetrics(&lm, tm, std::trunc(box.height * device.scaleX), lines.count);

        // Unit vector from corner 0 down to corner 2.
        double dx = box.corner[2].x - box.corner[0].x;
        double dy = box.corner[2].y - box.corner[0].y;
        double len = std::hypot(dx, dy);
        // A side without length gives no direction; the zero vector then leaves the lines on the
        // anchor corner instead of dividing by zero.
        if (len < 1e-8) {
            dx = dy = 0.0;
        } else {
            dx /= len;
            dy /= len;
        }

        int previousMode = setDeviceTextBackground(device.dc, kTextBackgroundTransparent);
        const char* chars = text.text();
        const int n = lines.count;
        for (int i = 0; i < n; ++i) {
            TextLine l = lines.line(i);
            // The offsets come from an earlier layout, so a line that does not end within the
            // present text is passed over.
            if (l.length <= 0 || l.start < 0 || l.start + l.length >= text.length) continue;
            Point2D anchor;
            if (!paper) {
                // Font alignment 1 hangs the lines on the right edge, 2 on the middle and other
                // values on the left, which matches the device alignment set by selectFont.
                Point2D top = font.alignment == 1   ? box.corner[1]
                              : font.alignment == 2 ? Point2D{(box.corner[0].x + box.corner[1].x) / 2,
                                                              (box.corner[0].y + box.corner[1].y) / 2}
                                                    : box.corner[0];
                anchor = along(top, dx, dy, (lm.ascent + i * (lm.lineHeight + lm.lineGap)) / device.scaleX);
            } else {
                // Paper-size lines stand on the bottom edge: the last line's
                // baseline one descent above it, earlier lines one pitch
                // higher each, so that the text reads from the top down.
                Point2D bottom = font.alignment == 1   ? box.corner[3]
                                 : font.alignment == 2 ? Point2D{(box.corner[2].x + box.corner[3].x) / 2,
                                                                 (box.corner[2].y + box.corner[3].y) / 2}
                                                       : box.corner[2];
                // For two lines with a descent of 3 and a pitch of 15, the baselines stand 18 and
                // 3 units above the bottom edge.
                double pitch = tm.height + tm.externalLeading;
                anchor = along(bottom, dx, dy, -(tm.descent + (n - 1 - i) * pitch) / device.scaleX);
            }
            desktop::Point p = device.worldToDevice(anchor.x, anchor.y);
            drawDeviceText(device.dc, p.x, p.y, chars + l.start, l.length);
        }
        setDeviceTextBackground(device.dc, previousMode);
        restoreFont();
    }
    if (paper) endPrintScaling();
}

void DBText::draw(int colourIndex, bool erase) { draw(currentTextDevice(), colourIndex, erase); }

// Replaces the box by one laid out for this device; a true result means that endPrintScaling has
// to follow. Only one box can be saved, so while scaling is active a further call changes nothing
// and returns false.
bool DBText::beginPrintScaling(const TextDevice& device) {
    if (!paperSize(font) || printScalingActive) return false;
    savedPrintBox = box;
    double scale = device.scaleX > 0.0 ? device.scaleX : 1.0;
    // Raises the reference point by 12 device units, converted to metres.
    box.setReferenceKeep(box.x, box.y + 12.0 / scale, box.width, box.height, kKeepAlignment);
    printScalingActive = layout(device, false);
    // A text that cannot be laid out keeps its box where it was.
    if (!printScalingActive) box = savedPrintBox;
    return printScalingActive;
}

bool DBText::beginPrintScaling() { return beginPrintScaling(currentTextDevice()); }

void DBText::endPrintScaling() {
    if (!paperSize(font) || !printScalingActive) return;
    // Only the box comes back; the lines stay as they were broken for the device.
    box = savedPrintBox;
    box.calcCorners();
    printScalingActive = false;
}

void setTextPaperSizeFlag(const TextDevice& device, DBText* record, bool on) {
    if (!record) return;
    std::uint32_t style = on ? (record->font.style | kFontPaperSize) : (record->font.style & ~kFontPaperSize);
    // The bit decides whether the font height counts as metres or points, so a change makes the
    // old box useless. A record that has the wanted bit and a valid box is left alone.
    if (style != record->font.style || !record->box.valid) {
        record->font.style = style;
        record->layout(device, false);
    }
}

void setTextPaperSizeFlag(DBText* record, bool on) { setTextPaperSizeFlag(currentTextDevice(), record, on); }
