// The exports under the running frame: a document window, a scratch folder
// and the files and message boxes an export leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/file_paths.h"
#include "app/frame_fixture.h"
#include "app/preferences.h"
#include "database/item_insertion.h"
#include "io/transfer_units.h"
#include "support/site_grid.h"

namespace io_test {

namespace fs = std::filesystem;

class ExportTest : public app_test::FrameTest {
protected:
    void SetUp() override {
        app_test::FrameTest::SetUp();
        dir_ = fs::path(::testing::TempDir()) / ("exports_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        backupBefore_ = preferences.u8(pref::BackupCopy);
        preferences.setU8(pref::BackupCopy, 1);
        // Some tests read a file back in the unit they exported in; the
        // next test, of whatever fixture, starts from the unit found here.
        unitBefore_ = metresPerUnit;
        doc_ = newDocument();
        ASSERT_NE(doc_, nullptr);
        dt::clearMessageBoxLog();
    }
    void TearDown() override {
        preferences.setU8(pref::BackupCopy, backupBefore_);
        metresPerUnit = unitBefore_;
        app_test::FrameTest::TearDown();
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static FilePath filePath(const std::string& whole) {
        FilePath p;
        p.set(whole, kPathWhole);
        return p;
    }
    static std::string readAll(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeText(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    // The names in the scratch folder.
    std::set<std::string> folderNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
        return names;
    }
    static std::vector<std::string> messageTexts() {
        std::vector<std::string> texts;
        for (const auto& box : dt::messageBoxLog()) texts.push_back(box.text);
        return texts;
    }
    static void setLengthUnit(int code) { currentDocument->settings.unitWords[0] = code; }

    // A site boundary over the box whose two grids hold nx x ny node heights
    // height(i, j) (metres), stored with the one-node frame.
    template <class Height>
    static void installGrids(int nx, int ny, double xMin, double yMin, double xMax, double yMax, double zMin,
                             double zMax, Height height) {
        std::vector<double> framed(static_cast<std::size_t>((nx + 2) * (ny + 2)), -99.0);
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) framed[(i + 1) * (ny + 2) + j + 1] = height(i, j);
        installSiteBoundary(currentDocument, nx, ny, xMin, yMin, xMax, yMax, zMin, zMax, framed);
        BoundaryItem* b = documentBoundary();
        b->gridBColumns = nx;
        b->gridBRows = ny;
        setHandleSize(b->gridBData, static_cast<std::int32_t>(framed.size() * sizeof(double)));
        std::copy(framed.begin(), framed.end(), handleData<double>(b->gridBData));
    }

    // A live 3D point with the flags word.
    static void addPoint(double x, double y, double z, std::uint32_t flags) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.header.state = 1;
        p.props.flags = flags;
        p.position = {x, y, z};
        ASSERT_GE(insertItem(&p.header), 0);
    }

    fs::path dir_;
    OpenDocument* doc_ = nullptr;
    std::uint8_t backupBefore_ = 0;
    double unitBefore_ = 1.0;
};

}  // namespace io_test
