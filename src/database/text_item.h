#pragma once
// The text item of the drawing (kind 6; kind 21 uses the same record): a
// text, the box that places it, its font and the lines it is broken into.
//
// Drawing-size texts have a height in metres and scale with the view;
// paper-size texts (style bit kFontPaperSize) have a height in points and
// keep their size on screen and paper.
#include "records/item_records.h"
#include "platform/dstring.h"
#include "database/text_layout.h"

struct DBText {
    ItemHeader header;
    PropertyBlock props;
    DString text;
    DBox box;
    DFont font;
    DLineBreaker lines;
    std::int32_t reserved = 0;

    // Header and property block from the item defaults, kind 6, an empty
    // text, a cleared box, the default font and no lines.
    DBText();

    // Lays the text out on the current output (or the given device): lines,
    // box width (unless fitted) and height, corners. False for an empty or
    // invalid text, or when the font cannot be selected.
    bool layout(bool fit);
    bool layout(const TextDevice& device, bool fit);

    // Draws the lines in the colour index (0: the paper colour) or, with the
    // erase flag, in the paper colour.
    void draw(int colourIndex, bool erase);
    void draw(const TextDevice& device, int colourIndex, bool erase);

    // The ascent of the font in metres at the current scale.
    void measure(double* ascent);
    void measure(const TextDevice& device, double* ascent);

    // Selects the item's font at a device height with the colour index;
    // restoreFont puts the previous font, colour and alignment back.
    bool selectFont(int deviceHeight, int colourIndex);
    bool selectFont(const TextDevice& device, int deviceHeight, int colourIndex);
    void restoreFont();

    // Around drawing and the extents of paper-size texts.
    bool beginPrintScaling();
    bool beginPrintScaling(const TextDevice& device);
    void endPrintScaling();

    // True when the text has characters.
    bool hasText() const;
};

// Initialises a text record embedded in another structure, on storage that
// holds no live text record (zero-filled or released).
void initTextItem(DBText* record);

// Sets or clears the paper-size bit; when the bit changes, or the box is not
// valid, the text is laid out again without fit.
void setTextPaperSizeFlag(DBText* record, bool on);
void setTextPaperSizeFlag(const TextDevice& device, DBText* record, bool on);
