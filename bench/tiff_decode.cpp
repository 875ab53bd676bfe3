// The TIFF reader's G4 decoder against libtiff on the same 10,000 x 10,000
// 1-bit image (written by libtiff, 128 rows a strip, a contour map of
// concentric rings), the whole template load of that file, and a Huffman
// round trip of its bitmap.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "desktop/backend.h"
#include "io/raster_template.h"
#include "docfile/template_code.h"
#include "io/tiff_reader.h"
#include "platform/file_object.h"
#include "platform/program_resources.h"

namespace {

// At 10,000 rows this gives 79 strips: 78 full ones cover 9,984 rows and the last holds the
// remaining 16.
constexpr std::uint32_t kRowsPerStrip = 128;

// Rings every 40 pixels, 2 pixels wide, around the image's centre.
std::string writeRingMap(std::uint32_t side) {
    // The process id keeps two bench runs at the same time from writing over each other's image.
    const std::string path = "/tmp/bench_tiff_decode_" + std::to_string(::getpid()) + "_" +
                             std::to_string(side) + ".tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    // Rounded up to whole bytes: a side of 10,000 takes 1,250 bytes, 10,001 would take 1,251.
    std::vector<std::uint8_t> row((side + 7) / 8);
    const double c = side / 2.0;
    for (std::uint32_t y = 0; y < side; ++y) {
        // The buffer is reused and pixels are only ORed in, so without the clearing the rings of
        // earlier rows would stay.
        std::fill(row.begin(), row.end(), 0);
        for (std::uint32_t x = 0; x < side; ++x) {
            const double d = std::hypot(x - c, y - c);
            // The leftmost pixel is the byte's highest bit: x = 10 sets 0x20 in byte 1. A distance
            // of 81.5 leaves 1.5 and is drawn, 82.0 leaves 2.0 and is not.
            if (std::fmod(d, 40.0) < 2.0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    // Closing writes out the last strip and the directory; the file can't be read back before
    // that.
    TIFFClose(t);
    return path;
}

const std::string& ringMap() {
    // Written at the first call and kept for the process. Each benchmark calls this ahead of its
    // timing loop, so drawing and encoding the rings is never timed.
    static const std::string path = writeRingMap(10000);
    return path;
}

void BM_TiffDecodeG4(benchmark::State& state) {
    const std::string& path = ringMap();
    for (auto _ : state) {
        openFile(path.c_str());
        TiffHeader h;
        TiffImage image;
        readTiffHeader(h);
        if (readImageDirectory(h.firstDirectory, h.byteOrder, h.version, image) != 0)
            state.SkipWithError("read");
        // One row's buffer, overwritten by every row; its allocation is timed, as is the strip
        // buffer's in the libtiff run.
        std::vector<std::uint8_t> row(image.rowBytes);
        for (std::uint32_t r = 0; r < image.length(); ++r)
            readImageRow(image, r, 0, image.rowBytes, row.data());
        benchmark::DoNotOptimize(row.data());
        CloseImag(image);
        closeFile();
    }
}
BENCHMARK(BM_TiffDecodeG4)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LibtiffDecodeG4(benchmark::State& state) {
    const std::string& path = ringMap();
    for (auto _ : state) {
        TIFF* t = TIFFOpen(path.c_str(), "r");
        // The size of a full strip, here 128 x 1,250 = 160,000 bytes, which also has room for the
        // shorter last one.
        std::vector<std::uint8_t> strip(TIFFStripSize(t));
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s)
            TIFFReadEncodedStrip(t, s, strip.data(), static_cast<tmsize_t>(strip.size()));
        benchmark::DoNotOptimize(strip.data());
        TIFFClose(t);
    }
}
BENCHMARK(BM_LibtiffDecodeG4)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenTemplateG4(benchmark::State& state) {
    ensureProgramResources();
    desktop::startDesktop(desktop::BackendKind::headless, {800, 600});
    const std::string& path = ringMap();
    DocumentRecord doc;
    currentDocument = &doc;
    initDocumentDatabase();
    for (auto _ : state) benchmark::DoNotOptimize(openTemplate(path.c_str()));
    // The tables are released while the document is still current, and the pointer is cleared
    // before the local record goes out of scope.
    releaseDocumentDatabase();
    currentDocument = nullptr;
}
BENCHMARK(BM_OpenTemplateG4)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TemplateHuffmanRoundTrip(benchmark::State& state) {
    ensureProgramResources();
    desktop::startDesktop(desktop::BackendKind::headless, {800, 600});
    DocumentRecord doc;
    currentDocument = &doc;
    initDocumentDatabase();
    openTemplate(ringMap().c_str());
    // A copy, which the comparison after the loop uses as the reference.
    const std::vector<std::uint8_t> bits = documentTemplate(&doc).sourceBits;
    std::vector<std::uint8_t> block, back(bits.size());
    for (auto _ : state) {
        huffmanCompress(bits.data(), bits.size(), block);
        huffmanExpand(block, back.data(), back.size());
    }
    // Checked after the loop, so the comparison costs no measured time; it sees the result of the
    // last pass.
    if (back != bits) state.SkipWithError("round trip differs");
    state.counters["code_bytes"] = static_cast<double>(block.size());
    releaseDocumentDatabase();
    currentDocument = nullptr;
}
BENCHMARK(BM_TemplateHuffmanRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
