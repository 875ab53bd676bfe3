#pragma once
// The text form of a dialog's link table (resources/dialogs/<id>.ilnk),
// encoded into the binary "ILNK" layout the dialog manager reads: a record
// count (16-bit little-endian), the bytes 00 01, then records of a 16-bit
// little-endian kind, a 16-bit big-endian payload length and the payload
// (big-endian words unless marked).
//
// One record a line; '#' starts a comment. Control numbers are control ids
// minus 100. CONTROLS must come first.
//   CONTROLS count                         0x0004, count little-endian
//   MENUCOMBO combo label menu-id          0x0101
//   RADIO member member ...                0x0102
//   LIST list                              0x0104
//   UPDOWN updown edit                     0x0204
//   NUMBER edit flags minimum value maximum step
//                                          0x0304; flags FIXED, WRAP joined
//                                          by '|' or 0; with FIXED the four
//                                          values are decimals stored as 16.16
//   COLOURPAIR colour edit                 0x0404 (colour, 128, 100, edit, 0)
//   OWNER owner member [member ...]        0x0504 (four members, 0 for none)
//   BUTTONBAR control p1 .. p8             0x0604
//   PLOTOFFSET control n1 .. n8            0x0804
//   LAYERLIST control                      0x0B04
#include <string>
#include <string_view>
#include <vector>

// False (out empty, the line in error) for an unknown record, a missing or
// malformed number, a value that does not fit its word, or more than 65535
// records.
bool linkTableFromText(std::string_view text, std::vector<unsigned char>& out, std::string* error = nullptr);
