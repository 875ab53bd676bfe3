#pragma once
// Resources of the running program: blocks of bytes found by a type and a
// numeric id or a name (string-table entries, menus, accelerator tables,
// bitmaps, icons, cursors, palettes, dialogs, raw data blocks).
//
// The desktop layer knows nothing of the program's resources: the program
// registers its resource set at start-up (and tests register theirs), then any
// code looks resources up here. Types and names compare without regard to
// case; a name of the form "#123" stands for the numeric id 123.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// The resource types the program uses. Any other type name works as well.
inline constexpr std::string_view kResString = "STRING";  // one string-table text per id
inline constexpr std::string_view kResMenu = "MENU";
inline constexpr std::string_view kResAccelerators = "ACCELERATORS";
inline constexpr std::string_view kResDialog = "DIALOG";
inline constexpr std::string_view kResBitmap = "BITMAP";
inline constexpr std::string_view kResIcon = "ICON";
inline constexpr std::string_view kResCursor = "CURSOR";
inline constexpr std::string_view kResPalette = "PALETTE";
inline constexpr std::string_view kResOwnData = "OWNDATA";

// One resource. Its bytes stay at the same address until the resource set is
// cleared; a zero byte always follows them, so text resources can be read as
// C strings.
class Resource {
public:
    Resource(std::string type, int id, std::string name, std::vector<unsigned char> bytes);

    const std::string& type() const { return type_; }
    int id() const { return id_; }                     // numeric id; 0 for a named resource
    const std::string& name() const { return name_; }  // empty for a numeric resource
    bool isNamed() const { return !name_.empty(); }

    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size() - 1; }  // without the trailing zero
    std::span<const unsigned char> bytes() const { return {bytes_.data(), size()}; }
    std::string_view text() const { return {reinterpret_cast<const char*>(bytes_.data()), size()}; }

private:
    std::string type_;
    int id_;
    std::string name_;
    std::vector<unsigned char> bytes_;  // the data and one zero byte
};

// Adds a resource with a numeric id (replacing one of the same type and id).
const Resource* addResource(std::string_view type, int id, std::span<const unsigned char> bytes);
const Resource* addResource(std::string_view type, int id, std::string_view text);
// Adds a named resource (replacing one of the same type and name).
const Resource* addNamedResource(std::string_view type, std::string_view name,
                                 std::span<const unsigned char> bytes);
const Resource* addNamedResource(std::string_view type, std::string_view name, std::string_view text);

// Removes every resource (pointers to them become invalid).
void clearResources();

// The resource of that type and id or name; nullptr when there is none.
const Resource* findResource(std::string_view type, int id);
const Resource* findResource(std::string_view type, std::string_view name);

// Every resource of a type, in ascending id order, named ones after the numbered.
std::vector<const Resource*> resourcesOfType(std::string_view type);

// Number of resources registered.
std::size_t resourceCount();
// A number that changes whenever a resource is added or the table cleared:
// a caller that keeps a text looked up may keep it while this stays.
std::uint64_t resourceGeneration();

// Copies string-table text 'id' into buffer: at most size - 1 characters and a
// terminating zero. Returns the number of characters copied; a missing id or a
// buffer of size 0 gives 0 (and an empty buffer when size > 0).
int loadString(int id, char* buffer, int size);
// The whole string-table text of an id; empty when missing.
std::string loadString(int id);

// Image resources (bitmaps, icons, cursors) are kept as plain text images:
// PBM/PGM/PPM in their text forms (P1, P2, P3) or XPM. This decodes one into
// 0x00RRGGBB pixels (Pixmap order) with a mask of opaque pixels (XPM "None" is
// transparent; the other formats are opaque everywhere). Hot spot of a cursor:
// the XPM hot spot values when given, else (0, 0).
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width x height, rows top to bottom
    std::vector<std::uint8_t> opaque;   // 1 where the pixel is drawn
    int hotX = 0;
    int hotY = 0;
};
// False (and an empty image) for text that is not one of those formats or is
// malformed: sizes are checked against the data before anything is allocated.
// A device-independent bitmap (a 40-byte information header, the colour table
// for 1, 4 and 8 bits per pixel, then bottom-up rows padded to 4 bytes; 1, 4,
// 8, 24 or 32 bits per pixel, uncompressed) is decoded as well.
bool decodeImage(std::span<const unsigned char> bytes, DecodedImage& out);
inline bool decodeImage(std::string_view text, DecodedImage& out) {
    return decodeImage(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()),
                                                      text.size()),
                       out);
}
// Largest width or height accepted by the decoder.
inline constexpr int kMaxImageSide = 8192;

// The image as a device-independent bitmap: the 40-byte information header
// (width, positive height, 1 plane, 24 bits, no compression, the image size)
// and the bottom-up rows of blue, green, red bytes padded to 4 bytes. Bitmap
// resources are registered in this form.
std::vector<unsigned char> encodeDib(const DecodedImage& image);

}  // namespace desktop
