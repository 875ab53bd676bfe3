// The prompt lines of the input bar, the prompt stack, the progress bar and
// the nesting of long jobs in the cancel poll.
#include <cstring>
#include <string>

#include "desktop/messages.h"
#include "input_bar_fixture.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "support/pil_images.h"
#include "ui/controls/simple_controls.h"

namespace {

using PromptStackTest = InputBarTest;

constexpr int kClickStart = 2004;  // "Click startpoint"
constexpr int kSelectionPrompt = 1004;
constexpr int kShiftClickPrompt = 1007;
constexpr int kSavingModel = 6016;
constexpr int kPrintingPage = 6035;

TEST_F(PromptStackTest, ALineZeroPromptEmptiesLineOne) {
    PromptOut(kSelectionPrompt, 0, 0);
    PromptOut(kShiftClickPrompt, 1, 0);
    EXPECT_EQ(prompt(0), "Click or use selection rectangle");
    EXPECT_EQ(prompt(1), "Shift-click to add to or remove from selection");
    EXPECT_EQ(bar_->line1Id(), kShiftClickPrompt);

    PromptOut(kClickStart, 0, 0);
    EXPECT_EQ(prompt(0), "Click startpoint");
    EXPECT_EQ(prompt(1), "");
    EXPECT_EQ(bar_->line0Id(), kClickStart);
    EXPECT_EQ(bar_->line1Id(), 0);

    // No id, and an id without a text, give empty lines.
    PromptOut(0, 0, 0);
    EXPECT_EQ(prompt(0), "");
    EXPECT_EQ(bar_->line0Id(), 0);
    PromptOut(99999, 1, 0);
    EXPECT_EQ(prompt(1), "");
    // The id is kept even though no text was found for it, so an empty line does not imply an id
    // of 0.
    EXPECT_EQ(bar_->line1Id(), 99999);
}

TEST_F(PromptStackTest, APushedPairComesBackAfterAProgressText) {
    PromptOut(kSelectionPrompt, 0, 0);
    PromptOut(kShiftClickPrompt, 1, 0);
    bar_->pushPrompt();
    PromptOut(kSavingModel, 0, "site.esm");
    EXPECT_EQ(prompt(0), "Saving terrain model \"site.esm\"...");
    EXPECT_EQ(prompt(1), "");

    EXPECT_EQ(bar_->popPrompt(), 1);
    EXPECT_EQ(prompt(0), "Click or use selection rectangle");
    EXPECT_EQ(prompt(1), "Shift-click to add to or remove from selection");
    EXPECT_EQ(bar_->line0Id(), kSelectionPrompt);
    EXPECT_EQ(bar_->line1Id(), kShiftClickPrompt);
    EXPECT_EQ(bar_->promptDepth(), 0);
}

TEST_F(PromptStackTest, NestedPushesPopInReverseAndAnEmptyPopChangesNothing) {
    PromptOut(kClickStart, 0, 0);
    bar_->pushPrompt();
    PromptOut(kSavingModel, 0, "a.esm");
    bar_->pushPrompt();
    PromptOut(kPrintingPage, 0, 2, 5);
    // Only ids are stacked: a text with an argument comes back with its
    // placeholder.
    EXPECT_EQ(bar_->popPrompt(), 1);
    EXPECT_EQ(prompt(0), "Saving terrain model \"%s\"...");
    EXPECT_EQ(bar_->popPrompt(), 1);
    EXPECT_EQ(prompt(0), "Click startpoint");
    EXPECT_EQ(bar_->popPrompt(), 0);
    EXPECT_EQ(prompt(0), "Click startpoint");
    EXPECT_EQ(bar_->line0Id(), kClickStart);
}

TEST_F(PromptStackTest, PageNumbersAndTheirDefaults) {
    PromptOut(kPrintingPage, 0, 0);
    // A page argument of 0 reads as 1, and so does the omitted total.
    EXPECT_EQ(prompt(0), "Printing page 1 of 1");
    PromptOut(kPrintingPage, 1, 3, 7);
    EXPECT_EQ(prompt(1), "Printing page 3 of 7");
    // A text without conversions takes no argument.
    PromptOut(kClickStart, 0, 42);
    EXPECT_EQ(prompt(0), "Click startpoint");
}

TEST_F(PromptStackTest, ALongFileNameIsCutToThePromptBuffer) {
    const std::string longName(4000, 'n');
    PromptOut(kSavingModel, 0, longName.c_str());
    const std::string shown = prompt(0);
    // One place of the buffer goes to the terminator. The text ends in 'n' because the cut falls
    // inside the name, losing the closing quote and the dots.
    ASSERT_EQ(shown.size(), static_cast<size_t>(InputWControl::kPromptTextSize - 1));
    EXPECT_EQ(shown.rfind("Saving terrain model \"", 0), 0u);
    EXPECT_EQ(shown.back(), 'n');

    // The formatter never writes past a smaller buffer either.
    char small[16];
    std::memset(small, 'x', sizeof small);
    formatPromptText(kSavingModel, longName.c_str(), 0, 0, small, 10);
    // With a size of 10, nine characters and the terminator fill indexes 0 to 9; the 'x' at index
    // 10 shows that the limit was kept.
    EXPECT_EQ(std::string(small), "Saving te");
    EXPECT_EQ(small[10], 'x');
}

TEST_F(PromptStackTest, ProgressTakesThePlaceOfLineOne) {
    PromptOut(kSelectionPrompt, 0, 0);
    PromptOut(kShiftClickPrompt, 1, 0);
    bar_->pushPrompt();
    PromptOut(6001, 0, 0);
    bar_->beginProgress();
    EXPECT_FALSE(bar_->promptLine1Shown());
    EXPECT_TRUE(bar_->progressShown());

    // The poll takes the total first and the position second, and passes both on to the bar as its
    // upper end and value.
    EXPECT_EQ(checkCancel(1000, 250), kPollContinue);
    auto* progress = static_cast<ProgressBarWControl*>(bar_->findChild(kBarProgress));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->low, 0);
    EXPECT_EQ(progress->high, 1000);
    EXPECT_EQ(progress->value, 250);

