// The tool palette's pictures: every face and member picture is there, 28 x 20
// pixels, and no two of them are alike.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "desktop/resources.h"
#include "platform/program_resources.h"

using namespace desktop;

namespace {

// Lists the palette's picture numbers, then looks up and decodes each one to check its size and
// that its pixels differ from those of the pictures before it.
std::vector<int> paletteIds() {
    std::vector<int> ids = {6000, 6030, 6210, 6230, 6250, 6350, 6370, 6390, 7130};
    const std::vector<std::pair<int, int>> groups = {{6010, 3}, {6050, 6}, {6070, 3}, {6090, 3}, {6110, 3},
                                                     {6130, 3}, {6150, 3}, {6170, 2}, {6190, 2}, {6270, 5},
                                                     {6290, 3}, {6310, 5}, {6330, 4}, {6410, 4}};
    // The bound is inclusive because the face itself comes first: {6010, 3} gives 6010 to 6013.
    for (const auto& [face, members] : groups)
        for (int i = 0; i <= members; ++i) ids.push_back(face + i);
    for (int id : {6430, 6431, 6432, 6433, 6435, 6436, 6437}) ids.push_back(id);
    return ids;
}

TEST(ToolPictures, EveryPictureIsThereAtTwentyEightByTwentyAndDistinct) {
    ensureProgramResources();
    // Keyed by the pixels, so a second picture with the same content finds the number of the
    // first.
    std::map<std::vector<std::uint32_t>, int> seen;
    for (int id : paletteIds()) {
        const Resource* res = findResource(kResBitmap, id);
        ASSERT_NE(res, nullptr) << id;
        DecodedImage img;
        ASSERT_TRUE(decodeImage(res->bytes(), img)) << id;
        EXPECT_EQ(img.width, 28) << id;
        EXPECT_EQ(img.height, 20) << id;
        // When the key exists, emplace keeps the old entry and returns it, which lets the message
        // name both pictures.
        const auto [it, fresh] = seen.emplace(img.pixels, id);
        EXPECT_TRUE(fresh) << id << " looks like " << it->second;
    }
    EXPECT_EQ(findResource(kResBitmap, 6434), nullptr);  // the palette skips it
}

}  // namespace
