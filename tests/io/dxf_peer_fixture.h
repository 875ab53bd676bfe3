// Drawings written by ezdxf (the system's Python), opened as the user opens
// them, exported again and read back by ezdxf: the fixture of the DXF peer
// tests.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "desktop/message_box.h"
#include "import_fixture.h"
#include "io/dwg_export.h"
#include "io/open_by_type.h"
#include "support/pil_images.h"

namespace io_test {

// The numbers a peer run printed, line by line.
inline std::vector<std::vector<double>> numberLines(const std::string& output) {
    std::vector<std::vector<double>> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<double> numbers;
        double v = 0.0;
        while (words >> v) numbers.push_back(v);
        if (!numbers.empty()) lines.push_back(numbers);
    }
    return lines;
}

class DxfPeerTest : public ImportTest {
protected:
    // Runs the Python code with ezdxf imported as ezdxf and the drawing's
    // path as path: it writes the drawing there and prints what ezdxf reads.
    std::string peerDrawing(const std::string& name, const std::string& code) {
        const std::string path = folder_ + "/" + name;
        const pil::PythonRun run = pil::runPython("import sys, math\nimport ezdxf\npath = sys.argv[1]\n" + code,
                                                  path);
        EXPECT_TRUE(run.ok) << run.output;
        return run.output;
    }
    // Opens the drawing as the user does, the 3D question answered No.
    int open(const std::string& name) {
        dt::pushMessageBoxAnswer(dt::IDNO);
        const int result = importAndRefit((folder_ + "/" + name).c_str(), kFileTypeDxfPlan);
        dt::clearMessageBoxAnswers();
        return result;
    }
    // Runs Python code that reads the drawing at path with ezdxf.
    std::string peerReading(const std::string& path, const std::string& code) {
        const pil::PythonRun run =
            pil::runPython("import sys, math\nimport ezdxf\ndoc = ezdxf.readfile(sys.argv[1])\n" + code, path);
        EXPECT_TRUE(run.ok) << run.output;
        return run.output;
    }
    std::string exportPlan(const std::string& name) {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(DwgExport(path.c_str(), kFileTypeDxfPlan));
        return path;
    }
};

}  // namespace io_test