    bar_->endProgress();
    bar_->popPrompt();
    EXPECT_TRUE(bar_->promptLine1Shown());
    EXPECT_FALSE(bar_->progressShown());
    EXPECT_EQ(prompt(1), "Shift-click to add to or remove from selection");
}

// A job polls far more often than the screen is shown: the bar takes every
// position, its first one is painted at once and a later one once the
// paint interval has passed; Esc still ends the job at the next poll.
TEST_F(PromptStackTest, TheProgressBarAdvancesWithTheJobAndEscStopsIt) {
    PromptOut(6001, 0, 0);
    bar_->beginProgress();
    auto* progress = static_cast<ProgressBarWControl*>(bar_->findChild(kBarProgress));
    ASSERT_NE(progress, nullptr);
    // The width available to the filled part, one pixel less than the control. The expected fill
    // is position * inner / 1000 in integer arithmetic, the multiplication coming first so that
    // the fraction is not lost.
    const int inner = progress->rect.right - progress->rect.left - 1;
    EXPECT_EQ(checkCancel(1000, 100), kPollContinue);
    EXPECT_EQ(progress->drawn, 100 * inner / 1000);
    for (int position = 101; position <= 900; ++position) ASSERT_EQ(checkCancel(1000, position), kPollContinue);
    EXPECT_EQ(progress->value, 900);
    // How many repaints fall within the loop depends on the clock, so the painted length is only
    // bounded by the first and last positions, while the value must be exact.
    EXPECT_GE(progress->drawn, 100 * inner / 1000);
    EXPECT_LE(progress->drawn, 900 * inner / 1000);
    desktop::Sleep(InputWControl::kProgressPaintMs);  // the headless clock moves on without waiting
    EXPECT_EQ(checkCancel(1000, 950), kPollContinue);
    EXPECT_EQ(progress->drawn, 950 * inner / 1000);
    const std::string path = ::testing::TempDir() + "/input_bar_progress.png";
    ASSERT_TRUE(desktop::saveWindowPng(window_, path, true));
    const auto rows = pil::decodeImage(path);
    // Samples the middle row of the bar. The pixel just before the computed end must match the
    // filled left edge, and the one just after it must differ.
    const int y = (progress->rect.top + progress->rect.bottom) / 2,
              end = progress->rect.left + 950 * inner / 1000;
    ASSERT_GT(static_cast<int>(rows.size()), y);
    EXPECT_EQ(rows[y][end - 1], rows[y][progress->rect.left + 1]);  // the bar reaches the last position
    EXPECT_NE(rows[y][end + 1], rows[y][progress->rect.left + 1]);

    // Posted without a window, the key waits in the message queue until the next poll finds it.
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_EQ(checkCancel(1000, 960), kPollCancel);
    bar_->endProgress();
    EXPECT_FALSE(bar_->progressShown());
}

