/*
 * Paints the plain controls: text, buttons, bars and dividing lines. A redraw works between
 * beginDraw() and endDraw(), and where it clips, it saves the region first and restores it last.
 * The labels share drawLabelText(), which makes the font on first need and keeps it until
 * fontDirty is set; the button adds a bevel over the label's own drawing. The progress bar
 * remembers what it painted, so repeated calls without a visible change return early.
 */
#include "ui/controls/simple_controls.h"

#include <cstring>

#include "desktop/messages.h"
#include "desktop/text.h"
#include "planview/drawing_primitives.h"
#include "ui/controls/control_drawing.h"

using namespace desktop;

namespace {}  // namespace

// ---------------------------------------------------------------------------
// Text label

TextWControl::TextWControl() : text(kBaseCapacity, 0) { visible = 0; }

TextWControl::TextWControl(HWND w, const RectI& r, const char* t, bool placedText) : text(kBaseCapacity, 0) {
    setup(w, r, t, placedText);
}

TextWControl::~TextWControl() {
    if (font) DeleteObject(font);
}

// Resets the appearance, so size, alignment and style must be set after this call, as the button's
// constructor does with its alignment. It may run again on the same label: the old font is deleted
// first.
bool TextWControl::setup(HWND w, const RectI& r, const char* t, bool placedText) {
    init(w);
    visible = 1;
    enable(false);
    setRect(r);
    placed = placedText;
    setText(t, false);
    alignment = 0;
    style = 0;
    if (font) DeleteObject(font);
    font = nullptr;
    offsetX = offsetY = 0;
    pointSize = 10;
    faceName = "Arial";
    setColors(1, 0);
    fontDirty = true;
    return true;
}

void TextWControl::setText(const char* t, bool redrawNow) {
    length = t ? static_cast<int>(std::strlen(t)) : 0;
    // The block grows to the exact need and shrinks back to 255 bytes once the text fits: 300
    // characters make it 301, a following "abc" 255. t must not point into this label's own text,
    // since resizing may move it.
    if (capacity() < length + 1)
        text.resize(length + 1);
    else if (length + 1 <= kBaseCapacity && capacity() > kBaseCapacity)
        text.resize(kBaseCapacity);
    std::memcpy(text.data(), t ? t : "", length + 1);
    if (redrawNow) redraw(true);
}

