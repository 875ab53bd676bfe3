#pragma once
// Progress and cancel of the long terrain computations. A computation runs
// over a share [from, to] of the status bar's 1000-step indicator and
// reports fractions of it; each report polls the keyboard, and a cancel
// answer ends the computation at once. The poll is the input bar's cancel
// poll unless a test sets another one.

// The poll: answers 0 for a cancel, anything else to go on.
using ProgressPoll = int (*)(int range, int position);
// Sets the poll (null restores the input bar's); returns the previous one.
ProgressPoll setProgressPoll(ProgressPoll poll);

// Reports the fraction (clamped to 0..1) to the indicator; false when the
// user cancelled and cancelling is allowed.
bool reportProgress(double value);

// While one exists, the cancel key does not stop a terrain computation: the
// input bar's nesting is raised, so the cancel poll takes the key out without
// effect, and reports always go on. For runs that
// must complete (the rebuild of a network while a document opens).
class CancelSuppression {
public:
    CancelSuppression();
    ~CancelSuppression();
    CancelSuppression(const CancelSuppression&) = delete;
    CancelSuppression& operator=(const CancelSuppression&) = delete;
};

// Reports progress at most about ten times over a loop of n steps: each
// time the step counter passes the threshold (0 at first, then raised by
// n x share), the bar is reported at from + k x unit, k being the number of
// reports made before.
class ThresholdProgress {
public:
    ThresholdProgress(double from, double unit, double total, double share)
        : from_(from), unit_(unit), raise_(total * share) {}
    // Counts one step; false when a report saw a cancel.
    bool step() {
        if (++counter_ <= threshold_) return true;
        threshold_ += raise_;
        return reportProgress(from_ + unit_ * reports_++);
    }

private:
    double from_;
    double unit_;
    double raise_;
    double threshold_ = 0.0;
    double counter_ = 0.0;
    int reports_ = 0;
};
