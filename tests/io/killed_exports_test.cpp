// Exports killed between the steps of putting their file in place, one
// writer of each kind: the target's name holds the old file or the new one,
// whole, after every kill; the backup is the old file once it has its name;
// the next export sweeps up what the killed one left, the temporary of the
// drawing kit included.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "app/commands.h"
#include "desktop/dialog_helpers.h"
#include "desktop/replacement_file.h"
#include "docfile/record_stream.h"
#include "export_fixture.h"
#include "io/export_dispatcher.h"
#include "planview/drawing_primitives.h"
#include "support/save_time.h"
#include "view3d/view_buffers.h"

namespace {

using desktop::ReplaceStep;
namespace fs = std::filesystem;

constexpr int kCommandShadingView = 513;

struct ExportCase {
    const char* what;
    int type;
    const char* target;
};

const ExportCase kCases[] = {
    {"document", kFileTypeDocument, "Site.RXQ"},
    {"terrain-model part", kFileTypeTerrainPart, "Site.ESM"},
    {"DXF 2D", kFileTypeDxfPlan, "plan.DXF"},
    {"DXF 3D", kFileTypeDxf3D, "model.DXF"},
    {"BMP", kFileTypeBitmap, "view.BMP"},
    {"grid points", kFileTypeNone, "grid.XYZ"},
    {"numbered points", kFileTypePoints, "points.XYZ"},
    {"height grid", kFileTypeGrid, "site.GRD"},
    {"plot file", kFileTypePlot, "sheet.PLT"},
};

const ReplaceStep kSteps[] = {
    ReplaceStep::TemporaryCreated, ReplaceStep::TemporaryWritten, ReplaceStep::TemporarySynced,
    ReplaceStep::BackupMade,       ReplaceStep::BackupInPlace,    ReplaceStep::TargetReplaced,
};

ReplaceStep stopAt = ReplaceStep::TemporaryCreated;

void killAtTheStep(ReplaceStep step) {
    if (step == stopAt) ::kill(::getpid(), SIGKILL);
}

// The documents are dated by a clock that stands still, so that two saves of
// one document are the same bytes.
bool standingClock(std::tm& local) {
    local = testsupport::localDateAndTime(2026, 3, 7, 9, 41, 3);
    return true;
}

class KilledExportTest : public io_test::ExportTest {
protected:
    void SetUp() override {
        io_test::ExportTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        setStreamClock(standingClock);
        // A 40 m x 30 m site rising eastwards, with surveyed points on it.
        installGrids(5, 4, 0, 0, 40, 30, 0, 4, [](int i, int j) { return i + 0.25 * j; });
        for (int i = 0; i < 6; ++i) addPoint(3.0 + 5 * i, 4.0 + 3 * i, 0.5 * i, ItemFlag::PointSubKind1);
        // The picture export saves the 3D view that is shown.
        DispatchMenuCommand(kCommandShadingView, 0);
        runSteps();
        ASSERT_EQ(is3DViewValid(), kView3DValid);
    }
    void TearDown() override {
        desktop::setReplaceStepHook(nullptr);
        setStreamClock(nullptr);
        io_test::ExportTest::TearDown();
    }

    // The export of the case, OK pressed in the picture dialog.
    bool exportOf(const ExportCase& c) {
        std::unique_ptr<dialog_test::ModalScript> script;
        if (c.type == kFileTypeBitmap)
            script = std::make_unique<dialog_test::ModalScript>(
                std::vector<std::function<void()>>{[] { dt::injectKeyPress(dt::VK_RETURN); }});
        return ExportDispatcher(filePath(path(c.target)), c.type, false);
    }

    // The export of the case in a child process that kills itself at the
    // step; false when the child ended otherwise.
    bool exportKilledAt(const ExportCase& c, ReplaceStep step) {
        const pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) {
            stopAt = step;
            desktop::setReplaceStepHook(killAtTheStep);
            exportOf(c);
            ::_exit(0);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The names in the folder other than the target and the backup.
    std::set<std::string> strays(const ExportCase& c, const std::string& backup) const {
        std::set<std::string> names = folderNames();
        names.erase(c.target);
        names.erase(fs::path(backup).filename().string());
        return names;
    }
};

TEST_F(KilledExportTest, AfterAKillAtAnyStepTheTargetHoldsTheOldOrTheNewFileWhole) {
    for (const ExportCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string target = path(c.target);
        const std::string backup = backupPathOf(filePath(target));
        const std::string old = std::string("the old ") + c.what;
        // The new file: what an export that runs through writes.
        writeText(target, old);
        ASSERT_TRUE(exportOf(c)) << ::testing::PrintToString(messageTexts());
        const std::string fresh = readAll(target);
        ASSERT_GT(fresh.size(), old.size());
        ASSERT_EQ(readAll(backup), old);

        for (const ReplaceStep step : kSteps) {
            SCOPED_TRACE(static_cast<int>(step));
            fs::remove(backup);
            writeText(target, old);
            ASSERT_TRUE(exportKilledAt(c, step)) << "the export did not reach the step";
            const bool replaced = step == ReplaceStep::TargetReplaced;
            EXPECT_EQ(readAll(target), replaced ? fresh : old);
            if (step >= ReplaceStep::BackupInPlace)
                EXPECT_EQ(readAll(backup), old);
            else
                EXPECT_FALSE(fs::exists(backup));
            // The writer's temporary, once written, holds the whole new file
            // under the name of the target's temporaries.
            if (step == ReplaceStep::TemporaryWritten) {
                const std::set<std::string> left = strays(c, backup);
                ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
                const std::string name = *left.begin();
                EXPECT_EQ(name.rfind("." + std::string(c.target) + ".", 0), 0u) << name;
                EXPECT_EQ(name.size(), std::string(c.target).size() + 8) << name;
                EXPECT_EQ(readAll(path(name)), fresh);
            }

            // The next export sweeps up what the killed one left.
            ASSERT_TRUE(exportOf(c));
            EXPECT_EQ(readAll(target), fresh);
            EXPECT_EQ(readAll(backup), replaced ? fresh : old);
            EXPECT_TRUE(strays(c, backup).empty()) << ::testing::PrintToString(strays(c, backup));
        }
        fs::remove(target);
        fs::remove(backup);
    }
}

}  // namespace
