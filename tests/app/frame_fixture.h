// The frame under the headless backend for the app tests: key messages are
// injected, the main loop's steps run until the queue is empty, and the
// services the loop hands its work to record what they were asked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autosave.h"
#include "app/commands.h"
#include "app/default_settings.h"
#include "app/document_windows.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "database/document_record.h"
#include "database/operation_serials.h"
#include "desktop/accelerators.h"
#include "desktop/backend.h"
#include "desktop/beep.h"
#include "desktop/gdi.h"
#include "desktop/input.h"
#include "desktop/message_box.h"
#include "docfile/document_save.h"
#include "desktop/menu.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "platform/alerts.h"
#include "planview/active_view.h"
#include "planview/drawing_grid.h"
#include "database/view_mapping.h"
#include "platform/program_resources.h"
#include "tools/line_tools.h"

namespace dt = desktop;

namespace app_test {

struct Call {
    char what;  // k handleKey, r routeEvent, f selectFieldByKey, t trackCursor, c command,
                // q save question (its button set and text id)
    int a;
    int b;
    friend bool operator==(const Call&, const Call&) = default;
};
inline std::vector<Call> calls;

inline void recordCommand(int base, int item) {
    calls.push_back({'c', base, item});
    DispatchMenuCommand(base, item);
}
inline void recordKey(int code, int modifiers) { calls.push_back({'k', code, modifiers}); }
inline void recordRoute(int event) { calls.push_back({'r', event, 0}); }
// The field becomes the typing field, as the bar's selection by key makes it.
inline void recordField(int field) {
    calls.push_back({'f', field, 0});
    if (currentDocument) currentDocument->toolState.typingField = field;
}
inline void recordCursor(dt::Point p, int event) { calls.push_back({'t', event, p.x}); }

// The client pixels of a window, every step-th pixel of every step-th row.
inline std::vector<dt::Color> clientPixels(dt::HWND window, int step = 1) {
    dt::Rect client;
    dt::GetClientRect(window, &client);
    dt::HDC dc = dt::GetDC(window);
    std::vector<dt::Color> out;
    for (int y = 0; y < client.bottom; y += step)
        for (int x = 0; x < client.right; x += step) out.push_back(dt::GetPixel(dc, x, y));
    dt::ReleaseDC(window, dc);
    return out;
}

inline std::vector<int> answers;
inline int scriptedAnswer(int buttonSet, int id) {
    calls.push_back({'q', buttonSet, id});
    if (answers.empty()) return kAnswerCancel;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
}

inline std::vector<Call> only(char what) {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.what == what) out.push_back(c);
    return out;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, dt::Size{1024, 768}));
        ensureProgramResources();
        readSystemMetrics();
        ASSERT_TRUE(RegisterWindowClasses());
        loadedAccelerators_ = dt::LoadAccelerators(1);
        FilterAccelerators(loadedAccelerators_);
        enableDocumentMenus(false);
        // As at the program's start: new documents take the factory defaults.
        loadDefaultSettings();
        // Autosave stays off unless a test configures it (an earlier whole
        // run of the program may have left it running).
        autosaveController = AutosaveController{};
        calls.clear();
        answers.clear();
        loopServices().dispatchMenuCommand = recordCommand;
        loopServices().handleKey = recordKey;
        loopServices().routeEvent = recordRoute;
        loopServices().selectFieldByKey = recordField;
        loopServices().trackCursor = recordCursor;
        setSaveQuestionAsk(scriptedAnswer);
        appRunning = true;
        untitledCounter = 0;
    }
    void TearDown() override {
        setSaveQuestionAsk(nullptr);
        resetLoopServices();
        QuitWithoutQuestions();
        // The frame, its menu and both accelerator tables go as the
        // program's own shutdown lets them go.
        if (frameWindow) dt::DestroyWindow(frameWindow);
        if (mainMenu) dt::DestroyMenu(mainMenu);
        if (acceleratorTable) dt::DestroyAcceleratorTable(acceleratorTable);
        if (loadedAccelerators_) dt::DestroyAcceleratorTable(loadedAccelerators_);
        dt::stopDesktop();
        frameWindow = nullptr;
        mdiClientWindow = nullptr;
        mainMenu = nullptr;
        acceleratorTable = nullptr;
        loadedAccelerators_ = nullptr;
    }
    dt::HACCEL loadedAccelerators_ = nullptr;
    static void QuitWithoutQuestions() {
        while (OpenDocument* doc = activeDocument()) {
            doc->changeState = kChangeClean;
            CloseDocumentWindow();
        }
    }
    // Runs loop steps while messages wait.
    static void runSteps() {
        dt::MSG msg;
        for (int guard = 0; guard < 1000 && dt::PeekMessage(&msg, nullptr, 0, 0, dt::PM_NOREMOVE); ++guard)
            EventStep();
    }
    // The screen position of a world point in the view of the document window.
    static dt::Point screenOfWorld(dt::HWND window, double x, double y) {
        dt::Point p = worldToDevice(x, y);
        dt::ClientToScreen(window, &p);
        return p;
    }
    // The mouse moves to the world point of the view and clicks there.
    static void clickWorld(dt::HWND window, double x, double y) {
        dt::injectMouseMove(screenOfWorld(window, x, y));
        runSteps();
        dt::injectClick(screenOfWorld(window, x, y));
        runSteps();
    }
    // The current document's line record at the index runs from (x0, y0) to (x1, y1).
    static void expectLineBetween(int index, double x0, double y0, double x1, double y1) {
        ASSERT_LT(index, currentDocument->lines.count);
        const LineItem* line = tableRecord<LineItem>(currentDocument->lines, index);
        EXPECT_DOUBLE_EQ(line->start.x, x0);
        EXPECT_DOUBLE_EQ(line->start.y, y0);
        EXPECT_DOUBLE_EQ(line->end.x, x1);
        EXPECT_DOUBLE_EQ(line->end.y, y1);
    }
    static OpenDocument* newDocument() {
        DispatchMenuCommand(200, 1);
        runSteps();
        calls.clear();
        return activeDocument();
    }
};

