/*
 * Splits path text into folder, name and extension, joins the parts again, and maps extensions to
 * file type codes and back. Splitting a whole path depends on that mapping: the text after the
 * last dot is cut off as an extension only when fileTypeFromExtension knows it. FilePath keeps the
 * case of its parts; upper-casing is done on a copy when types are compared.
 */
#include "app/file_paths.h"

#include <array>
#include <cctype>

namespace {

// The index is the type code, so the order must follow the codes in the header. DXF stands at 3
// and 4 and DWG at 5 and 11, because plan and 3D share an extension.
constexpr std::array<const char*, 14> kExtensionTable{"",    "ESM", "RXQ", "DXF", "DXF", "DWG", "PDF",
                                                      "XYZ", "GRD", "PNT", "TIF", "DWG", "BMP", "PICT"};
constexpr char kSeparator = '/';
constexpr char kExtensionSeparator = '.';
constexpr std::size_t kLongestUpcasedText = 255;

}  // namespace

void upcaseText(std::string& text) {
    if (text.size() > kLongestUpcasedText) return;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

int fileTypeFromExtension(std::string extension, int flavour) {
    // The parameter is a copy, so the caller's text keeps its case.
    upcaseText(extension);
    if (extension == "ESM") return kFileTypeTerrainPart;
    if (extension == "RXQ") return kFileTypeDocument;
    // The flavour says plan or 3D; the name says DXF or DWG, so that DWG data
    // never goes into a ".DXF" file nor DXF text into a ".DWG" one.
    const bool in3D = flavour == kFileTypeDxf3D || flavour == kFileTypeDwg3D;
    if (extension == "DXF") return in3D ? kFileTypeDxf3D : kFileTypeDxfPlan;
    if (extension == "DWG") return in3D ? kFileTypeDwg3D : kFileTypeDwgPlan;
    if (extension == "PDF") return kFileTypePlot;
    if (extension == "XYZ") return kFileTypePoints;
    if (extension == "GRD") return kFileTypeGrid;
    if (extension == "PNT") return kFileTypeNumberedPoints;
    if (extension == "TIF") return kFileTypeTiff;
    if (extension == "BMP") return kFileTypeBitmap;
    return kFileTypeNone;
}

std::string extensionTextOfType(int type) {
    if (type < 0 || type >= static_cast<int>(kExtensionTable.size())) return {};
    return kExtensionTable[static_cast<std::size_t>(type)];
}

bool getPathExtension(std::string& path, std::string* out, bool cut) {
    std::string own;
    std::string& text = out ? *out : own;
    const std::size_t dot = path.find_last_of(kExtensionSeparator);
    text = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    const bool found = text.size() == 3;
    if (!found) text.clear();
    // The extension was copied out above, so "site.rxq" leaves "site" in path and "RXQ" in the
    // output.
    if (found && cut) path.erase(dot);
    upcaseText(text);
    return found;
}

bool FilePath::set(const std::string& text, int part) {
    switch (part) {
    case kPathFolder:
        folder = text;
        if (folder.empty() || folder.back() != kSeparator) folder += kSeparator;
        return true;
    case kPathName:
        name = text;
        return true;
    case kPathExtension:
        extension = text;
        if (extension.empty() || extension.front() != kExtensionSeparator)
            extension.insert(extension.begin(), kExtensionSeparator);
        return true;
    case kPathWhole: {
        std::string rest = text;
        extension.clear();
        const std::size_t dot = rest.find_last_of(kExtensionSeparator);
        const std::size_t slash = rest.find_last_of(kSeparator);
        // A dot inside the folder part does not count. "/jobs/site.dxf" splits into "/jobs/",
        // "site" and ".dxf", while "/jobs/site.v2" keeps "site.v2" as its name. Flavour 0 will do,
        // since only known or unknown matters here.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
            fileTypeFromExtension(rest.substr(dot + 1), 0) != kFileTypeNone) {
            extension = rest.substr(dot);
            rest.erase(dot);
        }
        const std::size_t cutAt = rest.find_last_of(kSeparator);
        if (cutAt == std::string::npos) {
            folder.clear();
            name = rest;
        } else {
            folder = rest.substr(0, cutAt + 1);
            name = rest.substr(cutAt + 1);
        }
        return true;
    }
    default:
        return false;
    }
}

std::string FilePath::compose(int selector) const {
    // The three special selectors are tested first and override the part bits. The empty test is
    // needed because substr(1) on an empty string throws.
    if (selector & kPathExtensionOnly) return extension.empty() ? std::string() : extension.substr(1);
    if (selector & kPathTemporaryName) return "~$" + name + extension;
    if (selector & kPathTemporaryPath) return folder + "~$" + name + extension;
    std::string out;
    if (selector & kPathFolder) out += folder;
    if (selector & kPathName) out += name;
    if (selector & kPathExtension) out += extension;
    return out;
}
