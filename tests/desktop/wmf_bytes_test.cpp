// The standard metafile byte form: a recording written as bytes, read back
// and played gives the pixels of the same calls drawn directly; the reader
// refuses bytes whose records, counts or object indexes do not hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "desktop/gdi.h"
#include "desktop/wmf_bytes.h"
#include "desktop/text.h"

using namespace desktop;

namespace {

// Builds metafiles in two ways and checks how the reader takes them. One drawing routine runs on a
// bitmap canvas and on a recorder, so that played bytes can be compared with direct drawing pixel
// by pixel. A small assembler makes files from 16-bit words, which gives each refusal test exact
// control of one fault. Offsets in the tests are in bytes while the format counts sizes in 16-bit
// words, hence the factors of two throughout.
constexpr int kW = 160;
constexpr int kH = 120;

// A memory DC on a white 32-bit bitmap.
class Canvas {
public:
    Canvas() {
        dc_ = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        // Made from the screen DC because in GDI a fresh memory DC holds a monochrome bitmap, and
        // a bitmap compatible with that would lose the colours being compared.
        bitmap_ = CreateCompatibleBitmap(screen, kW, kH);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH white = CreateSolidBrush(rgb(255, 255, 255));
        Rect all{0, 0, kW, kH};
        FillRect(dc_, &all, white);
        DeleteObject(white);
    }
    ~Canvas() {
        // The first bitmap goes back in before ours is deleted, since GDI does not delete a bitmap
        // that is still selected into a DC.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Row by row from the top, so entry i is the pixel x = i % 160, y = i / 160; a mismatch at
    // 1765 lies at (5, 11).
    std::vector<Color> pixels() const {
        std::vector<Color> v;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) v.push_back(GetPixel(dc_, x, y));
        return v;
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HBITMAP old_ = nullptr;
};

// Draws with a new object selected, then deletes it.
template <class H>
void with(HDC dc, H object, const std::function<void()>& draw) {
    // H is deduced from the created handle, so the old object comes back as the same kind (pen,
    // brush or font) and can be reselected before the delete.
    H old = SelectObject(dc, object);
    draw();
    SelectObject(dc, old);
    DeleteObject(object);
}

// One call of every kind the recording keeps, with the states that change
// their pixels: dashes carried from line to line, wide pens, hatch, solid and
// monochrome pattern brushes, mix and background modes, fonts, and a clip
// region of two rectangles.
void drawScene(HDC dc) {
    // The three lines share one current position: each LineTo starts where the last ended, so a
    // lost move or line shifts the ones after it.
    with(dc, CreatePen(PS_DASH, 0, rgb(200, 0, 0)), [&] {
        MoveToEx(dc, 5, 5, nullptr);
        LineTo(dc, 60, 9);
        LineTo(dc, 70, 40);
        LineTo(dc, 10, 30);
    });
    with(dc, CreatePen(PS_SOLID, 3, rgb(0, 0, 180)), [&] {
        const Point zig[] = {{80, 5}, {90, 25}, {100, 5}, {110, 25}, {120, 5}};
        Polyline(dc, zig, 5);
    });
    with(dc, CreateHatchBrush(HS_DIAGCROSS, rgb(0, 128, 0)), [&] {
        // Leaves the gaps between the hatch lines unpainted; OPAQUE is set again afterwards
        // because the mode belongs to the DC and would outlast the brush.
        SetBkMode(dc, TRANSPARENT);
        const Point tri[] = {{10, 50}, {60, 45}, {35, 90}};
        Polygon(dc, tri, 3);
        SetBkMode(dc, OPAQUE);
    });
    with(dc, CreateSolidBrush(rgb(250, 200, 0)), [&] {
        Rectangle(dc, 70, 45, 100, 70);
        Ellipse(dc, 105, 40, 150, 70);
        Pie(dc, 120, 75, 155, 110, 155, 90, 120, 90);
    });
    // Runs counterclockwise from the right end (110, 95) to the left end (70, 95) of its box, so
    // it is the upper half. It uses whatever pen the DC has by default.
    Arc(dc, 70, 75, 110, 115, 110, 95, 70, 95);
    SetPixel(dc, 3, 115, rgb(1, 2, 3));
    const Rect frame{20, 95, 50, 115};
    HBRUSH magenta = CreateSolidBrush(rgb(255, 0, 255));
    FrameRect(dc, &frame, magenta);
    const Rect fill{24, 99, 46, 111};
    FillRect(dc, &fill, magenta);
    DeleteObject(magenta);
    const Rect invert{30, 100, 60, 105};
    // Depends on what is already there: over the magenta fill it gives green, over white it gives
    // black, so it must follow the fill.
    InvertRect(dc, &invert);

    // A monochrome pattern, painted in the text and background colours.
    const std::uint16_t rows[8] = {0xAA, 0x55, 0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x00};
    // Rows of a GDI bitmap are padded to 16 bits, so each 8-pixel row takes one element with its
    // pixels in the low byte.
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
    SetTextColor(dc, rgb(0, 90, 200));
    with(dc, CreatePatternBrush(mono), [&] { PatBlt(dc, 125, 30, 30, 8, PATCOPY); });
    DeleteObject(mono);

    LOGFONT lf;
    // A negative height asks for the character height, 14 here, instead of the cell height.
    lf.lfHeight = -14;
    std::strcpy(lf.lfFaceName, "Arial");
    with(dc, CreateFontIndirect(&lf), [&] {
        SetTextColor(dc, rgb(90, 0, 90));
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, 60, 80, "Lot 7", 5);
        Rect box{2, 60, 66, 78};
        DrawText(dc, "12.5 m", -1, &box, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
    });

    // The union is not a rectangle, so a clip reduced to its bounding box would show. The line
    // below leaves the first rectangle at x = 40, y = 28 and enters the second only near x = 43,
    // where y reaches 30.
    HRGN a = CreateRectRgn(0, 0, 40, 40);
    HRGN b = CreateRectRgn(30, 30, 90, 60);
    CombineRgn(a, a, b, RGN_OR);
    SelectClipRgn(dc, a);
    DeleteObject(a);
    DeleteObject(b);
    with(dc, CreatePen(PS_SOLID, 2, rgb(0, 0, 0)), [&] {
        // With a black pen this mode inverts the destination, so the result depends on every pixel
        // drawn earlier along the line. The copy mode and the empty clip are restored at the end.
        SetROP2(dc, R2_NOTXORPEN);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 100, 70);
        SetROP2(dc, R2_COPYPEN);
    });
    SelectClipRgn(dc, nullptr);
}

// The recorder must be closed to yield a metafile handle; the bytes are held in a vector of their
// own, so the handle can go before they are used.
std::vector<unsigned char> sceneBytes() {
    HDC recorder = CreateMetaFile(nullptr);
    drawScene(recorder);
    HMETAFILE mf = CloseMetaFile(recorder);
    std::vector<unsigned char> bytes = GetMetaFileBitsEx(mf);
    DeleteMetaFile(mf);
    return bytes;
}

// Little-endian; the caller makes sure four bytes exist at the offset. The top byte is widened to
// unsigned before its shift so that it cannot land in the sign bit of an int.
std::uint32_t dwordAt(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t wordAt(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// A null handle means refusal; an accepted metafile is deleted at once, as only the verdict
// matters.
bool reads(const std::vector<unsigned char>& bytes) {
    HMETAFILE mf = SetMetaFileBitsEx(bytes.size(), bytes.data());
    if (!mf) return false;
    DeleteMetaFile(mf);
    return true;
}

// A metafile of the header and the given records (words after the header),
// ended by the end record, its sizes filled in.
std::vector<unsigned char> metafileOf(const std::vector<std::vector<std::uint16_t>>& records, int objects) {
    std::vector<std::uint16_t> words = {1, 9, 0x0300, 0, 0, static_cast<std::uint16_t>(objects), 0, 0, 0};
    for (std::vector<std::uint16_t> r : records) {
        // A record's size counts its own two size words too: {0x0213, 9, 9} becomes 5 words. Each
        // inner vector therefore starts with the function number.
        const auto size = static_cast<std::uint32_t>(r.size() + 2);
        words.push_back(static_cast<std::uint16_t>(size));
        words.push_back(static_cast<std::uint16_t>(size >> 16));
        words.insert(words.end(), r.begin(), r.end());
    }
    words.insert(words.end(), {3, 0, 0});
    // Total in words with header and end record. Only the low word is set, enough for these small
    // files, and the longest-record field stays 0, which the reader must accept for the
    // well-formed cases to pass.
    words[3] = static_cast<std::uint16_t>(words.size());
    std::vector<unsigned char> bytes;
    for (std::uint16_t w : words)
        bytes.insert(bytes.end(), {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8)});
    return bytes;
}

}  // namespace

TEST(WmfBytes, ReadBytesPlayBackToTheDirectDrawingsPixels) {
    Canvas direct;
    drawScene(direct.dc());
    const std::vector<unsigned char> bytes = sceneBytes();
    HMETAFILE read = SetMetaFileBitsEx(bytes.size(), bytes.data());
    ASSERT_NE(read, nullptr);
    Canvas played;
    ASSERT_TRUE(PlayMetaFile(played.dc(), read));
    DeleteMetaFile(read);
    EXPECT_EQ(played.pixels(), direct.pixels());
}

TEST(WmfBytes, HeaderAndRecordSizesAddUpToTheBytes) {
    const std::vector<unsigned char> bytes = sceneBytes();
    // 18 bytes of header plus the 6 bytes of an end record are the least a metafile can hold, so
    // the fixed offsets below are in range.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(wordAt(bytes, 0), 1);
    EXPECT_EQ(wordAt(bytes, 2), 9);
    EXPECT_EQ(wordAt(bytes, 4), 0x0300);
    EXPECT_EQ(2 * dwordAt(bytes, 6), bytes.size());
    std::size_t at = 18;
    std::uint32_t longest = 0;
    std::uint16_t function = 0xFFFF;
    while (at + 6 <= bytes.size()) {
        const std::uint32_t words = dwordAt(bytes, at);
        // Three words are the size and function alone. Stopping here on less also keeps a size of
        // zero from looping forever.
        ASSERT_GE(words, 3u);
        longest = std::max(longest, words);
        function = wordAt(bytes, at + 4);
        at += 2 * words;
    }
    EXPECT_EQ(at, bytes.size()) << "records end where the header says";
    EXPECT_EQ(function, 0) << "the last record is the end record";
    EXPECT_EQ(dwordAt(bytes, 12), longest);
    EXPECT_GT(wordAt(bytes, 10), 0) << "objects were created";
}

TEST(WmfBytes, LongPolylinesArePiecedAndCoordinatesClamped) {
    std::vector<Point> zig;
    // 40000 points exceed the 32767 that a signed 16-bit count can hold, which forces a second
    // record. The zigzag stays inside the canvas, so a dropped piece can change pixels.
    for (int i = 0; i < 40000; ++i) zig.push_back({i % 150, (i / 150) % 2 ? 20 + i % 7 : 60});
    auto draw = [&](HDC dc) {
        Polyline(dc, zig.data(), static_cast<int>(zig.size()));
        // Both ends lie outside the signed 16-bit range. Clamping them changes the slope slightly,
        // but across the canvas the line stays within a hundredth of y = 51 either way.
        MoveToEx(dc, -100000, 50, nullptr);
        LineTo(dc, 100000, 52);
    };
    Canvas direct;
    draw(direct.dc());
    HDC recorder = CreateMetaFile(nullptr);
    draw(recorder);
    HMETAFILE mf = CloseMetaFile(recorder);
    const std::vector<unsigned char> bytes = GetMetaFileBitsEx(mf);
    DeleteMetaFile(mf);
    HMETAFILE read = SetMetaFileBitsEx(bytes.size(), bytes.data());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(MetaFileRecordCount(read), 4u) << "two polyline pieces, the move and the line";
    Canvas played;
    PlayMetaFile(played.dc(), read);
    DeleteMetaFile(read);
    EXPECT_EQ(played.pixels(), direct.pixels()) << "the clamped line still crosses the canvas";
}

TEST(WmfBytes, MalformedBytesAreRefused) {
    const std::uint16_t pen[] = {0x02FA, 0, 1, 0, 0, 0};  // CreatePenIndirect
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint16_t>> records;
        int objects;
    };
    // Each entry breaks one rule with the rest kept valid. The first claims 3 points, which need 6
    // words, but carries 4; the pen creation is well formed and fails only because the table has 0
    // slots.
    const std::vector<Case> cases = {
        {"polyline count beyond the record", {{0x0325, 3, 0, 0, 5, 5}}, 0},
        {"negative polyline count", {{0x0325, 0xFFFF}}, 0},
        {"text length beyond the record", {{0x0521, 9, 0x6261, 0, 0}}, 0},
        {"negative text length", {{0x0521, 0x8000, 0, 0}}, 0},
        {"line without its point", {{0x0213, 4}}, 0},
        {"pattern brush without its style", {{0x0142}}, 1},
        {"object beyond the table", {{pen[0], pen[1], pen[2], pen[3], pen[4], pen[5]}}, 0},
        {"select of a free slot", {{0x012D, 0}}, 1},
        {"select beyond the table", {{0x012D, 7}}, 1},
        {"delete of a free slot", {{0x01F0, 0}}, 1},
        {"restore without a save", {{0x0127, 0xFFFF}}, 0},
        {"font shorter than its fields", {{0x02FB, 1, 2, 3}}, 1},
    };
    for (const Case& c : cases) EXPECT_FALSE(reads(metafileOf(c.records, c.objects))) << c.name;
    EXPECT_TRUE(reads(metafileOf({{pen[0], pen[1], pen[2], pen[3], pen[4], pen[5]}, {0x012D, 0}}, 1)))
        << "the same records, well formed, are read";

