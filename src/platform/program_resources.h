#pragma once
// The program's own resource set: the files compiled in from resources/,
// registered with the desktop layer's resource table at start-up.
//
// Each first-level folder of resources/ holds one resource type and each file
// one resource; the file name up to its first '.' is the resource's id when it
// is a decimal number, otherwise its name:
//   strings/*.txt     string-table texts (see parseStringTable), type STRING
//   menus/            MENU            accelerators/  ACCELERATORS
//   dialogs/          DIALOG (*.ilnk: ILNK link tables, see link_table_text.h)
//   owndata/          OWNDATA
//   icons/, cursors/  ICON, CURSOR (text images, kept as they are)
//   bitmaps/          BITMAP: text images (PBM/PGM/PPM text forms, XPM) are
//                     registered as device-independent bitmaps
//   palettes/         PALETTE: a GIMP palette text of 256 colours, registered
//                     as a logical palette (version 0x300, count 256, then
//                     red, green, blue, flags per entry)
//   any other folder  its name in upper case as the type, bytes as they are
// Files named README are skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct StringTableEntry {
    int id = 0;
    bool authored = false;  // wording written for the program (flag 'a'), not quoted
    std::string text;       // with escapes resolved
};

// Parses the string-table format: one entry per line, `<id> <flag> "<text>"`,
// flag q (quoted wording) or a (authored wording), the text in double quotes
// with the C escapes \r \n \t \\ \" \xHH; blank lines and lines starting with
// '#' are ignored. False on the first malformed line, whose 1-based number goes
// to errorLine when given; entries read before it stay in out.
bool parseStringTable(std::string_view text, std::vector<StringTableEntry>& out, int* errorLine = nullptr);

// Turns a GIMP palette text of exactly 256 colours into logical-palette bytes.
// False (out empty) for any other count or a malformed colour line.
bool paletteFromText(std::string_view text, std::vector<unsigned char>& out);

// Registers every compiled-in resource with the desktop layer (replacing
// resources of the same type and id or name). Returns the number registered.
// A file that cannot be converted is left out and its path added to problems
// when given.
int registerProgramResources(std::vector<std::string>* problems = nullptr);

// Registers the compiled-in resources once, unless registerProgramResources
// ran already. The string loader calls it, so texts load without any set-up.
void ensureProgramResources();

// A number that changes whenever a resource is registered or the table is
// cleared: a text looked up from the resources may be kept while it stays.
std::uint64_t resourceTableGeneration();
