// The PARD section: the parameters the host offers for the placed terrain
// (its size A and B, the display switches, pens and materials), mirrored
// from the document's library-part options and read back from them when a
// terrain-model file is opened.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "database/document_record.h"
#include "records/record_codec.h"
#include "docfile/library_part.h"
#include "platform/alerts.h"
#include "platform/file_object.h"
#include "platform/log_stream.h"

namespace {

constexpr std::int32_t kParameterHeaderSize = 144;
constexpr std::int32_t kParameterRecordSize = 24;
constexpr std::int16_t kParameterCount = 20;
constexpr int kParameterNameSize = 8;
constexpr int kTextList2DNames = 11001;
constexpr int kTextList3DNames = 11006;

enum ParameterType : std::int16_t {
    kTypeLength = 2,
    kTypeMaterial = 9,
    kTypePen = 11,
    kTypeSwitch = 13,
};

using Options = DocumentSettings::LibraryPartParameters;

// The 18 parameters after A and B in file order, with the option each
// mirrors: an int16 word or an int32 pen.
struct Parameter {
    const char* name;
    std::int16_t type;
    std::int16_t Options::*word;
    std::int32_t Options::*pen;
};
const Parameter kParameters[] = {
    {"threeD", kTypeSwitch, &Options::threeD, nullptr},   {"DDDmesh", kTypeSwitch, &Options::DDDmesh, nullptr},
    {"DDDcont", kTypeSwitch, &Options::DDDcont, nullptr}, {"DDDbox", kTypeSwitch, &Options::DDDbox, nullptr},
    {"scal", kTypeSwitch, &Options::scal, nullptr},       {"bound", kTypeSwitch, &Options::bound, nullptr},
    {"contr", kTypeSwitch, &Options::contr, nullptr},     {"labels", kTypeSwitch, &Options::labels, nullptr},
    {"work", kTypeSwitch, &Options::work, nullptr},       {"hot", kTypeSwitch, &Options::hot, nullptr},
    {"cmesh", kTypePen, nullptr, &Options::cmesh},        {"ccont", kTypePen, nullptr, &Options::ccont},
    {"mterr", kTypeMaterial, &Options::mterr, nullptr},   {"mplat", kTypeMaterial, &Options::mplat, nullptr},
    {"mroad", kTypeMaterial, &Options::mroad, nullptr},   {"mpath", kTypeMaterial, &Options::mpath, nullptr},
    {"mhole", kTypeMaterial, &Options::mhole, nullptr},   {"mside", kTypeMaterial, &Options::mside, nullptr},
};

// Appends the list's texts, each with its zero, and adds their bytes to the
// running count; the number of bytes appended.
std::int32_t collectParameterDescriptions(int headId, std::vector<std::uint8_t>& buffer, std::int32_t& count) {
    const std::size_t before = buffer.size();
    for (const std::string& text : loadTextList(headId)) {
        buffer.insert(buffer.end(), text.begin(), text.end());
        buffer.push_back(0);
    }
    const auto added = static_cast<std::int32_t>(buffer.size() - before);
    count += added;
    return added;
}

void encodeParameterRecord(std::uint8_t* out, std::int16_t type, double value, const char* name) {
    RecordWriter w(out, kParameterRecordSize, ByteOrder::Little);
    w.putZero(0, kParameterRecordSize);
    w.putI32(0, kParameterRecordSize);
    w.putI16(4, type);
    w.putF64(8, value);
    // At most 7 characters and a zero.
    w.putBytes(16, name, std::min<std::size_t>(std::strlen(name), kParameterNameSize - 1));
}

double optionValue(const Options& options, const Parameter& p) {
    return p.word ? static_cast<double>(options.*(p.word)) : static_cast<double>(options.*(p.pen));
}

void logIgnoredValue(const char* name, double value) {
    char text[160];
    std::snprintf(text, sizeof text, "terrain-model parameter %s: value %g ignored, it does not fit\n", name,
                  value);
    globalLogStream().putString(text);
}

// Stores the value, truncated toward zero, into the option; a value that is
// not finite or does not fit the option's field is ignored.
void storeOption(Options& options, const Parameter& p, double value) {
    const double whole = std::trunc(value);
    const double low = p.word ? std::numeric_limits<std::int16_t>::min()
                              : std::numeric_limits<std::int32_t>::min();
    const double high = p.word ? std::numeric_limits<std::int16_t>::max()
                               : std::numeric_limits<std::int32_t>::max();
    if (!std::isfinite(whole) || whole < low || whole > high) {
        logIgnoredValue(p.name, value);
        return;
    }
    if (p.word)
        options.*(p.word) = static_cast<std::int16_t>(whole);
    else
        options.*(p.pen) = static_cast<std::int32_t>(whole);
}

const Parameter* parameterNamed(const char* name) {
    for (const Parameter& p : kParameters) {
        std::size_t k = 0;
        while (p.name[k] && name[k] &&
               std::tolower(static_cast<unsigned char>(p.name[k])) ==
                   std::tolower(static_cast<unsigned char>(name[k])))
            ++k;
        if (!p.name[k] && !name[k]) return &p;
    }
    return nullptr;
}

}  // namespace

