// Every picture the frame, the tool palette, the input bar and a document's
// property bar ask for is there, decodes, and shows a drawing rather than a
// row of numbered digits; the bars' pictures are all different.
#include <array>
#include <set>
#include <string>
#include <vector>

#include "app/frame_fixture.h"
#include "desktop/resource_lookup.h"
#include "desktop/resources.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "ui/controls/draw_surface.h"
#include "ui/controls/picture_controls.h"

namespace {

std::set<int> askedBitmaps;

// The tool palette's pictures.
constexpr int kFirstPalettePicture = 6000;
constexpr int kLastPalettePicture = 8000;

void recordLookup(std::string_view type, int id) {
    if (type == dt::kResBitmap) askedBitmaps.insert(id);
}

// The 3 x 5 digit glyphs of a numbered stand-in face, rows top to bottom.
constexpr std::array<std::array<const char*, 5>, 10> kDigitGlyphs = {{
    {"###", "#.#", "#.#", "#.#", "###"},
    {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"},
    {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"},
    {"###", "..#", ".#.", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
}};

// True when the image's ink (every pixel not of the face colour, the colour
// of its top-left pixel) reads as a row of 3 x 5 digit glyphs one column apart.
bool digitsOnly(const dt::DecodedImage& image) {
    const std::uint32_t face = image.pixels.empty() ? 0 : image.pixels[0];
    auto ink = [&](int x, int y) {
        return image.pixels[static_cast<std::size_t>(y) * image.width + x] != face;
    };
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (ink(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0 || bottom - top != 4 || (right - left + 2) % 4 != 0) return false;
    for (int cell = left; cell <= right; cell += 4) {
        bool matched = false;
        for (const auto& glyph : kDigitGlyphs) {
            bool same = true;
            for (int r = 0; r < 5 && same; ++r)
                for (int c = 0; c < 3 && same; ++c) same = ink(cell + c, top + r) == (glyph[r][c] == '#');
            matched = matched || same;
        }
        if (!matched) return false;
        if (cell + 3 <= right)
            for (int r = 0; r < 5; ++r)
                if (ink(cell + 3, top + r)) return false;
    }
    return true;
}

TEST(DigitFaces, TheDetectorKnowsANumberedFaceFromADrawing) {
    auto image = [](std::vector<std::string> rows) {
        dt::DecodedImage out;
        out.height = static_cast<int>(rows.size());
        out.width = static_cast<int>(rows[0].size());
        for (const std::string& row : rows)
            for (char c : row) out.pixels.push_back(c == '#' ? 0 : 0xC0C0C0);
        return out;
    };
    EXPECT_TRUE(digitsOnly(image({"......", ".###..", "...#..", ".###..", ".#....", ".###..", "......"})));
    EXPECT_TRUE(digitsOnly(image(
        {"..........", ".###.#.#..", ".#.#.#.#..", ".#.#.###..", ".#.#...#..", ".###...#..", ".........."})));
    EXPECT_FALSE(digitsOnly(image({"......", ".###..", ".#.#..", ".###..", "......"})));  // 3 rows
    EXPECT_FALSE(digitsOnly(image({"......", ".####.", ".#..#.", ".#..#.", ".#..#.", ".####.", "......"})));
    EXPECT_FALSE(digitsOnly(image({"....", "....", "...."})));
}

class BarPicturesTest : public FrameTest {
protected:
    void SetUp() override {
        askedBitmaps.clear();
        dt::setResourceLookupObserver(recordLookup);
        FrameTest::SetUp();
    }
    void TearDown() override {
        dt::setResourceLookupObserver(nullptr);
        FrameTest::TearDown();
    }
};

TEST_F(BarPicturesTest, EveryPictureAskedForIsADrawingAndTheBarsPicturesDiffer) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    dt::setResourceLookupObserver(nullptr);
    const int barPictures[] = {10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008,
                               10010, 10011, 10109, 20000, 20001, 20002, 20003, 11001,
                               11002, 12000, 12001, 12002, 12003, 12009, 12020, 12021};
    for (int id : barPictures) EXPECT_TRUE(askedBitmaps.count(id)) << id << " was not asked for";
    for (int id : askedBitmaps) {
        const dt::Resource* res = dt::findResource(dt::kResBitmap, id);
        // The tool palette finds the end of a group by asking for the
        // picture after its last member, which is not there.
        const bool groupEnd = id >= kFirstPalettePicture && id < kLastPalettePicture &&
                              askedBitmaps.count(id - 1) && dt::findResource(dt::kResBitmap, id - 1);
        if (!res && groupEnd) continue;
        ASSERT_NE(res, nullptr) << "no picture " << id;
        dt::DecodedImage image;
        ASSERT_TRUE(dt::decodeImage(res->bytes(), image)) << "picture " << id << " does not decode";
        EXPECT_FALSE(digitsOnly(image)) << "picture " << id << " shows only digits";
    }
    std::vector<std::vector<std::uint32_t>> faces;
    for (int id : barPictures) {
        dt::DecodedImage image;
        ASSERT_TRUE(dt::decodeImage(dt::findResource(dt::kResBitmap, id)->bytes(), image)) << id;
        faces.push_back(image.pixels);
    }
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t j = i + 1; j < faces.size(); ++j)
            EXPECT_NE(faces[i], faces[j]) << barPictures[i] << " and " << barPictures[j] << " are alike";
}

// A picture that is missing or does not decode gives no bitmap and no crash;
// its id is reported once however often it is asked for.
TEST_F(BarPicturesTest, AMissingOrUndecodablePictureIsReportedOnce) {
    dt::addResource(dt::kResBitmap, 19990, "not a picture");
    ::testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(loadBitmapResource(19990), nullptr);
        EXPECT_EQ(loadBitmapResource(19991), nullptr);
        BitmapWControl control(frameWindow, 19991);
        control.draw(0, 0, 20, 16, false, dt::SRCCOPY);
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    for (const std::string id : {"picture 19990 ", "picture 19991 "}) {
        const std::size_t first = errors.find(id);
        EXPECT_NE(first, std::string::npos) << id;
        EXPECT_EQ(errors.find(id, first + 1), std::string::npos) << id << " reported twice";
    }
    dt::clearResources();
    registerProgramResources();
}

}  // namespace
