// The program's cursors as SDL cursor images: the surface made from a cursor
// resource holds the resource's picture, pixel for pixel, as an independent
// decoder reads it, transparent where the cursor does not draw.
#include "desktop/sdl_cursor.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/resources.h"
#include "support/pil_images.h"

namespace {

using namespace desktop;

std::string cursorFile(int id) {
    return std::string(LUMBRIX_SOURCE_DIR) + "/resources/cursors/" + std::to_string(id) + ".xpm";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SdlCursorTest : public ::testing::Test {
protected:
    void SetUp() override { clearResources(); }
    void TearDown() override { clearResources(); }
};

// Cursors the tools set: the pick box, the arrow of the palette and views,
// and one with its hot spot at a corner.
TEST_F(SdlCursorTest, TheSurfaceHoldsTheResourcePicture) {
    struct Case {
        int id;
        int hotX, hotY;
    };
    for (const Case c : {Case{307, 15, 15}, Case{400, 0, 0}, Case{300, 0, 31}}) {
        SCOPED_TRACE(c.id);
        addResource(kResCursor, c.id, fileText(cursorFile(c.id)));
        HCURSOR cursor = LoadCursor(c.id);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->hotX, c.hotX);
        EXPECT_EQ(cursor->hotY, c.hotY);

        int w = 0, h = 0;
        const std::vector<std::uint32_t> want = pil::decodeImageArgb(cursorFile(c.id), &w, &h);
        ASSERT_EQ(want.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));

        SDL_Surface* surface = makeCursorSurface(*cursor);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, w);
        ASSERT_EQ(surface->h, h);
        ASSERT_EQ(surface->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
        int opaque = 0, clear = 0, wrong = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t got = row[x];
                const std::uint32_t expected = want[static_cast<std::size_t>(y) * w + x];
                // Where the picture is transparent, only the alpha matters.
                const bool same = (expected >> 24) == 0 ? (got >> 24) == 0 : got == expected;
                if (!same) ++wrong;
                ((got >> 24) == 0xFF ? opaque : clear) += 1;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(opaque, 0);
        EXPECT_GT(clear, 0);
        SDL_FreeSurface(surface);
    }
}

TEST_F(SdlCursorTest, SystemCursorsHaveNoPictureOfTheirOwn) {
    HCURSOR arrow = LoadSystemCursor(IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(makeCursorSurface(*arrow), nullptr);
}

}  // namespace
