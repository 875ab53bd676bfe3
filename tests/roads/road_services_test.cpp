// The road code asks for the crossing rounding values through its services:
// without a window the dialog counts as cancelled, with one its answer is
// taken as it comes.
#include <gtest/gtest.h>

#include "roads/road_services.h"

namespace {

int dialogRuns = 0;
bool dialogAnswer = false;

bool scriptedDialog() {
    ++dialogRuns;
    return dialogAnswer;
}

class RoadServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = roadServices;
        dialogRuns = 0;
    }
    void TearDown() override { roadServices = saved_; }
    RoadServices saved_;
};

}  // namespace

TEST_F(RoadServicesTest, WithoutAWindowTheRoundingCountsAsCancelled) {
    roadServices = RoadServices{};
    EXPECT_FALSE(askCrossingRounding());
}

TEST_F(RoadServicesTest, TheDialogsAnswerIsTheAnswer) {
    roadServices.crossingRoundingDialog = scriptedDialog;
    for (const bool answer : {true, false}) {
        dialogAnswer = answer;
        EXPECT_EQ(askCrossingRounding(), answer);
    }
    EXPECT_EQ(dialogRuns, 2);
}
