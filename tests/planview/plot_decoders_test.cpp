// CalComp PCI, BGL and DM-PL plot files read back by decoders written from
// the languages' byte tables: each gives the segments the HP-GL plot of the
// same drawing gives.
#include "planview/plot_fixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

using namespace plot_test;

namespace {

using Segment = std::array<long, 4>;

// Segments of drawn moves from a stream of "move to" and "draw to" points.
class Pen {
public:
    void moveTo(long x, long y) {
        x_ = x;
        y_ = y;
    }
    void drawTo(long x, long y) {
        segments.push_back(normal({x_, y_, x, y}));
        moveTo(x, y);
    }
    std::vector<Segment> segments;

private:
    // Either direction counts as the same segment.
    static Segment normal(Segment s) {
        if (std::make_pair(s[0], s[1]) > std::make_pair(s[2], s[3])) return {s[2], s[3], s[0], s[1]};
        return s;
    }
    long x_ = 0, y_ = 0;
};

std::vector<Segment> sorted(std::vector<Segment> s) {
    std::sort(s.begin(), s.end());
    return s;
}

// HP-GL: PU and PD lift and lower the pen, PA moves to absolute points.
std::vector<Segment> decodeHpgl(const std::string& text) {
    Pen pen;
    bool down = false;
    std::stringstream in(text);
    std::string command;
    while (std::getline(in, command, ';')) {
        command.erase(0, command.find_first_not_of("\n "));
        if (command == "PU") down = false;
        if (command == "PD") down = true;
        if (command.rfind("PA ", 0) == 0) {
            long x = 0, y = 0;
            std::sscanf(command.c_str() + 3, "%ld,%ld", &x, &y);
            down ? pen.drawTo(x, y) : pen.moveTo(x, y);
        }
    }
    return sorted(pen.segments);
}

// BGL: "MA x y" moves, "DA x y" draws; other commands take no points here.
std::vector<Segment> decodeBgl(const std::string& text) {
    Pen pen;
    std::stringstream in(text);
    std::string word;
    while (in >> word) {
        long x = 0, y = 0;
        if (word == "MA" && (in >> x >> y)) pen.moveTo(x, y);
        if (word == "DA" && (in >> x >> y)) pen.drawTo(x, y);
    }
    return sorted(pen.segments);
}

// DM-PL: "U x,y" moves with the pen up, "D x,y" draws, each ended by a comma
// or the next command letter.
std::vector<Segment> decodeDmpl(const std::string& text) {
    Pen pen;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != 'U' && c != 'D') continue;
        char* end = nullptr;
        const long x = std::strtol(text.c_str() + i + 1, &end, 10);
        if (end == text.c_str() + i + 1 || *end != ',') continue;
        const long y = std::strtol(end + 1, &end, 10);
        c == 'U' ? pen.moveTo(x, y) : pen.drawTo(x, y);
        i = static_cast<std::size_t>(end - text.c_str()) - 1;
    }
    return sorted(pen.segments);
}

// CalComp PCI records: after the framing bytes 2 and blank, commands and
// radix-95 deltas; "-!#" lifts the pen for the next move, '"' lowers it,
// '$' and a byte select a pen.
class CalCompDecoder {
public:
    std::vector<Segment> decode(const std::string& text) {
        std::size_t at = 0;
        while ((at = text.find('\x02', at)) != std::string::npos) {
            const std::size_t end = text.find("\x03\x03\x03", at);
            record(text.substr(at + 2, end - at - 2));
            at = end;
        }
        return sorted(pen_.segments);
    }

private:
    static int classOfCode(int code, int& dxClass, int& dyClass) {
        static const int table[7][7] = {
            {19, 43, 47, 31, 46, 42, 18}, {51, 23, 59, 35, 58, 22, 50}, {55, 63, 27, 39, 26, 62, 54},
            {29, 33, 37, 0, 38, 34, 30},  {53, 61, 25, 36, 24, 60, 52}, {49, 21, 57, 32, 56, 20, 48},
            {17, 41, 45, 28, 44, 40, 16},
        };
        for (dyClass = 0; dyClass < 7; ++dyClass)
            for (dxClass = 0; dxClass < 7; ++dxClass)
                if (table[dyClass][dxClass] == code) return 1;
        return 0;
    }
    static long digits(const std::string& d, std::size_t& i, int cls) {
        const int n = std::abs(cls - 3);
        long m = 0;
        for (int k = 0; k < n; ++k) m = m * 95 + (static_cast<unsigned char>(d[i++]) - 32);
        return cls < 3 ? -m : m;
    }
    // One delta at i; false when the byte there is not a delta code.
    bool delta(const std::string& d, std::size_t& i, long& dx, long& dy) {
        if (d.compare(i, 3, "8  ") == 0) {
            i += 3;
            dx = dy = 0;
            return true;
        }
        int cx = 0, cy = 0;
        if (!classOfCode(static_cast<unsigned char>(d[i]) - 32, cx, cy)) return false;
        ++i;
        dx = digits(d, i, cx);
        dy = digits(d, i, cy);
        return true;
    }
    void record(const std::string& d) {
        std::size_t i = 0;
        if (d[0] == '$' || d[0] == '!' || d[0] == '+') return;  // pen, end, text
        bool down = true;
        if (d.compare(0, 3, "-!#") == 0) {
            down = false;
            i = 3;
        }
        // The deltas up to the next command are one move (a long move
        // comes in several).
        long dx = 0, dy = 0, mx = 0, my = 0;
        const auto flush = [&] {
            x_ += mx;
            y_ += my;
            down ? pen_.drawTo(x_, y_) : pen_.moveTo(x_, y_);
            mx = my = 0;
        };
        while (i < d.size()) {
            if (d[i] == '"') {
                flush();
                down = true;
                ++i;
                continue;
            }
            if (!delta(d, i, dx, dy)) return;
            mx += dx;
            my += dy;
        }
        flush();
    }
    Pen pen_;
    long x_ = 0, y_ = 0;
};

class PlotDecoderTest : public PlotDocumentTest {};

TEST_F(PlotDecoderTest, EveryLanguageGivesTheSegmentsOfHpgl) {
    addLine(0, 0, 100, 0, 1);
    addLine(100, 0, 100, 50, 2);
    addLine(20, 10, 80, 40, 3);
    addLine(80, 40, 20, 10, 1);
    addLine(-30, 1000, 2000, -7, 4);  // a move longer than one delta
    const auto plotIn = [&](PlotLanguage language) {
        settings([&](PlotSettings& s) { s.plotLanguage = static_cast<int>(language); });
        return plotToFile(1000, 3, 4);
    };
    const std::vector<Segment> expected = decodeHpgl(plotIn(PlotLanguage::Hpgl));
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(decodeBgl(plotIn(PlotLanguage::Bgl)), expected);
    EXPECT_EQ(decodeDmpl(plotIn(PlotLanguage::Dmpl)), expected);
    EXPECT_EQ(CalCompDecoder().decode(plotIn(PlotLanguage::CalComp)), expected);
}

}  // namespace
