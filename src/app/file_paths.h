#pragma once
// File paths held as folder, name and extension, and the file type codes the
// file commands derive from an extension.
#include <string>

// File type codes, in the order of the extension table.
constexpr int kFileTypeNone = 0;
constexpr int kFileTypeTerrainPart = 1;  // ESM
constexpr int kFileTypeDocument = 2;     // RXQ
constexpr int kFileTypeDxfPlan = 3;
constexpr int kFileTypeDxf3D = 4;  // flavour chosen in Save As only
constexpr int kFileTypeDwgPlan = 5;
constexpr int kFileTypePlot = 6;            // PDF
constexpr int kFileTypePoints = 7;          // XYZ
constexpr int kFileTypeGrid = 8;            // GRD
constexpr int kFileTypeNumberedPoints = 9;  // PNT
constexpr int kFileTypeTiff = 10;
constexpr int kFileTypeDwg3D = 11;   // flavour chosen in Save As only
constexpr int kFileTypeBitmap = 12;  // BMP
constexpr int kFileTypePict = 13;    // table entry only

// Upper-cases a text in place; a text longer than 255 characters is left as it is.
void upcaseText(std::string& text);

// The type code of an extension given without its dot, compared without
// regard to case. A DXF or DWG extension gives its 3D type (4 or 11) when the
// flavour chosen in Save As is a 3D one (4 or 11), otherwise its plan type
// (3 or 5). Anything outside the table gives 0.
int fileTypeFromExtension(std::string extension, int flavour);

// The extension text of a type code ("RXQ"); empty for 0 or a code outside the table.
std::string extensionTextOfType(int type);

// The text after the last "." of path, upper-cased, into out (may be null).
// False, and out empty, when that text is not exactly 3 characters long;
// when true and cut is set, path is cut at that ".".
bool getPathExtension(std::string& path, std::string* out, bool cut);

// Part selectors of a FilePath.
constexpr int kPathFolder = 1;
constexpr int kPathName = 2;
constexpr int kPathExtension = 4;         // with the dot
constexpr int kPathExtensionOnly = 8;     // without the dot; nothing else
constexpr int kPathTemporaryName = 0x10;  // "~$" + name + extension
constexpr int kPathTemporaryPath = 0x20;  // folder + "~$" + name + extension
constexpr int kPathWhole = 7;

// A path as folder (up to and including the last "/"), name and extension
// ("." and the extension, or empty).
struct FilePath {
    std::string folder;
    std::string name;
    std::string extension;

    // Part 1 the folder ("/" added when missing), 2 the name, 4 the extension
    // ("." put in front when missing), 7 a whole path: the text after the last
    // "." becomes the extension only when it is a known file type, otherwise
    // the dot stays in the name. False for any other part.
    bool set(const std::string& text, int part);
    // The parts of the selector bits (see the selectors above).
    std::string compose(int selector) const;
    bool empty() const { return folder.empty() && name.empty() && extension.empty(); }
    void clear() { folder.clear(), name.clear(), extension.clear(); }
    friend bool operator==(const FilePath&, const FilePath&) = default;
};
