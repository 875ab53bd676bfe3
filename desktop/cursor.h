#pragma once
// Cursor shapes: the system cursors and cursors loaded from the program's
// cursor resources (type CURSOR, by numeric id or by name). A cursor handle
// stays valid for the whole run; loading the same resource again gives the
// same handle. SetCursor/GetCursor (messages.h) make one the current cursor.
#include <cstdint>
#include <string_view>
#include <vector>

#include "desktop/types.h"

namespace desktop {

// Ids of the system cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;

class Cursor {
public:
    int id = 0;           // resource or system id; 0 for a named cursor
    bool system = false;  // one of the IDC_* cursors
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> pixels;  // width x height, 0x00RRGGBB
    std::vector<std::uint8_t> opaque;   // 1 where the cursor draws
};

// The system cursor with that IDC_* id, or nullptr for an unknown id.
HCURSOR LoadSystemCursor(int id);

// The cursor resource with that id or name, decoded; nullptr when there is no
// such resource or its image cannot be read.
HCURSOR LoadCursor(int id);
HCURSOR LoadCursor(std::string_view name);

}  // namespace desktop
