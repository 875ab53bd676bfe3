#pragma once
// Where tests keep the pictures they take: the folder LUMBRIX_PNG_DIR names,
// for a person to look at them, else the test's temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline std::string pngFolder() {
    if (const char* dir = std::getenv("LUMBRIX_PNG_DIR")) return dir;
    return ::testing::TempDir();
}

inline std::string pngPath(const std::string& name) { return pngFolder() + "/" + name; }
