/*
 * Keeps the lasting settings in one packed byte block and moves it whole between memory and the
 * registry. The accessors build values byte by byte at the offsets of pref and do no range checks,
 * so callers must pass offsets that fit. At start-up the defaults go in first, a stored block of
 * the right type and size replaces them, and the recent-file list is then filled from the result.
 * Shutdown runs the other way: the list goes into the block before the block is written.
 */
#include "app/preferences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/default_settings.h"
#include "app/recent_files.h"
#include "records/record_codec.h"
#include "planview/drawing_grid.h"
#include "desktop/registry.h"
#include "desktop/resources.h"

namespace dt = desktop;

PreferencesBlock preferences;

namespace {

constexpr const char* kEditionName = "Lumbrix";
// Part of the registry key path, so a changed value makes the program look under another key and
// no longer find the block stored before.
constexpr double kVersion = 6.0002;
// The list words (data handle, lock count, capacity) of the contour-line record.
constexpr std::size_t kContourListWords = 120;
// Three words of 4 bytes each.
constexpr std::size_t kContourListWordsSize = 12;
// The face of the contour labels.
constexpr int kTextLabelFace = 20010;

// Only adds bits, so characters already in the set stay. A comma, code 44, sets bit 4 of byte 5 of
// the set.
void setSeparators(PreferencesBlock& block, std::size_t at) {
    for (unsigned char c : {'\r', '\n', '\t', ' ', ',', ';'}) block.setBit(at, c);
}

}  // namespace

PreferencesBlock::PreferencesBlock() { setI32(pref::BlockSize, static_cast<std::int32_t>(kPreferencesSize)); }

std::int32_t PreferencesBlock::i32(std::size_t at) const {
    std::uint32_t v = 0;
    // Starts at the highest byte, so the lowest address ends up in the lowest bits: the bytes 10
    // 27 00 00 (hex) give 10000.
    for (int k = 3; k >= 0; --k) v = v << 8 | bytes_[at + static_cast<std::size_t>(k)];
    return static_cast<std::int32_t>(v);
}