void TextWControl::getText(char* buffer, int bufferSize) const {
    if (!buffer || bufferSize <= 0) return;
    const int n = std::min(length, bufferSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

void TextWControl::copyTextTo(TextWControl& other) const {
    other.text.assign(text.begin(), text.begin() + length + 1);
    other.length = length;
}

// A code outside 0..255 leaves that colour as it is, so one of the two can be set alone by passing
// -1 for the other.
void TextWControl::setColors(int textCode, int backCode) {
    if (textCode >= 0 && textCode <= 255) {
        textColor = paletteColor(textCode);
        hasTextColor = true;
    }
    if (backCode >= 0 && backCode <= 255) {
        backColor = paletteColor(backCode);
        hasBackColor = true;
    }
}

// The font handle is not copied, since both destructors would delete it; setup() leaves the copy
// marked to make its own at the first drawing.
WControl* TextWControl::clone() {
    auto* copy = new TextWControl(window, rect, nullptr, placed);
    copy->faceName = faceName;
    copy->pointSize = pointSize;
    copy->alignment = alignment;
    copy->textColor = textColor;
    copy->backColor = backColor;
    copy->style = style;
    copy->groupState = groupState;
    copy->visible = visible;
    if (enabled)
        copy->enable(false);
    else
        copy->disable(false);
    copy->text = text;
    copy->length = length;
    return copy;
}

// Whoever changes faceName, pointSize or style after the first drawing must set fontDirty, or the
// old font stays in use.
void TextWControl::makeFont() {
    if (!fontDirty) return;
    if (font) DeleteObject(font);
    font = makeControlFont(drawingDC(), faceName, pointSize, style);
    fontDirty = false;
}

void TextWControl::drawLabelText() {
    makeFont();
    HDC dc = drawingDC();
    SetBkMode(dc, TRANSPARENT);
    HFONT oldFont = SelectObject(dc, font);
    const Color oldColor = SetTextColor(dc, textColor);
    if (length > 0) {
        if (placed) {
            const int w = textExtent(text.data(), length);
            int x = rect.left + 1;
            if (alignment == 1)
                x = rect.left + (rect.right - w - rect.left) / 2;
            else if (alignment == 2)
                x = rect.right - w - 1;
            // The baseline: for top 0, bottom 20 and size 10 it is 20 + (10 + 0 - 20) / 2 = 15.
            const int y = rect.bottom + (pointSize + rect.top - rect.bottom) / 2;
            if (!enabled) {
                SetTextColor(dc, rgb(255, 255, 255));
                textOut(x + 1, y + 1, text.data(), length);
                SetTextColor(dc, rgb(128, 128, 128));
            }
            textOut(x + offsetX, y - offsetY, text.data(), length);
        } else {
            drawText(text.data(), rect);
        }
    }
    SetTextColor(dc, oldColor);
    // The font must not stay selected, because GDI does not delete a font in use when makeFont()
    // or the destructor asks for it.
    SelectObject(dc, oldFont);
}

void TextWControl::draw(bool erase) {
    if (!visible) return;
    beginDraw();
    if (groupState) useDisplayDC();
    ::Region saved(window);
    saveClip(saved);
    if (clipToRect(*this, rect)) {
        if (erase) eraseRect(rect);
        drawLabelText();
    }
    restoreClip(&saved);
    if (groupState) useWindowDC();
    endDraw();
}

void FramedTextWControl::drawFramed(bool erase) {
    if (!visible) return;
    beginDraw();
    ::Region saved(window);
    saveClip(saved);
    if (clipToRect(*this, {rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1})) {
        drawSunkenEdge(rect);
        restoreClip(&saved);
        // The text is clipped one pixel inside the frame, so a long one cannot overwrite the edge.
        if (clipToRect(*this, {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1})) {
            if (erase) eraseRect({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1});
            drawLabelText();
        }
    }
    restoreClip(&saved);
    endDraw();
}

// ---------------------------------------------------------------------------
// Text button

TextButtonWControl::TextButtonWControl(HWND w, const RectI& r, const char* t) {
    setup(w, r, t, true);
    alignment = 1;
}

void TextButtonWControl::redraw(bool) {
    beginDraw();
    TextWControl::draw(true);
    drawBevel(rect.left, rect.top, rect.right, rect.bottom, 0, pressed == 1 && enabled ? 1 : 0, enabled);
    endDraw();
}

bool TextButtonWControl::click(bool, int, int) {
    pressed = 1;
    redraw(false);
    // A short visible press before tracking: 5 ticks of 1/60 s.
    Sleep(5 * 1000 / 60);
    const bool inside = trackInside(rect);
    pressed = 0;
    redraw(false);
    return inside;
}

// ---------------------------------------------------------------------------
// Progress bar

ProgressBarWControl::ProgressBarWControl(HWND w, const RectI& r, int barMode) : mode(barMode) {
    init(w);
    setRect(r);
}

void ProgressBarWControl::redraw(bool erase) {
    // Without a range there is nothing to divide by, so a new bar, with low and high both 0, stays
    // unpainted until they are set.
    if (!visible || low >= high) return;
    // For a width of 101, low 0, high 50 and value 25 this is 0.5 * 100 = 50 pixels.
    const int e = static_cast<int>(static_cast<double>(value) / (high - low) * (rect.right - rect.left - 1));
    // A job polls far more often than its bar grows by a pixel.
    if (!erase && painted && e == drawn) return;
    beginDraw();
    ::Region saved(window);
    saveClip(saved);
    if (clipToRect(*this, rect)) {
        if (erase) {
            eraseRect(rect);
            // Starting again from 0 lets a bar of mode 2 come back shorter.
            drawn = 0;
        }
        drawFrame3D(rect.left, rect.top, rect.right, rect.bottom, true);
        const RectI fill{rect.left + 1, rect.top + 1, rect.left + e, rect.bottom - 1};
        setFillColor(0);
        if (mode == 2) {
            if (e > drawn) {
                fillSysColor(fill);
                drawn = e;
            }
        } else {
            // A shorter bar would leave old fill behind, so everything is erased, the frame
            // included, which is then drawn again.
            if (e < drawn) {
                eraseRect(rect);
                drawFrame3D(rect.left, rect.top, rect.right, rect.bottom, true);
            }
            fillSysColor(fill);
            drawn = e;
        }
        painted = e == drawn;
    }
    restoreClip(&saved);
    endDraw();
}

// ---------------------------------------------------------------------------
// Spacer

SpacerWControl::SpacerWControl(HWND w, const RectI& r) {
    init(w);
    setRect(r);
}

void SpacerWControl::redraw(bool) {
    if (!visible) return;
    beginDraw();
    // A rectangle of zero width or height becomes a groove, dark grey with white beside it. The
    // end points are one further because GDI lines leave out their last pixel.
    if (rect.left == rect.right) {
        selectPen(kPenDarkGrey, 1, kPenSolid);
        moveTo(rect.left, rect.top);
        lineTo(rect.left, rect.bottom + 1);
        selectPen(kPenWhite, 1, kPenSolid);
        moveTo(rect.left + 1, rect.top);
        lineTo(rect.left + 1, rect.bottom + 1);
    } else if (rect.top == rect.bottom) {
        selectPen(kPenDarkGrey, 1, kPenSolid);
        moveTo(rect.left, rect.top);
        lineTo(rect.right + 1, rect.top);
        selectPen(kPenWhite, 1, kPenSolid);
        moveTo(rect.left, rect.top + 1);
        lineTo(rect.right + 1, rect.top + 1);
    } else {
        eraseRect(rect);
    }
    endDraw();
}
