// Text on a device context: what the wrapper itself decides (the font request
// it hands on, the metrics it keeps, its answers where the device cannot
// measure). The text rendering itself is the desktop layer's and tested there.
#include "platform/device_text.h"

#include <gtest/gtest.h>

#include "desktop/gdi.h"
#include "desktop/text.h"

namespace {

// A memory device context with a font of its own selected.
class DeviceTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        dc_ = desktop::CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
        DeviceFontRequest request;
        request.height = 30;
        request.face = "Arial";
        font_ = createDeviceFont(request);
        ASSERT_NE(font_, nullptr);
        previous_ = selectDeviceFont(dc_, font_);
        ASSERT_NE(previous_, nullptr);
    }
    void TearDown() override {
        selectDeviceFont(dc_, previous_);
        deleteDeviceFont(font_);
        desktop::DeleteDC(dc_);
    }

    desktop::HDC dc_ = nullptr;
    desktop::HFONT font_ = nullptr;
    desktop::HFONT previous_ = nullptr;
};

TEST_F(DeviceTextTest, FontRequestReachesTheDeviceFieldForField) {
    DeviceFontRequest request;
    request.height = 37;
    request.width = 15;
    request.escapement = 450;
    request.orientation = 900;
    request.weight = 700;
    request.italic = true;
    request.underline = false;
    request.strikeOut = true;
    request.charSet = 0;
    request.outPrecision = 4;
    request.clipPrecision = 32;
    request.quality = 2;
    request.pitchAndFamily = 3;
    request.face = "Liberation Serif";
    desktop::HFONT font = createDeviceFont(request);
    ASSERT_NE(font, nullptr);
    desktop::LOGFONT lf;
    ASSERT_TRUE(desktop::GetLogFont(font, &lf));
    EXPECT_EQ(lf.lfHeight, 37);
    EXPECT_EQ(lf.lfWidth, 15);
    EXPECT_EQ(lf.lfEscapement, 450);
    EXPECT_EQ(lf.lfOrientation, 900);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    EXPECT_EQ(lf.lfCharSet, 0);
    EXPECT_EQ(lf.lfOutPrecision, 4);
    EXPECT_EQ(lf.lfClipPrecision, 32);
    EXPECT_EQ(lf.lfQuality, 2);
    EXPECT_EQ(lf.lfPitchAndFamily, 3);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Serif");
    EXPECT_TRUE(deleteDeviceFont(font));
}

TEST_F(DeviceTextTest, MetricsAndWidthsAreTheSelectedFonts) {
    desktop::TEXTMETRIC tm;
    ASSERT_TRUE(desktop::GetTextMetrics(dc_, &tm));
    DeviceFontMetrics metrics;
    ASSERT_TRUE(readDeviceFontMetrics(dc_, &metrics));
    EXPECT_EQ(metrics.height, tm.tmHeight);
    EXPECT_EQ(metrics.ascent, tm.tmAscent);
    EXPECT_EQ(metrics.descent, tm.tmDescent);
    EXPECT_EQ(metrics.externalLeading, tm.tmExternalLeading);
    EXPECT_GT(metrics.height, 0);

    // Runs of several lengths, the empty one included.
    const char* text = "Wide lines";
    for (int n : {0, 1, 4, 10}) {
        desktop::Size size;
        ASSERT_TRUE(desktop::GetTextExtentPoint32(dc_, text, n, &size));
        int width = -1;
        ASSERT_TRUE(measureDeviceText(dc_, text, n, &width)) << n;
        EXPECT_EQ(width, size.cx) << n;
    }
    // Characters are byte values, also above 127.
    for (unsigned ch : {unsigned{'i'}, unsigned{'W'}, 0xE9u}) {
        int expected = -1;
        ASSERT_TRUE(desktop::GetCharWidth32(dc_, ch, ch, &expected));
        int width = -1;
        ASSERT_TRUE(measureDeviceChar(dc_, ch, &width)) << ch;
        EXPECT_EQ(width, expected) << ch;
    }
}

// Where neither measure answers, the wrapper says so and leaves its output
// as it was: no device, a character past a byte, a negative count, nowhere
// to put the answer.
TEST_F(DeviceTextTest, NothingToMeasureAnswersFalseAndLeavesTheOutput) {
    int width = 123;
    EXPECT_FALSE(measureDeviceText(nullptr, "abc", 3, &width));
    EXPECT_FALSE(measureDeviceChar(nullptr, 'a', &width));
    EXPECT_FALSE(measureDeviceChar(dc_, 256, &width));
    EXPECT_FALSE(measureDeviceText(dc_, "abc", -1, &width));
    EXPECT_EQ(width, 123);
    DeviceFontMetrics metrics;
    metrics.height = 77;
    EXPECT_FALSE(readDeviceFontMetrics(nullptr, &metrics));
    EXPECT_EQ(metrics.height, 77);

    EXPECT_FALSE(measureDeviceText(dc_, "abc", 3, nullptr));
    EXPECT_FALSE(measureDeviceChar(dc_, 'a', nullptr));
    EXPECT_FALSE(readDeviceFontMetrics(dc_, nullptr));
}

}  // namespace
