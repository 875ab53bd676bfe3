// Imports that meet the limit of a table: a point list longer than the point
// table and a DXF array of a billion copies stop at the limit at once, each
// with one plain message that gives the true counts (no internal error box),
// and an import stops when the user presses Esc. Each hostile open runs in
// a child that is killed when it overruns a generous bound, so a hang fails
// instead of holding up the suite.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "database/item_insertion.h"
#include "desktop/message_box.h"
#include "desktop/window.h"
#include "import_fixture.h"
#include "io/open_by_type.h"
#include "support/bounded_child.h"

namespace {

using io_test::ImportTest;

constexpr int kBoundSeconds = 60;

// The report of a child: the open's result, the items of one table the
// document holds and the message boxes shown, one a line.
struct OpenReport {
    int result = 0;
    long long items = 0;
    std::vector<std::string> messages;
};

std::string encodeReport(int result, long long items, const std::vector<std::string>& messages) {
    std::ostringstream out;
    out << result << '\n' << items << '\n';
    for (const std::string& m : messages) {
        std::string flat = m;
        for (char& c : flat)
            if (c == '\n' || c == '\r') c = ' ';
        out << flat << '\n';
    }
    return out.str();
}

OpenReport decodeReport(const std::string& text) {
    OpenReport r;
    std::istringstream in(text);
    in >> r.result >> r.items;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) r.messages.push_back(line);
    return r;
}

// Live records of a table, the origin marker left out of the points.
long long livePointCount() {
    long long n = 0;
    for (int i = 0; i < currentDocument->points.count; ++i) {
        const PointItem* p = currentDocument->points.storage.elementAt(i);
        if (p && p->header.state >= StateNormal && !(p->props.flags & ItemFlag::OriginPoint)) ++n;
    }
    return n;
}

long long liveLineCount() {
    long long n = 0;
    const LineItem* lines = handleData<LineItem>(currentDocument->lines.storage);
    for (int i = 0; lines && i < currentDocument->lines.count; ++i)
        if (lines[i].header.state >= StateNormal) ++n;
    return n;
}

bool isInternalReport(const std::string& message) { return message.find("type:") != std::string::npos; }

class ImportLimitsTest : public ImportTest {
protected:
    // A point list of `points` distinct points, none at height 0.
    std::string writePointList(long long points) {
        const std::string path = folder_ + "/survey.XYZ";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (!f) return path;
        for (long long i = 0; i < points; ++i) std::fprintf(f, "%lld;%lld;%lld;1\n", i, i % 1000, i / 1000);
        std::fclose(f);
        return path;
    }
};

struct ListCase {
    long long points;
    long long kept;  // the table holds kMaxTableRecords records, the origin marker among them
};

// Past the point table (1,000,010 points) and at its edge (1,000,000): what
// fits is kept, and the one message says how many points that is.
TEST_F(ImportLimitsTest, PointListPastTheTableStopsAtTheLimitWithOneMessage) {
    const long long fits = kMaxTableRecords - 1;
#ifdef LUMBRIX_SANITIZED_BUILD
    // A million points take long under the sanitizers: the list past the
    // table alone; the release build runs every case.
    const std::vector<ListCase> cases{{1000010, fits}};
#else
    const std::vector<ListCase> cases{{1000010, fits}, {1000000, fits}, {fits, fits}};
#endif
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.points);
        const std::string path = writePointList(c.points);
        const test_support::BoundedRun run = test_support::runBounded(
            [&] {
                takeMessages();
                const int result = importAndRefit(path.c_str(), kFileTypePoints);
                return encodeReport(result, livePointCount(), takeMessages());
            },
            kBoundSeconds);
        ASSERT_TRUE(run.finished) << "the open did not end within the bound";
        const OpenReport r = decodeReport(run.report);
        EXPECT_EQ(r.items, c.kept);
        EXPECT_NE(r.result, -1);
        if (c.points == c.kept) {
            EXPECT_TRUE(r.messages.empty()) << r.messages[0];
            continue;
        }
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_FALSE(isInternalReport(r.messages[0])) << r.messages[0];
        EXPECT_NE(r.messages[0].find(std::to_string(c.kept) + " points were read"), std::string::npos)
            << r.messages[0];
        // No line was skipped, and the message does not say "0 lines".
        EXPECT_EQ(r.messages[0].find("lines longer"), std::string::npos) << r.messages[0];
    }
}