// A new document in the running frame with the program's own loop services,
// whose clicks land on the nodes of a 10-unit grid, so that the points the
// tools take are exactly the world points aimed at.
class DrawingFrameTest : public FrameTest {
protected:
    // View > 3D Shading with a renderer that finishes at once (the mesh and
    // contour views want a surface first).
    static int renderedAtOnce() { return 1; }
    static void switchTo3DShading() {
        int (*saved)() = renderActiveView3D;
        renderActiveView3D = renderedAtOnce;
        DispatchMenuCommand(0, 513);
        runSteps();
        renderActiveView3D = saved;
    }

    void SetUp() override {
        FrameTest::SetUp();
        resetLoopServices();
        doc_ = newDocument();
        ASSERT_NE(doc_, nullptr);
        ASSERT_TRUE(setDrawingGrid(GridSettings{}));
        setGridFlags(false, true, false);
    }
    void TearDown() override {
        releaseLineToolRecords();
        FrameTest::TearDown();
    }

    ToolInputState& tools() { return doc_->record->toolState; }

    // The mouse moves to the world point of the view (and clicks there).
    void moveInView(double x, double y) {
        dt::injectMouseMove(screenOfWorld(doc_->window, x, y));
        runSteps();
    }
    void clickInView(double x, double y) { clickWorld(doc_->window, x, y); }
    static void pressEscape() {
        dt::injectKeyPress(dt::VK_ESCAPE);
        runSteps();
    }
    // Refusal beeps (700 Hz) of the duration so far: 30 ms a refused point,
    // 60 ms a refused placement.
    static int refusalBeeps(unsigned duration) {
        int n = 0;
        for (const dt::BeepRecord& b : dt::beepLog()) n += b.frequency == 700 && b.duration == duration ? 1 : 0;
        return n;
    }

    OpenDocument* doc_ = nullptr;
};

}  // namespace app_test

using namespace app_test;
