#pragma once
// What a message box shows besides the text of the string table: its caption,
// and a file name cut to the length a message takes.
#include <cstddef>
#include <string>
#include <string_view>

// The caption of every message box: the frame window's title as it shows it,
// or the program's name while the frame has none (an empty caption would
// leave the box's title bar empty).
std::string messageBoxCaption();

// A file name put into a message text for its "%s" is cut to this many
// characters: the box stays readable and no buffer is passed.
inline constexpr std::size_t kMaxNameInMessage = 255;
// The name as a message shows it: its first kMaxNameInMessage characters.
inline std::string_view nameForMessage(std::string_view name) { return name.substr(0, kMaxNameInMessage); }
