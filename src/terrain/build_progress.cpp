/*
 * Turns progress fractions into indicator positions for the installed poll or checkCancel.
 */
#include "terrain/build_progress.h"

#include <algorithm>

#include "platform/alerts.h"
#include "database/engine_services.h"

namespace {
ProgressPoll installedPoll = nullptr;
// A count, so cancelling stays suppressed until the last nested CancelSuppression ends.
int suppressionDepth = 0;
}  // namespace

ProgressPoll setProgressPoll(ProgressPoll poll) {
    ProgressPoll previous = installedPoll;
    installedPoll = poll;
    return previous;
}

bool reportProgress(double value) {
    // Truncated to a whole step: 0.2504 gives 250, and 1.7 is clamped to 1000.
    const int position = static_cast<int>(std::clamp(value, 0.0, 1.0) * 1000.0);
    const int answer = installedPoll ? installedPoll(1000, position) : checkCancel(1000, position);
    return answer != 0 || suppressionDepth > 0;
}

CancelSuppression::CancelSuppression() {
    ++suppressionDepth;
    inputBarSuspendProgress();
}

CancelSuppression::~CancelSuppression() {
    --suppressionDepth;
    inputBarResumeProgress();
}