// A block of one line inserted as a 32767 x 32767 array: the lines table
// fills, the import stops there at once and says how many items it read.
TEST_F(ImportLimitsTest, HugeDxfArrayStopsAtTheTableWithOneMessage) {
#ifdef LUMBRIX_SANITIZED_BUILD
    // Under the sanitizers a million placed lines take longer than any
    // bound that still tells a hang; the release build runs this case.
    GTEST_SKIP() << "too slow under the sanitizers";
#endif
    const std::string bytes =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n"
        "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n30\n0\n70\n32767\n71\n32767\n44\n2\n45\n2\n"
        "0\nENDSEC\n0\nEOF\n";
    const std::string path = writeFile("array.DXF", bytes);
    const test_support::BoundedRun run = test_support::runBounded(
        [&] {
            takeMessages();
            dt::pushMessageBoxAnswer(dt::IDNO);
            const int result = importAndRefit(path.c_str(), kFileTypeDxfPlan);
            dt::clearMessageBoxAnswers();
            return encodeReport(result, liveLineCount(), takeMessages());
        },
        kBoundSeconds);
    ASSERT_TRUE(run.finished) << "the open did not end within the bound";
    const OpenReport r = decodeReport(run.report);
    EXPECT_NE(r.result, -1);
    EXPECT_EQ(r.items, kMaxTableRecords);
    int stops = 0;
    for (const std::string& m : r.messages) {
        EXPECT_FALSE(isInternalReport(m)) << m;
        if (m.find("the import stopped there") == std::string::npos) continue;
        ++stops;
        EXPECT_NE(m.find(std::to_string(kMaxTableRecords) + " items were read"), std::string::npos) << m;
    }
    EXPECT_EQ(stops, 1);
}

// Esc pressed while a file is read stops the open: nothing is kept, no
// message follows and the caller closes the new window.
TEST_F(ImportLimitsTest, EscStopsAnImport) {
    const std::string list = writePointList(20);
    const std::string drawing =
        writeFile("plan.DXF",
                  "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n1\n20\n2\n30\n3\n0\nENDSEC\n0\nEOF\n");
    struct Case {
        const std::string& path;
        int type;
    };
    for (const Case& c : {Case{list, kFileTypePoints}, Case{drawing, kFileTypeDxfPlan}}) {
        SCOPED_TRACE(c.path);
        doc_ = newDocument();
        takeMessages();
        dt::pushMessageBoxAnswer(dt::IDNO);
        ASSERT_TRUE(dt::PostMessage(nullptr, dt::WM_KEYDOWN, dt::VK_ESCAPE, 0));
        EXPECT_EQ(importAndRefit(c.path.c_str(), c.type), -1);
        dt::clearMessageBoxAnswers();
        EXPECT_EQ(livePointCount(), 0);
        for (const std::string& m : takeMessages()) EXPECT_EQ(m.find("read"), std::string::npos) << m;
    }
    // Without Esc the same files open.
    for (const Case& c : {Case{list, kFileTypePoints}, Case{drawing, kFileTypeDxfPlan}}) {
        doc_ = newDocument();
        dt::pushMessageBoxAnswer(dt::IDYES);
        EXPECT_NE(importAndRefit(c.path.c_str(), c.type), -1);
        dt::clearMessageBoxAnswers();
        EXPECT_GT(livePointCount() + static_cast<long long>(currentDocument->documentPointList.size()), 0);
    }
}

}  // namespace
