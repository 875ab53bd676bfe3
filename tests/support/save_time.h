// Saved documents compared byte for byte: the file header holds the time of
// the save, so two saves a second apart differ there and nowhere else.
#pragma once

#include <cstdint>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace testsupport {

// A local date and time for the clocks that date saves in tests.
inline std::tm localDateAndTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    return local;
}

// The bytes with the save time in the header blanked.
inline std::string withoutSaveTime(const std::string& bytes) {
    static const std::regex time(R"(\d\d/\d\d/\d\d  \d\d:\d\d:\d\d)");
    return std::regex_replace(bytes, time, "--/--/--  --:--:--", std::regex_constants::format_first_only);
}

inline std::string withoutSaveTime(const std::vector<std::uint8_t>& bytes) {
    return withoutSaveTime(std::string(bytes.begin(), bytes.end()));
}

}  // namespace testsupport
