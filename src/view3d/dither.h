#pragma once
// Reduction of the finished shaded 3D image for screens of fewer colours
// (DibBitmap::ditherToScreen, declared in view_buffers.h, runs these).
//
// A 256-colour screen gets an 8-bit image over the colour cube of the
// program palette (entries 128 + 25 x R + 5 x G + B, levels 0, 87, 149, 204
// and 255), made by serpentine error diffusion; a 15- or 16-bit screen gets
// random noise of a few levels added to the 32-bit image, so that the
// display's own colour reduction shows no bands.
#include <cstdint>

struct DibBitmap;

// The colour-cube level (0..4) of a channel value 0..255, and in error the
// value minus the level's value.
int quantizeChannel(int value, int& error);
// The palette index of the colour cube entry for the three levels.
inline int colourCubeIndex(int redLevel, int greenLevel, int blueLevel) {
    return 128 + 25 * redLevel + 5 * greenLevel + blueLevel;
}

// Error diffusion of the 32-bit source into the 8-bit target of the same
// size (its bytes 0 before): pixels of the background colour (backgroundRGB:
// red, green, blue) become backgroundIndex and neither give nor take error;
// every other pixel becomes its colour-cube index and spreads its error
// forward and to the next row.  Columns outside the serpentine runs keep 0.
void diffuseToColourCube(DibBitmap& source, DibBitmap& target, int backgroundIndex,
                         const std::uint8_t backgroundRGB[3]);

// Adds noise to the colour bytes of every pixel of the 32-bit image but the
// last column: rand() / 8191 per channel, rand() / 4095 for green when
// screenBits is 16; a sum above 254 becomes 255. The caller seeds rand().
void addScreenNoise(DibBitmap& image, int screenBits);
