#pragma once
// The per-band visibility buffers of the shaded 3D renderer and the two
// triangle rasterisers that fill them.
//
// Per pixel of the band's raster rows there is a pixel record (the nearest
// accepted surface, its elevation and feature) and a list of fragments
// sorted by absolute depth, in which the opaque feature tops and the faces
// of the cut, slope and site boundary volumes are layered (a negative depth
// enters a volume, a positive one leaves it). The fragment rasteriser fills
// the lists; the surface rasteriser writes the pixel records and the shaded
// image and asks the lists whether a surface point lies inside a volume.
//
// Both rasterisers fill the half-open projected triangle: the pixels whose
// centres (whole column and row numbers) lie inside it, or on a top or left
// edge. Triangles that share an edge cover each centre along it once, and a
// triangle seen edge-on (no area on the screen) draws nothing.
//
// Pixel index = column + (row - rasterTop) x width. Everything lives for one
// band: allocBandBuffers .. freeBandBuffers.
//
// The pixel records are cleared lazily, in runs of kClearRunPixels records
// along the buffer: clearing only marks the runs, and a marked run is filled
// with fresh records when the surface rasteriser or a fragment first reaches
// it, or all at once when pixels() hands the records out. A dense terrain's
// pixels are thus written while their cache lines are in use anyway, and the
// pixels nothing reaches are written once, at the first read.
#include <cstdint>
#include <vector>

#include "platform/value_records.h"
#include "platform/memory.h"
#include "view3d/render_projection.h"

// Every word of a fresh pixel record: the byte 125 repeated.
inline constexpr std::int32_t kEmptyPixelWord = 2105376125;
// The elevation of a pixel that a stencil fragment opened for volumes.
inline constexpr std::int32_t kStencilElevation = 2113929215;

struct PixelRecord {
    std::int32_t depth;       // integer depth of the accepted surface; kEmptyPixelWord: none
    std::int32_t elevation;   // world z x 100 truncated; kEmptyPixelWord: not computed
    std::int32_t featureRef;  // accepted feature reference; -1: none
};
static_assert(sizeof(PixelRecord) == 12);

// Flag bits of a fragment.
namespace FragmentFlag {
inline constexpr std::uint16_t ExitFromOutside = 0x8000;  // a volume exit seen from outside
inline constexpr std::uint16_t ListEnd = 0x4000;          // the list ends at this fragment
inline constexpr std::uint16_t Crossed = 0x2000;          // crossed by the current surface group
inline constexpr std::uint16_t GroupMask = 0x0FFF;        // the group that set Crossed
}  // namespace FragmentFlag

struct Fragment {
    std::int32_t depth;       // integer depth times the face's sign; below 1: the bare sign
    std::int16_t intensity;   // ramp entry 0 .. 299
    std::uint16_t flags;      // FragmentFlag bits
    std::int32_t featureRef;  // feature index in the low 20 bits, face number above
    std::int32_t next;        // next fragment, -1 at the end
};
static_assert(sizeof(Fragment) == 16);

// A feature reference: the feature index and the face (0 the feature's top,
// n its wall or face n).
inline constexpr std::int32_t kFeatureIndexMask = 0xFFFFF;
inline constexpr std::int32_t makeFeatureRef(int feature, int face) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(face) << 20) |
                                     (static_cast<std::uint32_t>(feature) & kFeatureIndexMask));
}
inline constexpr int featureIndexOf(std::int32_t ref) { return ref & kFeatureIndexMask; }
inline constexpr int faceNumberOf(std::int32_t ref) {
    return static_cast<int>(static_cast<std::uint32_t>(ref) >> 20);
}

// Fragments in segments of 16384; fragment f is slot f mod 16384 of segment
// f / 16384. Fragments are never freed one by one.
inline constexpr int kFragmentSegmentShift = 14;
inline constexpr std::int32_t kFragmentsPerSegment = 1 << kFragmentSegmentShift;
inline constexpr std::int32_t kSegmentTableStart = 256;
inline constexpr std::int32_t kSegmentTableGrowth = 64;

struct FragmentStore {
    Handle segmentTable = nullptr;  // tableSize Handles, each of one segment
    std::int32_t tableSize = 0;
    std::int32_t segmentCount = 0;
    std::int32_t fragmentCount = 0;

    Fragment& at(std::int32_t f) {
        Handle segment = handleData<Handle>(segmentTable)[f >> kFragmentSegmentShift];
        return handleData<Fragment>(segment)[f & (kFragmentsPerSegment - 1)];
    }
    const Fragment& at(std::int32_t f) const { return const_cast<FragmentStore*>(this)->at(f); }
    // A new zero-filled fragment; its index.
    std::int32_t allocate();
};

// The records of one lazily cleared run.
inline constexpr int kClearRunShift = 6;
inline constexpr std::int32_t kClearRunPixels = 1 << kClearRunShift;

