// A document set up through the database's own set-up for the clipboard
// tests: default layers and line styles, nothing drawn on insertion, an empty
// clipboard and message box log; and the readers of the paste block.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "desktop/clipboard.h"
#include "desktop/message_box.h"
#include "tools/paste_drag_tool.h"
#include "tools/tool_input.h"

class ClipboardDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        currentDocument = &doc_;
        initDocumentDatabase();
        createDefaultLayers();
        createDefaultLineStyles();
        doc_.currentSerial = 1;
        savedDraw_ = drawOnInsert;
        drawOnInsert = false;
        desktop::clearMessageBoxLog();
        desktop::clearMessageBoxAnswers();
        emptyClipboard();
    }
    void TearDown() override {
        endPasteTool();
        emptyClipboard();
        freeLineStyles();
        freeLayers();
        releaseDocumentDatabase();
        currentDocument = nullptr;
        drawOnInsert = savedDraw_;
        desktop::clearMessageBoxLog();
        desktop::clearMessageBoxAnswers();
    }

    // A paste leaves the paste tool current with the items in the paste
    // block: Esc throws them away and brings the tool before it back.
    static void endPasteTool() {
        if (currentToolCode() == kPasteToolCode) pasteDragTool(ToolEvent::Cancel);
    }
    static constexpr int kPasteToolCode = 1140;

    static void emptyClipboard() {
        if (desktop::OpenClipboard(nullptr)) {
            desktop::EmptyClipboard();
            desktop::CloseClipboard();
        }
    }

    // The members of one list of the paste block.
    template <class T>
    std::vector<T*> pasted(ItemKind kind) {
        std::vector<T*> out;
        BlockMemberList& l = doc_.pasteBlock.lists[blockListOfKind(kind)];
        auto* base = l.members ? handleData<T>(l.members) : nullptr;
        for (int i = 0; base && i < l.count; ++i)
            if (base[i].header.kind == kind) out.push_back(&base[i]);
        return out;
    }

    DocumentRecord doc_;
    bool savedDraw_ = true;
};