void PreferencesBlock::setI32(std::size_t at, std::int32_t value) {
    // Shifting the unsigned form keeps negative values exact: -1 is stored as four FF bytes.
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t k = 0; k < 4; ++k) bytes_[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

double PreferencesBlock::f64(std::size_t at) const {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = v << 8 | bytes_[at + static_cast<std::size_t>(k)];
    double d;
    // Copies the bit pattern instead of casting a pointer, because fields may lie at odd offsets
    // such as 9161, where a double is not aligned.
    std::memcpy(&d, &v, sizeof d);
    return d;
}

void PreferencesBlock::setF64(std::size_t at, double value) {
    std::uint64_t v;
    std::memcpy(&v, &value, sizeof v);
    for (std::size_t k = 0; k < 8; ++k) bytes_[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

std::string PreferencesBlock::text(std::size_t at, std::size_t size) const {
    const auto* begin = reinterpret_cast<const char*>(bytes_.data() + at);
    // The length is bounded by the field, so a text that fills it without a closing zero does not
    // run into the next field.
    return std::string(begin, strnlen(begin, size));
}

void PreferencesBlock::setText(std::size_t at, std::size_t size, const std::string& text) {
    // Clearing the whole field first supplies the closing zero and removes the tail of a longer
    // earlier text. The size must be at least 1; a field of 32 bytes takes up to 31 characters.
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), size, 0);
    std::memcpy(bytes_.data() + at, text.data(), std::min(text.size(), size - 1));
}

// Overwrites just the fields listed here; the others, such as the default item records, keep what
// the block already holds.
void setFactoryPreferences(PreferencesBlock& b, bool imperial) {
    // Imperial lengths are whole feet in metres: a 3 ft contour step, a 33 ft
    // grid and labels 3 1/3 ft high at the plan scale.
    const double contourStep = imperial ? 0.9144 : 1.0;
    const double gridStep = imperial ? 10.0584 : 10.0;
    const double labelHeight = imperial ? 1.058333 : 1.0;
    const std::int32_t lengthUnit = imperial ? 10 : 3;
    b.setI32(pref::BlockSize, static_cast<std::int32_t>(kPreferencesSize));
    // The 32 slots of 260 bytes fill 8320 bytes from offset 840, ending exactly where
    // DisplayChoice begins at 9160.
    for (std::size_t slot = 0; slot < 32; ++slot)
        b.setText(pref::RecentPaths + slot * pref::RecentPathSize, pref::RecentPathSize, "");
    b.setU8(pref::XyzDecimal, '.');
    b.setU8(pref::XyzThousands, 0);
    setSeparators(b, pref::XyzSeparators);
    b.setText(pref::XyzColumns, 256, "DXYZ");
    b.setU8(pref::PntDecimal, '.');
    b.setU8(pref::PntThousands, 0);
    setSeparators(b, pref::PntSeparators);
    b.setText(pref::PntColumns, 256, "XYZ");
    b.setU8(pref::DisplayChoice, 2);
    b.setF64(pref::ContourInterval, contourStep);
    b.setI32(pref::ContourLabelSpacing, 5);
    for (std::size_t k = 0; k < 12; ++k) b.setU8(pref::ViewSwitches + k, 1);
    b.setF64(pref::TiltStep, 3.0);
    b.setF64(pref::TurnStep, 3.0);
    b.setI32(pref::MeshSetting, 56);
    b.setI32(pref::LengthUnit, lengthUnit);
    b.setI32(pref::AngleUnit, 0);
    b.setI32(pref::AngleDecimals, 2);
    b.setI32(pref::LengthDecimals, 2);
    b.setI32(pref::DialogDecimals, 2);
    b.setI32(pref::DimensionLengthUnit, lengthUnit);
    b.setI32(pref::DimensionLengthDecimals, 2);
    b.setI32(pref::DimensionAngleUnit, 0);
    b.setI32(pref::DimensionAngleDecimals, 2);
    b.setU8(pref::MetricFlag, 1);
    GridSettings grid;
    grid.step1 = grid.step2 = gridStep;
    grid.useGravity = 0;
    grid.show = 1;
    grid.snap = 0;
    // The writer spans the whole block, so the grid's offset counts from the start of the block
    // and not from the grid record.
    RecordWriter w(b.data(), kPreferencesSize, ByteOrder::Little);
    putGridSettings(w, pref::GridSettings, grid);
    b.setU8(pref::BackupCopy, 1);
    b.setI32(pref::AutosaveMode, 2);
    b.setI32(pref::AutosaveSteps, 10);
    b.setI32(pref::AutosaveSeconds, 600);
    // Sets the lowest bit alone and keeps the other flags as they were.
    b.setI32(pref::AutosaveFlags, b.i32(pref::AutosaveFlags) | 1);
    b.setText(pref::ContourLabelFont, 32, dt::loadString(kTextLabelFace));
    b.setI32(pref::ContourLabelStyle, 1);
    b.setI32(pref::SectionAnchor, 1);
    b.setI32(pref::ScanLabelValue, 1);
    b.setF64(pref::ContourLabelHeight, labelHeight);
    b.setF64(pref::PlateauSlope1, 45.0);
    b.setF64(pref::PlateauSlope2, 45.0);
    b.setText(pref::PlotterName, 32, "Unknown");
    b.setI32(pref::PlotLanguage, 1);
    b.setI32(pref::PaperChoice, 2);
    b.setF64(pref::PlotWidth, 1180.0);
    b.setF64(pref::PlotHeight, 860.0);
    for (std::size_t k = 0; k < 4; ++k) b.setF64(pref::PlotMargins + 8 * k, 0.0);
    const std::int32_t pens = 8;
    b.setI32(pref::PenCount, pens);
    b.setI32(pref::PlotterUnitsPerMm, 40);
    b.setI32(pref::PlotOptions, 0);
    b.setI32(pref::BaudIndex, 8);
    b.setI32(pref::DataBitsIndex, 3);
    b.setI32(pref::StopBitsIndex, 0);
    b.setI32(pref::ParityIndex, 2);
    b.setI32(pref::Handshake, 0);
    b.setI32(pref::Port, 0);
    b.setI32(pref::Destination, 0);
    // Entry n lies at index n - 1. The pen numbers run through 1 to 8 again and again: entry 8
    // gets pen 8, entry 9 gets pen 1 and entry 99 gets pen 3. The colour is n itself.
    for (std::size_t n = 1; n <= pref::PenTableSize; ++n) {
        const auto i = static_cast<std::int32_t>(n);
        b.setI32(pref::PenNumbers + 4 * (n - 1), (i - 1) % pens + 1);
        b.setF64(pref::PenWidths + 8 * (n - 1), 0.2);
        b.setI32(pref::PenColours + 4 * (n - 1), i);
    }
    b.setI32(pref::PrintPaperSize, 9);
    b.setI32(pref::PrintOrientation, 1);
    for (std::size_t k = 0; k < 4; ++k) b.setI32(pref::PageMargins + 4 * k, 0);
    b.setI32(pref::PlanPaperColour, 91);
    b.setI32(pref::ViewPaperColour, 91);
}

std::string preferencesKeyPath() {
    char key[128];
    // %g prints up to six significant digits, so the version appears in the path as 6.0002; a
    // version with more digits would be rounded and could share a key with another.
    std::snprintf(key, sizeof key, "Software\\Quenlot\\%s\\%g", kEditionName, kVersion);
    return key;
}

void copyPreferences(PreferencesBlock& target, const PreferencesBlock& source) {
    // The stored block holds no live lists: every list and handle word of its
    // records is zero, so the plain bytes are the whole assignment.
    if (&target != &source) std::memcpy(target.data(), source.data(), kPreferencesSize);
}

void loadPreferences() {
    // The stored bytes are read into a scratch block, so a failed or short read leaves the global
    // settings untouched.
    auto scratch = std::make_unique<PreferencesBlock>();
    dt::HKEY key = nullptr;
    bool created = false;
    // Opens the key or makes it when it is absent. A key made just now holds no value, so the
    // query below is skipped.
    if (dt::regCreateKey(dt::HKEY_CURRENT_USER, preferencesKeyPath().c_str(), &key, &created) != dt::kRegOk)
        return;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // The first query passes no buffer and fetches only type and size; a block of any other length
    // would not match the offsets and is ignored.
    const bool fits = !created &&
                      dt::regQueryValue(key, kPreferencesValueName, &type, nullptr, &size) == dt::kRegOk &&
                      type == dt::kRegBinary && size == kPreferencesSize;
    // The second query fetches the bytes, and the size is checked again in case the value changed
    // between the two calls.
    if (fits && dt::regQueryValue(key, kPreferencesValueName, &type, scratch->data(), &size) == dt::kRegOk &&
        size == kPreferencesSize) {
        // Clears bytes 9873 to 9884 of the scratch block. This must come before the copy, which
        // relies on the list words being zero.
        std::memset(scratch->data() + pref::ContourLineDefault + kContourListWords, 0, kContourListWordsSize);
        copyPreferences(preferences, *scratch);
    }
    dt::regCloseKey(key);
}

void savePreferences() {
    dt::HKEY key = nullptr;
    if (dt::regCreateKey(dt::HKEY_CURRENT_USER, preferencesKeyPath().c_str(), &key) != dt::kRegOk) return;
    // The block is packed and free of pointers, so its raw bytes can be stored as they are.
    dt::regSetValue(key, kPreferencesValueName, dt::kRegBinary, preferences.data(),
                    static_cast<std::uint32_t>(kPreferencesSize));
    dt::regCloseKey(key);
}

// The order matters: defaults loaded after the stored block would overwrite it, and a recent-file
// list filled before loadPreferences would miss the stored paths.
void loadStartupPreferences(dt::HMENU mainMenu) {
    loadDefaultSettings();
    loadPreferences();
    recentFiles.create(mainMenu);
    recentFiles.loadFromPreferences(preferences);
}

void storeShutdownPreferences() {
    // The list must reach the block before the save, or the files opened in this run would be
    // missing at the next start.
    recentFiles.storeToPreferences(preferences);
    savePreferences();
}
