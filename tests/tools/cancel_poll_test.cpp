// The cancel poll of long operations, as the input window answers it.
#include "tools/input_wcontrol.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "desktop/messages.h"
#include "platform/alerts.h"
#include "database/engine_services.h"

namespace {

using namespace desktop;

// ---- The cancel poll ---------------------------------------------------------

class CountingInputBar : public InputWControl {
public:
    // Counts the calls and keeps the mode in place of any painting, so a test can tell whether a
    // poll asked for a repaint.
    void redrawProgress(int mode) override {
        ++redraws;
        lastMode = mode;
    }
    int redraws = 0;
    // Starts at -1 so that the mode 0 expected after a first redraw cannot be met by a bar that
    // was never redrawn.
    int lastMode = -1;
};

class CancelPollTest : public ::testing::Test {
protected:
    // The message queue outlives a single test, so it is emptied on both sides; a leftover Esc
    // would cancel the next test's first poll.
    void SetUp() override { drain(); }
    void TearDown() override { drain(); }

    static void drain() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    static void postKey(UINT vk, bool down = true) {
        // With a null window the message goes to the calling thread's own queue, so no window has
        // to exist. A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(PostMessage(nullptr, down ? WM_KEYDOWN : WM_KEYUP, vk, 0));
    }
    // The key messages left in the queue, in order, as (message, key).
    static std::vector<std::pair<UINT, WPARAM>> remainingKeys() {
        std::vector<std::pair<UINT, WPARAM>> keys;
        MSG m;
        // The filter passes over messages that are not keys. Reading removes the keys, so a second
        // call in the same test returns an empty list.
        while (PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
            keys.emplace_back(m.message, m.wParam);
        return keys;
    }
};

TEST_F(CancelPollTest, EscCancelsAndIsTakenOutOtherKeysStay) {
    CountingInputBar bar;
    postKey('A');
    postKey('A', false);
    postKey(VK_ESCAPE);
    postKey('B');
    // Both messages of 'A' lie ahead of Esc, so the poll has to look past them without consuming
    // them.
    EXPECT_EQ(bar.checkCancel(100, 5), kPollCancel);
    EXPECT_EQ(remainingKeys(),
              (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, 'B'}}));
    // A cancel leaves the indicator as it was.
    EXPECT_EQ(bar.redraws, 0);
}

TEST_F(CancelPollTest, KeyAnswersOfThePoll) {
    struct Case {
        UINT vk;
        int answer;
    };
    // Answer 0 is the cancel, 28 to 31 report the arrows, and 1 means carry on; only with 1 does
    // the key stay in the queue.
    const Case cases[] = {{VK_ESCAPE, 0}, {VK_CANCEL, 0}, {VK_LEFT, 28},  {VK_RIGHT, 29}, {VK_UP, 30},
                          {VK_DOWN, 31},  {'C', 1},       {VK_RETURN, 1}, {VK_SPACE, 1}};
    for (const Case& c : cases) {
        CountingInputBar bar;
        postKey(c.vk);
        EXPECT_EQ(bar.checkCancel(10, 1), c.answer) << c.vk;
        // This also empties the queue, so a key left by one case cannot answer the poll of the
        // next.
        const auto left = remainingKeys();
        if (c.answer == 1) {
            EXPECT_EQ(left.size(), 1u) << "key " << c.vk << " must stay queued";
        } else {
            EXPECT_TRUE(left.empty()) << "key " << c.vk << " must be taken";
        }
    }
}

TEST_F(CancelPollTest, CtrlCIsNotACancel) {
    CountingInputBar bar;
    postKey(VK_CONTROL);
    postKey('C');
    EXPECT_EQ(bar.checkCancel(10, 1), kPollContinue);
    EXPECT_EQ(remainingKeys().size(), 2u);
}

TEST_F(CancelPollTest, KeyUpOfEscDoesNotCancel) {
    CountingInputBar bar;
    postKey(VK_ESCAPE, false);
    EXPECT_EQ(bar.checkCancel(10, 1), kPollContinue);
    EXPECT_EQ(remainingKeys().size(), 1u);
}

TEST_F(CancelPollTest, EscOfANestedJobIsEatenAndALaterEscCancels) {
    CountingInputBar bar;
    bar.suspendProgress();
    postKey(VK_ESCAPE);
    postKey(VK_UP);
    postKey('B');
    EXPECT_EQ(bar.checkCancel(10, 1), kPollContinue);
    // Esc and the arrow are used up without effect; other keys stay queued.
    EXPECT_EQ(remainingKeys(), (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'B'}}));
    bar.resumeProgress();
    EXPECT_EQ(bar.nesting(), 0);
    postKey(VK_ESCAPE);
    EXPECT_EQ(bar.checkCancel(10, 2), kPollCancel);
    // Lowering below zero is refused: one raise needs one lowering.
    bar.resumeProgress();
    // Had the extra lowering taken the count to -1, this raise would give 0 instead of 1.
    bar.suspendProgress();
    EXPECT_EQ(bar.nesting(), 1);
}

TEST_F(CancelPollTest, ProgressRepaintsOnlyWhenThePositionChanges) {
    CountingInputBar bar;
    EXPECT_EQ(bar.checkCancel(1000, 10), kPollContinue);
    EXPECT_EQ(bar.progressRange(), 1000);
    EXPECT_EQ(bar.progressPosition(), 10);
    EXPECT_EQ(bar.redraws, 1);
    EXPECT_EQ(bar.lastMode, 0);
    // Same range and same position as before, so the count stays at 1.
    bar.checkCancel(1000, 10);
    EXPECT_EQ(bar.redraws, 1);
    bar.checkCancel(500, 11);
    EXPECT_EQ(bar.progressRange(), 500);
    EXPECT_EQ(bar.redraws, 2);
}

TEST_F(CancelPollTest, AComputationStopsAtTheNextRowAfterEsc) {
    // Rows are computed one by one with a poll after each; Esc arrives while
    // row 3 is computed.
    int rowsDone = 0;
    for (int row = 0; row < 10; ++row) {
        ++rowsDone;
        if (row == 3) postKey(VK_ESCAPE);
        if (checkCancel(10, row) == kPollCancel) break;
    }
    // Rows 0 to 3 are counted before their poll, so the Esc posted during row 3 ends the loop with
    // four rows done.
    EXPECT_EQ(rowsDone, 4);
    EXPECT_TRUE(remainingKeys().empty());
}

}  // namespace
