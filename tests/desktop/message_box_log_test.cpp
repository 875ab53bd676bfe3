/*
 * Overfills the headless message-box log, checks by the numbered texts which boxes remain, and
 * then checks that a cleared log can be used again.
 */
#include <gtest/gtest.h>

#include <string>

#include "desktop/message_box.h"

namespace {

using namespace desktop;

// The headless log keeps the last MessageBoxLogLimit boxes, oldest first,
// however many are shown.
TEST(MessageBoxLog, KeepsTheLastBoxesOnly) {
    clearMessageBoxAnswers();
    clearMessageBoxLog();
    // With 25 boxes over the limit, "box 0" to "box 24" drop out, so the oldest one left is "box
    // 25".
    const std::size_t shown = MessageBoxLogLimit + 25;
    for (std::size_t i = 0; i < shown; ++i) MessageBox(nullptr, "box " + std::to_string(i), "", MB_OK);
    const auto& log = messageBoxLog();
    ASSERT_EQ(log.size(), MessageBoxLogLimit);
    EXPECT_EQ(log.front().text, "box 25");
    EXPECT_EQ(log.back().text, "box " + std::to_string(shown - 1));
    EXPECT_EQ(log[MessageBoxLogLimit / 2].text, "box " + std::to_string(25 + MessageBoxLogLimit / 2));
    clearMessageBoxLog();
    EXPECT_TRUE(messageBoxLog().empty());
    MessageBox(nullptr, "after", "", MB_OK);
    ASSERT_EQ(messageBoxLog().size(), 1u);
    EXPECT_EQ(messageBoxLog()[0].text, "after");
    clearMessageBoxLog();
}

}  // namespace
