#pragma once
// The status bar's coordinate input window (the input bar): for now the part
// that long operations use, the progress indicator and the cancel poll.
#include "desktop/types.h"

class InputWControl {
public:
    InputWControl() = default;
    virtual ~InputWControl() = default;
    InputWControl(const InputWControl&) = delete;
    InputWControl& operator=(const InputWControl&) = delete;

    // Repaints the progress indicator (mode 0: its bar only).
    virtual void redrawProgress(int mode);

    // The cancel poll of long operations: looks at the key presses that are
    // waiting in the queue and answers 0 when Esc or Ctrl+Break (virtual key
    // 3) was pressed, 28, 29, 30, 31 for the left, right, up and down arrow;
    // these keys are taken out of the queue. Every other key stays queued for
    // the program, in its order. A Shift release over the plan view clears the
    // document's Shift-held flag. When no cancel or arrow key is found, the
    // indicator takes the range and the position (repainting when the
    // position changed) and the answer is 1.
    int checkCancel(int range, int position);

    // While set, key presses do not cancel (they stay queued).
    bool suppressKeyPolling = false;

    int progressRange() const { return progressRange_; }
    int progressPosition() const { return progressPosition_; }

private:
    int progressRange_ = 0;
    int progressPosition_ = 0;
};

// The program-wide input bar, made with the input window; null before that.
extern InputWControl* inputControl;
