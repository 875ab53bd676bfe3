#pragma once
// How many modal loops run now, one inside another: dialog boxes (message
// boxes and the common dialogs among them), menu tracking, moving or sizing a
// window, and any loop of the program's own that counts itself with a
// ModalLoop for as long as it runs. A script of a test that drives a dialog
// waits for its loop with it.

namespace desktop {

int modalLoopDepth();

class ModalLoop {
public:
    ModalLoop();
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;
};

}  // namespace desktop