    // Header 9, two records of 5 and the end record of 3 make 22 words, or 44 bytes. Bytes 18 and
    // 20 are the low and high words of the first record's size.
    const std::vector<unsigned char> good = metafileOf({{0x0214, 5, 5}, {0x0213, 9, 9}}, 0);
    ASSERT_TRUE(reads(good));
    auto changed = [&](std::size_t at, std::uint16_t value) {
        std::vector<unsigned char> b = good;
        b[at] = static_cast<unsigned char>(value);
        b[at + 1] = static_cast<unsigned char>(value >> 8);
        return b;
    };
    EXPECT_FALSE(reads(changed(0, 3))) << "type";
    EXPECT_FALSE(reads(changed(2, 10))) << "header size";
    EXPECT_FALSE(reads(changed(4, 0x0200))) << "version";
    // The field counts words, so storing the byte count 44 claims 88 bytes, twice what is there.
    EXPECT_FALSE(reads(changed(6, static_cast<std::uint16_t>(good.size())))) << "size beyond the bytes";
    EXPECT_FALSE(reads(changed(18, 2))) << "record below its own header";
    EXPECT_FALSE(reads(changed(18, 0xFFFF))) << "record beyond the end";
    EXPECT_FALSE(reads(changed(20, 0x0100))) << "record size above 2^16 words";
    std::vector<unsigned char> noEnd(good.begin(), good.end() - 6);
    // The total is corrected to 19 words, so the refusal comes from the missing end record and not
    // from a size mismatch.
    noEnd[6] = static_cast<unsigned char>(noEnd.size() / 2);
    EXPECT_FALSE(reads(noEnd)) << "no end record";
    EXPECT_FALSE(reads(std::vector<unsigned char>(good.begin(), good.begin() + 17))) << "short header";
}

