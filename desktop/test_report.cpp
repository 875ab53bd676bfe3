#include "desktop/test_report.h"

#include <cstdio>
#include <string>

#include "desktop/product.h"
#include "desktop/win_internal.h"

namespace desktop {

namespace {

struct Report {
    std::FILE* file = nullptr;
    std::string path;  // the file open, named by the environment
    std::uint64_t inputs = 0;
    std::string last;  // the last line written
};

Report& report() {
    static Report r;
    return r;
}

// The report file named by the environment now, opened (or reopened when
// the name changed); null when none is named or it cannot be opened.
std::FILE* reportFile(Report& r) {
    const char* named = productEnvironment("TEST_REPORT");
    const std::string path = named ? named : "";
    if (path != r.path) {
        if (r.file) std::fclose(r.file);
        r.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
        // Each line reaches the file whole when it is written: the test reads
        // the file while the program runs.
        if (r.file) std::setvbuf(r.file, nullptr, _IOLBF, 0);
        r.path = path;
        r.last.clear();
    }
    return r.file;
}

// A class name as one word of the line.
std::string word(const std::string& name) {
    if (name.empty()) return "-";
    std::string out = name;
    for (char& c : out)
        if (c == ' ' || c == '\t') c = '_';
    return out;
}

}  // namespace

void noteDisplayInput() { ++report().inputs; }

void reportIdle() {
    Report& r = report();
    std::FILE* file = reportFile(r);
    if (!file) return;
    DesktopState& s = state();
    const Window* focus = win(s.focus);
    const Window* active = win(s.active);
    std::string line = "idle " + std::to_string(r.inputs) + " " + std::to_string(s.cursor.x) + " " +
                       std::to_string(s.cursor.y) + " " + word(focus ? focus->cls->name : std::string()) + " " +
                       std::to_string(focus ? focus->id : 0) + " " + (active ? active->text : std::string());
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    if (line == r.last) return;
    r.last = line;
    presentScreen(true);  // what the input painted is on the display before the line tells of it
    std::fprintf(file, "%s\n", line.c_str());
}

}  // namespace desktop