namespace {
constexpr int kTextListBase = 11000;
// A list never runs longer than this, even without its closing text.
constexpr int kMaxListTexts = 200;
}  // namespace

// The texts of the list named by the head text: its leading number k (at
// most three digits) names the first text 11000 + k; the list ends before
// the first text whose first or second character is '%'.
std::vector<std::string> loadTextList(int headId) {
    std::vector<std::string> list;
    char text[256] = {};
    long first = 0;
    if (loadEditionString(headId, text, sizeof text) <= 0 || std::sscanf(text, "%3ld", &first) != 1 ||
        first < 0)
        return list;
    for (int k = 0; k < kMaxListTexts; ++k) {
        const int length = loadEditionString(kTextListBase + static_cast<int>(first) + k, text, sizeof text);
        // An empty text is an empty line; only the closing text ends the list.
        if (length > 0 && (text[0] == '%' || text[1] == '%')) break;
        list.emplace_back(text);
    }
    return list;
}

bool writeParameterRecord(std::int32_t file, std::int16_t type, double value, const char* name) {
    std::uint8_t record[kParameterRecordSize];
    encodeParameterRecord(record, type, value, name);
    return writeSectionBytes(file, kParameterRecordSize, record);
}

bool writeParameterSection(std::int32_t file) {
    if (!currentDocument) return false;
    const Options& options = currentDocument->settings.libraryPart;
    LibraryPartState& s = libraryPartState();
    // The descriptions: two zeros for A and B, the 2D names and the 3D names.
    std::vector<std::uint8_t> descriptions(2, 0);
    std::int32_t count = 2;
    collectParameterDescriptions(kTextList2DNames, descriptions, count);
    collectParameterDescriptions(kTextList3DNames, descriptions, count);
    const std::int32_t padded = count + (8 - count % 8) % 8;
    descriptions.resize(static_cast<std::size_t>(padded), 0);

    std::int32_t start = 0;
    if (!beginDeferredSection(file, start)) return false;
    std::uint8_t header[kParameterHeaderSize] = {};
    RecordWriter w(header, kParameterHeaderSize, ByteOrder::Little);
    w.putI16(0, kPartMarkLittle);
    w.putI16(2, kPartFormatVersion);
    w.putI32(24, 1);
    w.putI16(34, kParameterCount);
    w.putI32(36, kParameterCount * kParameterRecordSize);
    w.putI32(40, padded);
    w.putI32(44, kParameterHeaderSize + (kParameterCount - 2) * kParameterRecordSize);
    const double* e = s.libraryPartExtent;
    encodeParameterRecord(header + 96, kTypeLength, e[3] - e[0], "A");
    encodeParameterRecord(header + 120, kTypeLength, e[4] - e[1], "B");
    if (!writeSectionBytes(file, kParameterHeaderSize, header)) return false;
    for (const Parameter& p : kParameters)
        if (!writeParameterRecord(file, p.type, optionValue(options, p), p.name)) return false;
    if (!writeSectionBytes(file, padded, descriptions.data())) return false;
    return finishDeferredSection(file, kSlotParameters, kCodeParameters, 0, start);
}

bool readParameterSection(std::int32_t file) {
    if (!currentDocument) return false;
    SectionEntry section;
    if (!findSection(file, kCodeParameters, section)) return false;
    std::uint8_t header[kParameterHeaderSize];
    if (section.length < kSectionHeaderSize + kParameterHeaderSize ||
        !readPartExact(file, kParameterHeaderSize, header))
        return false;
    std::int16_t word = 0;
    std::memcpy(&word, header, 2);
    swapLibraryPartFields(header, kSwapParameterHeader, word);
    std::int16_t n = 0;
    std::memcpy(&n, header + 34, 2);
    if (n <= 2) return true;
    // The records must lie inside the section.
    const std::int64_t records = static_cast<std::int64_t>(n - 2) * kParameterRecordSize;
    if (kSectionHeaderSize + kParameterHeaderSize + records > section.length) return false;
    Options& options = currentDocument->settings.libraryPart;
    for (int k = 0; k < n - 2; ++k) {
        std::uint8_t record[kParameterRecordSize];
        if (!readPartExact(file, kParameterRecordSize, record)) return false;
        swapLibraryPartFields(record, kSwapParameterRecord, word);
        char name[kParameterNameSize + 1] = {};
        std::memcpy(name, record + 16, kParameterNameSize);
        double value = 0.0;
        std::memcpy(&value, record + 8, 8);
        if (const Parameter* p = parameterNamed(name)) storeOption(options, *p, value);
    }
    return true;
}
