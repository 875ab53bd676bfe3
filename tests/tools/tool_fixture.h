// A document for the tool tests: the current document for the test's life
// with a fresh tool input state, a headless desktop for the key state, and
// helpers that hold modifier keys and put lines into the document.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/layers.h"
#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/message_box.h"
#include "planview/drawing_grid.h"
#include "tools/tool_input.h"
#include "database/tool_input_state.h"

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
        disposeHandle(doc_->blockModels.storage);
        releaseDocumentGrid(doc_.get());
        freeLayers();
        currentDocument = nullptr;
        doc_.reset();
        desktop::stopDesktop();
    }

    ToolInputState& state() { return doc_->toolState; }

    // Presses or releases Alt on the keyboard (the pre-check reads it there).
    static void holdAlt(bool down) { desktop::injectKey(desktop::VK_MENU, down); }

    // Appends a record of the kind in the given state (1 normal, 2 selected)
    // to the table; its index.
    template <class T>
    int appendRecord(RecordTable& t, ItemKind kind, ItemState itemState) {
        const int index = t.count;
        if (!t.storage) t.storage = newHandle(0);
        setHandleSize(t.storage, static_cast<std::int32_t>((index + 1) * sizeof(T)));
        T* record = handleData<T>(t.storage) + index;
        *record = T{};
        record->header.kind = kind;
        record->header.state = itemState;
        t.count = index + 1;
        return index;
    }

    int addLine(ItemState itemState) { return appendRecord<LineItem>(doc_->lines, Kind::Line, itemState); }

    std::unique_ptr<DocumentRecord> doc_;
};
