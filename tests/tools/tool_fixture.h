// A document for the tool tests: the current document for the test's life
// with a fresh tool input state, a headless desktop for the key state, and
// helpers that hold modifier keys and put lines into the document.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "database/document_record.h"
#include "database/layers.h"
#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/message_box.h"
#include "tools/tool_input.h"
#include "tools/tool_input_state.h"

class ToolDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {800, 600}));
        doc_ = std::make_unique<DocumentRecord>();
        currentDocument = doc_.get();
        resetToolInput();
    }

    void TearDown() override {
        holdAlt(false);
        desktop::clearMessageBoxAnswers();
        desktop::clearMessageBoxLog();
        disposeHandle(doc_->lines.storage);
        freeLayers();
        currentDocument = nullptr;
        doc_.reset();
        desktop::stopDesktop();
    }

    ToolInputState& state() { return doc_->toolState; }

    // Presses or releases Alt on the keyboard (the pre-check reads it there).
    static void holdAlt(bool down) { desktop::injectKey(desktop::VK_MENU, down); }

    // Appends a line in the given state (1 normal, 2 selected); its index.
    int addLine(ItemState itemState) {
        RecordTable& t = doc_->lines;
        const int index = t.count;
        if (!t.storage) t.storage = newHandle(0);
        setHandleSize(t.storage, static_cast<std::int32_t>((index + 1) * sizeof(LineItem)));
        LineItem* line = handleData<LineItem>(t.storage) + index;
        *line = LineItem{};
        line->header.kind = Kind::Line;
        line->header.state = itemState;
        line->end = {10.0, 0.0, 0.0};
        t.count = index + 1;
        return index;
    }

    std::unique_ptr<DocumentRecord> doc_;
};
