// A new document set up with initDocumentDatabase for the test's life; its
// tables, layers and line styles are released afterwards and every Handle
// byte must be back.
#pragma once

#include <gtest/gtest.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "desktop/resources.h"
#include "platform/memory.h"
#include "platform/program_resources.h"

class NewDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureProgramResources();
        bytesBefore_ = handleByteCount();
        doc_ = new DocumentRecord;
        currentDocument = doc_;
        initDocumentDatabase();
    }

    void TearDown() override {
        releaseDocumentDatabase();
        freeLayers();
        freeLineStyles();
        currentDocument = nullptr;
        delete doc_;
        EXPECT_EQ(handleByteCount(), bytesBefore_) << "buffers leaked";
    }

    // Sets string-table text 9063 (the default-units switch) for one test.
    static void setUnitsSwitch(const char* text) { desktop::addResource(desktop::kResString, 9063, text); }

    DocumentRecord* doc_ = nullptr;
    std::int64_t bytesBefore_ = 0;
};
