// Saved documents compared byte for byte: the file header holds the time of
// the save, so two saves a second apart differ there and nowhere else.
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace testsupport {

// The bytes with the save time in the header blanked.
inline std::string withoutSaveTime(const std::string& bytes) {
    static const std::regex time(R"(\d\d/\d\d/\d\d  \d\d:\d\d:\d\d)");
    return std::regex_replace(bytes, time, "--/--/--  --:--:--", std::regex_constants::format_first_only);
}

inline std::string withoutSaveTime(const std::vector<std::uint8_t>& bytes) {
    return withoutSaveTime(std::string(bytes.begin(), bytes.end()));
}

}  // namespace testsupport
