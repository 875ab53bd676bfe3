#pragma once
// The tables between CAD colour numbers (1 to 255) and the program's 99 pens.
// They are not inverse to each other: colour 7 gives pen 1, pen 1 colour 18.

// Pen 1 to 99 of colour 1 to 255; -1 for any other number.
int cadColorToPen(int colour);
// Colour 1 to 255 of pen 1 to 99; -1 for any other number.
int penToCadColor(int pen);
