// ezdxf (the Debian package, run by the system's Python) as the peer of the
// DXF tests: it writes drawings the kit reads and states what it reads in a
// drawing, one fact a line (tests/support/ezdxf_peer.py).
#pragma once

#include <cstdio>
#include <string>

#include "support/pil_images.h"

namespace ezdxf_peer {

inline const std::string& script() {
    static const std::string path = std::string(LUMBRIX_SOURCE_DIR) + "/tests/support/ezdxf_peer.py";
    return path;
}

// Runs the Python script with the arguments (quoted already); what it
// printed and whether it succeeded.
inline pil::PythonRun runScript(const std::string& path, const std::string& arguments) {
    const std::string cmd = "/usr/bin/python3 " + pil::shellQuoted(path) + " " + arguments + " 2>&1";
    pil::PythonRun result;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return result;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) result.output += buf;
    result.ok = pclose(p) == 0;
    return result;
}

// Runs a command of the peer script; what it printed and whether it succeeded.
inline pil::PythonRun run(const std::string& command, const std::string& a, const std::string& b = "") {
    std::string arguments = command + " " + pil::shellQuoted(a);
    if (!b.empty()) arguments += " " + pil::shellQuoted(b);
    return runScript(script(), arguments);
}

// Writes the peer's test drawing of the version ("R12" ... "R2018") at path.
inline bool makeDrawing(const std::string& version, const std::string& path) {
    return run("make", version, path).ok;
}

}  // namespace ezdxf_peer