// The band's buffers.
struct BandBuffers {
    std::int32_t width = 0;
    std::int32_t rows = 0;
    Handle pixelRecords = nullptr;   // width x rows PixelRecord
    Handle fragmentHeads = nullptr;  // width x rows int32, -1 = empty
    FragmentStore store;
    // Surface group counter: 1 at the start of a band, advanced after the
    // terrain pass and after each block model.
    std::int32_t surfaceGroup = 1;

    // Per run of kClearRunPixels records: 1 while the run is still to be
    // cleared; anyUncleared while any run is.
    std::vector<std::uint8_t> unclearedRuns;
    bool anyUncleared = false;

    // The pixel records, every one cleared.
    PixelRecord* pixels() {
        if (anyUncleared) clearMarkedRuns();
        return handleData<PixelRecord>(pixelRecords);
    }
    // The records of pixels [first, last], cleared where marked; the
    // records themselves, of which only those are ready.
    PixelRecord* pixelsClearedOver(std::int32_t first, std::int32_t last) {
        if (anyUncleared) clearRunsOver(first, last);
        return handleData<PixelRecord>(pixelRecords);
    }
    // Marks every record to be cleared.
    void markAllUncleared();
    // Clears every marked run.
    void clearMarkedRuns();
    // Clears the marked runs that hold pixels [first, last].
    void clearRunsOver(std::int32_t first, std::int32_t last);
    std::int32_t* heads() { return handleData<std::int32_t>(fragmentHeads); }
};

// What the fragment rasteriser does per pixel.
enum class FragmentMode {
    ZInsert = 0,        // opaque tops: keep the nearest as the list's only head
    LayeredInsert = 1,  // volumes: insert by depth (insertFragment)
    Erase = 2,          // unlink the fragment of the reference (removeFeatureFragment)
};

// Which pixels the surface rasteriser accepts (always only nearer ones).
enum class SurfaceMode {
    OutsideVolumes = 0,  // only where insideVolumeCount finds no enclosing volume
    PlainZ = 1,          // every nearer pixel
    MarkOnly = 2,        // none, but the crossing marks of insideVolumeCount are set
};

// Allocates the band's buffers for width x rows pixels (taking again the
// memory of buffers not yet freed) and resets the feature table and the
// fragment store; the surface group counter becomes 1.
void allocBandBuffers(int width, int rows);
// Frees the feature table and every buffer of the band.
void freeBandBuffers();

// The darkest ramp entry a lit surface shows: a face turned from the light
// stays in a shade of its colour.
inline constexpr int kDarkestShade = 90;
// The ramp entry of a light factor: from kDarkestShade at 0 (and below)
// rising evenly to the feature's own colour (entry 150) at 0.5, then
// trunc(300 d) up to 1, 299 above.
int lightIntensity(double d);

// The fragment rasteriser, for feature tops, walls and volume faces: the
// triangle's pixels get fragments of the reference, shaded by the light
// factors of the vertices, with the sign (-1 entering a volume, 1 leaving
// it).
void rasterizeTriangle(const Point3D vertices[3], const double lightFactors[3], std::int32_t featureRef,
                       FragmentMode mode, int sign);
// A corner of a surface triangle already projected (projectToPixel), with
// the values the surface rasteriser interpolates: its light factor and world
// z. Grids project each shared point once and hand the corners on.
struct SurfaceVertex {
    PixelPoint p;
    double light = 0.0;
    double z = 0.0;
};

// The surface rasteriser, for terrain, slope and block-model surfaces:
// accepted pixels get the feature reference (feature index and face number)
// in their pixel record and the shaded colour of the feature's ramp in the
// shaded image.
void rasterizeSurfaceTriangle(const Point3D vertices[3], const double lightFactors[3], std::int32_t featureRef,
                              int group, SurfaceMode mode);
// The same for corners already projected.
void rasterizeSurfaceTriangle(const SurfaceVertex corners[3], std::int32_t featureRef, int group,
                              SurfaceMode mode);
void rasterizeSurfaceTriangle(const SurfaceVertex& a, const SurfaceVertex& b, const SurfaceVertex& c,
                              std::int32_t featureRef, int group, SurfaceMode mode);
// Empties the lists of the triangle's pixels whose first fragment belongs to
// the feature.
void eraseFeatureInTriangle(const Point3D vertices[3], int feature);

// Layered insert of a fragment of signed depth into a pixel's list.
void insertFragment(int pixel, std::int32_t depth, int intensity, std::int32_t featureRef);
// Unlinks the first fragment of the pixel's list with that reference.
void removeFeatureFragment(int pixel, std::int32_t featureRef);
// Whether a surface point at depth P of group g lies outside every volume
// of the pixel's list, marking the exits it crosses.
bool insideVolumeCount(int pixel, std::int32_t depth, int group);

// After the volume passes: marks in every list the volume exits seen from
// outside.
void markVolumeExits();
// After the terrain and slope passes: cuts every list after the first
// crossed exit.
void trimCrossedLists();
