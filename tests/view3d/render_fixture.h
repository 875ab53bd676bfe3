// What the tests of the shaded renderer share: a document ready to render
// (the headless desktop, the program's palette, the 3D view buffers and the
// colours) and a render sink that keeps every band it is given, as
// whole-image rows of colours (8-bit bands as palette indexes in the first
// byte), and can refuse one.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "database/document_record.h"
#include "desktop/backend.h"
#include "desktop/messages.h"
#include "desktop/types.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "view3d/render_state.h"
#include "view3d/scene_features.h"
#include "view3d/view_buffers.h"

// Starts the headless desktop with the program's palette and readies the
// document for a render: its 3D view buffers, the background colour index,
// the 3D model colour, plateaus in the model, contours every metre, and no
// key waiting in the queue.
inline void openRenderDocument(DocumentRecord* doc, int background, int modelColour) {
    ensureProgramResources();
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {640, 480}));
    create3DViewBuffers(doc);
    documentPaper(doc)->view3D = background;
    doc->siteModelMode = modelColour;
    doc->plateausIn3DModel = 1;
    doc->settings.contourStep = 1.0;
    desktop::MSG m;
    while (desktop::PeekMessage(&m, nullptr, 0, 0, desktop::PM_REMOVE)) {
    }
}

inline void closeRenderDocument(DocumentRecord* doc) {
    release3DViewBuffers(doc);
    desktop::stopDesktop();
}

using Rgb = std::array<std::uint8_t, 3>;

// The colours of the shade ramp of a palette colour.
inline std::set<Rgb> shadeRampOf(int colour) {
    std::uint8_t ramp[kShadeRampBytes];
    buildShadeRamp(colour, ramp);
    std::set<Rgb> entries;
    for (int i = 0; i < kShadeRampEntries; ++i)
        entries.insert(Rgb{ramp[3 * i], ramp[3 * i + 1], ramp[3 * i + 2]});
    return entries;
}

// A picture of width x height pixels whose top left pixel shows the view
// plane's point (originX, originY), `scale` pixels per unit.
struct AssemblingSink : RenderSink {
    AssemblingSink(int pictureWidth, int pictureHeight, double left, double top, double pixelsPerUnit)
        : width(pictureWidth), height(pictureHeight) {
        originX = left;
        originY = top;
        scaleX = scaleY = pixelsPerUnit;
        wantedBottom = height;
        image.assign(height, std::vector<Rgb>(width, Rgb{1, 2, 3}));
    }
    bool isReady() override { return true; }
    bool getSize(int& w, int& h) override {
        w = width;
        h = height;
        return true;
    }
    bool wantsBand(int top, int bottom) override { return top < wantedBottom && bottom > wantedTop; }
    bool takeBand(DibBitmap* band, const desktop::Rect* rows) override {
        bands.push_back(*rows);
        if (static_cast<int>(bands.size()) == refuseBand) return false;
        EXPECT_EQ(band->height, rows->bottom - rows->top);
        EXPECT_EQ(band->width, width);
        const auto* bits = static_cast<const std::uint8_t*>(band->bits);
        for (int y = 0; y < band->height; ++y) {
            const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(band->height - 1 - y) * band->stride;
            for (int x = 0; x < band->width; ++x) {
                Rgb& out = image[rows->top + y][x];
                out = band->bitDepth == 32 ? Rgb{row[4 * x + 2], row[4 * x + 1], row[4 * x]}
                                           : Rgb{row[x], 0, 0};
            }
        }
        return true;
    }
    // The pixel of a point of the view plane.
    Rgb at(double u, double v) const {
        const int px = static_cast<int>((u - originX) * scaleX), py = static_cast<int>((originY - v) * scaleY);
        return image[py][px];
    }

    int width, height;
    int wantedTop = 0, wantedBottom = 0;
    int refuseBand = -1;  // 1-based number of the band to refuse
    std::vector<desktop::Rect> bands;
    std::vector<std::vector<Rgb>> image;
};