TEST(WmfBytes, DamagedCopiesOfARealRecordingNeverReadPastTheirBytes) {
    const std::vector<unsigned char> bytes = sceneBytes();
    // A fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // Cut anywhere past the header, which is made to claim what is left,
        // and a few bytes of the records changed.
        std::vector<unsigned char> b(bytes.begin(), bytes.begin() + 18 + random() % (bytes.size() - 17));
        // Rounds an odd cut down to whole words, 23 to 22 for instance. The shortest cut, 18, is
        // even, so the header stays complete.
        b.resize(b.size() & ~std::size_t(1));
        const auto words = static_cast<std::uint32_t>(b.size() / 2);
        for (int i = 0; i < 4; ++i) b[6 + i] = static_cast<unsigned char>(words >> (8 * i));
        // The size check guards the modulo, which would divide by zero when nothing but the header
        // is left.
        for (int k = 0; k < 4 && b.size() > 18; ++k)
            b[18 + random() % (b.size() - 18)] = static_cast<unsigned char>(random());
        HMETAFILE mf = SetMetaFileBitsEx(b.size(), b.data());
        // Refusal is a valid outcome for damaged bytes; what the reader does accept must then play
        // to the end successfully.
        if (!mf) continue;
        Canvas c;
        EXPECT_TRUE(PlayMetaFile(c.dc(), mf));
        DeleteMetaFile(mf);
    }
}