TEST_F(PromptStackTest, EscInsideANestedJobIsEatenAndCancelsTheOuterOneLater) {
    desktop::MSG m;
    // Drains leftover key messages first, since the later peek must find an empty queue only
    // because the poll removed the Esc.
    while (desktop::PeekMessage(&m, nullptr, desktop::WM_KEYFIRST, desktop::WM_KEYLAST, desktop::PM_REMOVE)) {
    }
    inputBarSuspendProgress();
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_EQ(checkCancel(10, 1), kPollContinue);
    // Peeks without removing: the key was consumed although the poll said to continue, so the
    // outer job needs a fresh Esc after the resume.
    EXPECT_FALSE(
        desktop::PeekMessage(&m, nullptr, desktop::WM_KEYFIRST, desktop::WM_KEYLAST, desktop::PM_NOREMOVE));
    inputBarResumeProgress();
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_EQ(checkCancel(10, 2), kPollCancel);
}

TEST_F(PromptStackTest, SelectionPromptDependsOnTheSelectionTool) {
    state().currentTool = 900;
    showSelectionPrompt();
    EXPECT_EQ(bar_->line0Id(), kSelectionPrompt);
    EXPECT_EQ(bar_->line1Id(), kShiftClickPrompt);
    state().currentTool = 90;
    state().typingField = kTypingFieldX;
    showSelectionPrompt();
    EXPECT_EQ(bar_->line0Id(), kShiftClickPrompt);
    EXPECT_EQ(bar_->line1Id(), 0);
    EXPECT_EQ(state().typingField, kNoTypingField);
}

TEST_F(PromptStackTest, ThePromptIsDrawnInTheBar) {
    PromptOut(kClickStart, 0, 0);
    bar_->paint();
    const std::string path = ::testing::TempDir() + "/input_bar_prompt.png";
    ASSERT_TRUE(desktop::saveWindowPng(window_, path, true));
    const auto rows = pil::decodeImage(path);
    // The fixed pixel rows below reach up to 81, so the image height is asserted before any
    // indexing.
    ASSERT_EQ(rows.size(), 90u);
    int dark = 0, darkBelow = 0;
    for (int y = 50; y <= 65; ++y)
        for (int x = 15; x <= 200; ++x)
            if (rows[y][x] == desktop::rgb(0, 0, 0)) ++dark;
    // Scans the band of the second line, which must hold no black pixel at all; the first band
    // only needs more than 30, so the exact glyph shapes do not matter.
    for (int y = 67; y <= 81; ++y)
        for (int x = 15; x <= 405; ++x)
            if (rows[y][x] == desktop::rgb(0, 0, 0)) ++darkBelow;
    EXPECT_GT(dark, 30) << "prompt line 0 shows no text";
    EXPECT_EQ(darkBelow, 0) << "prompt line 1 should be empty";
}

}  // namespace
