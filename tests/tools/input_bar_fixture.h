// The coordinate input bar on a plain headless window of its own size, made
// the program-wide bar for the test, over a current document; the events the
// bar routes to the tools are recorded instead of dispatched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "desktop/beep.h"
#include "desktop/png.h"
#include "desktop/window.h"
#include "support/pil_images.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_fixture.h"
#include "ui/controls/edit_field.h"

class InputBarTest : public ToolDocumentTest {
protected:
    void SetUp() override {
        ToolDocumentTest::SetUp();
        desktop::WNDCLASS wc;
        wc.lpfnWndProc = desktop::DefWindowProc;
        wc.hbrBackground = static_cast<desktop::HBRUSH>(desktop::GetStockObject(desktop::LTGRAY_BRUSH));
        wc.lpszClassName = "InputBarTest";
        desktop::RegisterClass(&wc);
        window_ = desktop::CreateWindow("InputBarTest", "", desktop::WS_POPUP | desktop::WS_VISIBLE, 0, 0, 415,
                                        90, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        bar_ = std::make_unique<InputWControl>();
        bar_->create(window_);
        inputControl = bar_.get();
        routed().clear();
        loopServices().routeEvent = [](int kind) { routed().push_back(kind); };
        desktop::clearBeepLog();
    }

    void TearDown() override {
        resetLoopServices();
        inputControl = nullptr;
        bar_.reset();
        desktop::DestroyWindow(window_);
        ToolDocumentTest::TearDown();
    }

    static std::vector<int>& routed() {
        static std::vector<int> kinds;
        return kinds;
    }

    std::string prompt(int line) const {
        char text[InputWControl::kPromptTextSize + 8] = {};
        bar_->promptText(line, text, sizeof text);
        return text;
    }

    EditWControl& field(int id) const {
        ChildEntry e;
        WControl* c = bar_->findChild(id, &e);
        EXPECT_TRUE(c && e.kind == kKindEdit) << id;
        return *static_cast<EditWControl*>(c);
    }

    std::string fieldText(int id) const {
        char text[256] = {};
        field(id).getText(text, sizeof text);
        return text;
    }

    // Starts typing into the field and types the text through the keys.
    void type(int id, const std::string& text) {
        bar_->activateField(id);
        for (char c : text) bar_->handleKey(static_cast<unsigned char>(c), 0);
    }

    std::unique_ptr<InputWControl> bar_;
    desktop::HWND window_ = nullptr;
};
