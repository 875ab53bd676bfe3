// A new document in the running frame for the import tests, with factory
// preferences in metres (restored afterwards), files written into the test's
// temporary folder and the message boxes shown recorded.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_fixture.h"
#include "app/preferences.h"
#include "database/document_record.h"
#include "desktop/message_box.h"
#include "io/transfer_units.h"
#include "platform/memory.h"

namespace io_test {

inline constexpr int kUnitMetre = 3;

// Copies of the live records of a table.
template <class T>
std::vector<T> liveRecords(const RecordTable& table) {
    std::vector<T> out;
    for (int i = 0; i < table.count; ++i) {
        const T& r = handleData<T>(table.storage)[i];
        if (r.header.state >= StateNormal) out.push_back(r);
    }
    return out;
}

class ImportTest : public FrameTest {
protected:
    void SetUp() override {
        savedPreferences_ = preferences;
        FrameTest::SetUp();
        setFactoryPreferences(preferences, false);
        preferences.setI32(pref::LengthUnit, kUnitMetre);
        // A test of another fixture may leave its document's unit behind;
        // imports that take the current unit start from metres.
        metresPerUnit = 1.0;
        folder_ = ::testing::TempDir() + "/lumbrix-import-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder_);
        doc_ = newDocument();
        ASSERT_NE(doc_, nullptr);
        dt::clearMessageBoxLog();
    }
    void TearDown() override {
        FrameTest::TearDown();
        preferences = savedPreferences_;
        metresPerUnit = 1.0;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Writes the bytes to a file of that name in the test's own folder; its path.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    // The texts of the message boxes shown since the last call.
    static std::vector<std::string> takeMessages() {
        std::vector<std::string> out;
        for (const dt::MessageBoxRecord& r : dt::messageBoxLog()) out.push_back(r.text);
        dt::clearMessageBoxLog();
        return out;
    }

    // The live 3D point items of the current document but its origin marker.
    static std::vector<PointItem> livePoints() {
        std::vector<PointItem> out;
        for (int i = 0; i < currentDocument->points.count; ++i) {
            const PointItem* p = currentDocument->points.storage.elementAt(i);
            if (p && p->header.state >= StateNormal && !(p->props.flags & ItemFlag::OriginPoint))
                out.push_back(*p);
        }
        return out;
    }
    // The live origin marker point of the current document, or null.
    static const PointItem* originMarker() {
        for (int i = 0; i < currentDocument->points.count; ++i) {
            const PointItem* p = currentDocument->points.storage.elementAt(i);
            if (p && p->header.state >= StateNormal && (p->props.flags & ItemFlag::OriginPoint)) return p;
        }
        return nullptr;
    }

    OpenDocument* doc_ = nullptr;
    PreferencesBlock savedPreferences_;
    std::string folder_;  // the test's own temporary folder
};

}  // namespace io_test
