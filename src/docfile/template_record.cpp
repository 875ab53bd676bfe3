// The raster template record 190 (older form 90): the template's sizes,
// placement, angle and shown flag in a 104-byte head, followed by the
// template's compressed code. A shown template is compressed for the save
// and its code released again once it is written.
#include "docfile/template_record.h"

#include <vector>

#include "database/document_record.h"
#include "docfile/document_file_services.h"
#include "docfile/element_blocks.h"
#include "docfile/reader_support.h"
#include "database/template_image.h"
#include "database/view_bitmaps.h"
#include "docfile/template_code.h"

namespace {

constexpr std::int16_t kTemplateRecord = 190;
constexpr std::int16_t kOldTemplateRecord = 90;
constexpr std::int32_t kHeadSize = 104;
constexpr std::int32_t kOldHeadSize = 88;
constexpr std::int32_t kLargestSide = 65535;
// The turned image's box is at most the source's diagonal.
constexpr std::int32_t kLargestShownSide = 92682;

bool sideValid(std::int32_t v, std::int32_t largest) { return v > 0 && v <= largest; }

// A record is written only for a template that holds an image: the load
// count comes with the document's settings and may be set in a document
// whose template is gone, and a record without sizes would not read back.
bool holdsTemplate(DocumentRecord& doc) {
    if (doc.rasterTemplate.loadCount == 0) return false;
    const RasterTemplate& image = documentTemplate(&doc);
    return sideValid(image.sourceWidth, kLargestSide) && sideValid(image.sourceHeight, kLargestSide);
}

}  // namespace

bool serializeTemplateRecord(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    const RasterTemplateState& t = doc.rasterTemplate;
    if (!holdsTemplate(doc)) return true;
    RasterTemplate& image = documentTemplate(&doc);
    if (t.shown && !huffmanCompress(image.sourceBits.data(), image.sourceBits.size(), image.code))
        image.code.clear();
    if (image.code.size() > static_cast<std::size_t>(INT32_MAX - kHeadSize - 8)) return false;
    const auto length = static_cast<std::int32_t>(image.code.size());
    const std::int32_t payload = paddedLength(length);
    std::int32_t at = 0;
    if (!reserveHead(p, kHeadSize, at) || !reserveBlockSpace(p.block, p.offset, payload)) return false;
    const TemplateBitmap& b = doc.viewBitmaps.raster;
    // The code travels in the block behind its head; pass 2 writes both.
    RecordWriter w = blockWriter(p.block, at, kHeadSize + payload);
    w.putI32(8, image.pixelMode);
    for (int k = 0; k < 4; ++k) w.putI32(12 + 4 * k, b.deviceRect[k]);
    w.putI32(28, b.width);
    w.putI32(32, b.height);
    w.putI32(36, t.lockState);
    for (int k = 0; k < 4; ++k) w.putF64(40 + 8 * k, b.worldCorners[k]);
    w.putU8(72, t.shown);
    w.putI32(76, length);
    w.putI32(80, kHeadSize);
    w.putI32(88, image.sourceWidth);
    w.putI32(92, image.sourceHeight);
    w.putF64(96, image.angle);
    if (length > 0) w.putBytes(kHeadSize, image.code.data(), image.code.size());
    finishHead(p.block, at, kTemplateRecord, kHeadSize + payload);
    p.offset += payload;
    total += kHeadSize + payload;
    return w.ok();
}

bool writeTemplateRecord(DocumentRecord& doc, StreamPass2& p) {
    const RasterTemplateState& t = doc.rasterTemplate;
    if (!holdsTemplate(doc)) return true;
    RecordReader head = headReader(p, kHeadSize);
    const std::int32_t length = head.getI32(76);
    if (!head.ok() || !copyHead(p, kHeadSize + paddedLength(length))) return false;
    // A shown template keeps only its bitmap.
    if (t.shown) documentTemplate(&doc).code.clear();
    return true;
}

bool readTemplateRecord(std::int32_t file, Handle buffer) {
    const std::int16_t type = peekType(file, buffer, {kTemplateRecord, kOldTemplateRecord});
    if (!type) return false;
    const std::int32_t headSize = type == kTemplateRecord ? kHeadSize : kOldHeadSize;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, headSize, bytes);
    const std::int32_t pixelMode = r.getI32(8);
    const std::int32_t shownWidth = r.getI32(28), shownHeight = r.getI32(32), placement = r.getI32(36);
    const std::int32_t length = r.getI32(76);
    const std::int32_t sourceWidth = type == kTemplateRecord ? r.getI32(88) : shownWidth;
    const std::int32_t sourceHeight = type == kTemplateRecord ? r.getI32(92) : shownHeight;
    const double angle = type == kTemplateRecord ? r.getF64(96) : 0.0;
    // Everything that sizes memory is checked against the record first.
    if (!r.ok() || (pixelMode != 0 && pixelMode != 1) || placement < 0 || placement > 2 || length < 0 ||
        paddedLength(length) > streamBytesLeft() || !sideValid(sourceWidth, kLargestSide) ||
        !sideValid(sourceHeight, kLargestSide) || !sideValid(shownWidth, kLargestShownSide) ||
        !sideValid(shownHeight, kLargestShownSide))
        return false;
    std::vector<std::uint8_t> code(static_cast<std::size_t>(paddedLength(length)));
    if (!code.empty() && !readIntoBlock(file, paddedLength(length), code.data())) return false;
    code.resize(static_cast<std::size_t>(length));
    RasterTemplateState& t = currentDocument->rasterTemplate;
    RasterTemplate& image = documentTemplate(currentDocument);
    TemplateBitmap& b = currentDocument->viewBitmaps.raster;
    image.pixelMode = pixelMode;
    for (int k = 0; k < 4; ++k) b.deviceRect[k] = r.getI32(12 + 4 * k);
    b.width = shownWidth;
    b.height = shownHeight;
    t.lockState = placement;
    b.displayState = placement;
    for (int k = 0; k < 4; ++k) b.worldCorners[k] = r.getF64(40 + 8 * k);
    t.shown = r.getU8(72) != 0 ? 1 : 0;
    image.sourceWidth = sourceWidth;
    image.sourceHeight = sourceHeight;
    image.angle = angle;
    image.code = std::move(code);
    image.sourceBits.clear();
    ++t.loadCount;
    if (t.shown) expandTemplate();
    updateTemplateMenuState();
    return true;
}
