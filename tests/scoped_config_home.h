// An empty configuration folder (where the settings store keeps its files)
// for the life of one object: LUMBRIX_CONFIG_HOME points at a new temporary
// folder, and the previous value comes back, and the folder goes, afterwards.
// Another variable naming a folder (LUMBRIX_STATE_HOME) can be given.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const char* stem, const char* variable = "LUMBRIX_CONFIG_HOME")
        : variable_(variable) {
        if (const char* old = std::getenv(variable_.c_str())) saved_ = old, hadOld_ = true;
        std::string templ = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) folder_ = buf.data();
        ::setenv(variable_.c_str(), folder_.c_str(), 1);
    }
    ~ScopedConfigHome() {
        if (hadOld_)
            ::setenv(variable_.c_str(), saved_.c_str(), 1);
        else
            ::unsetenv(variable_.c_str());
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

    // The new folder; empty when it could not be made.
    const std::string& folder() const { return folder_; }

private:
    std::string variable_;
    std::string folder_;
    std::string saved_;
    bool hadOld_ = false;
};
