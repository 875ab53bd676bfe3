// The face sections of a terrain-model file against a binary STL writer of
// the same triangles.  The site model of the earth-balance site (an n x n
// height grid, 20 plateaus, 5 roads) is built untimed, as the terrain-model
// writer builds it.  The argument is the grid's side n, not a face count:
// the model's faces grow about as n squared (89 thousand of the six
// classes at 250, 1.27 million at 1000), so each row reports the faces
// written and the time per face, the figure to compare between sizes.
//   BM_WriteFaceSections/grid:<n>   the six face sections (3DBN 1 to 6)
//                                   written into a file as the terrain-model
//                                   writer writes them, again over a model
//                                   they were written from once untimed:
//                                   every timed write does the same work
//   BM_FirstFaceSectionWrite/grid:<n>
//                                   the first write after the model is
//                                   built, as the terrain-model writer does
//                                   once per file: it also pays for the
//                                   fresh memory of the sections' work space
//   BM_StlWritePeer/grid:<n>        the same faces, fanned into triangles,
//                                   written as binary STL by fwrite

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "docfile/library_part.h"
#include "earth_balance_site.h"
#include "platform/file_object.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model.h"
#include "terrain/site_model_open.h"

namespace {

std::string outputPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/lumbrix_bench_" + name;
}

// The site model of the document as the terrain-model writer opens it;
// closed when it goes.
class SiteModel {
public:
    explicit SiteModel(int n) : doc_(n) {
        ok_ = open3DModel(1) && computeEarthBalance(0, nullptr) == 1;
        // No poll for Esc while writing.
        modelProgress() = ModelProgress{1, 0, 1 << 30, 1 << 30, 0};
    }
    ~SiteModel() { close3DModel(1); }
    bool ok() const { return ok_; }

private:
    earthsite::SiteDocument doc_;
    bool ok_ = false;
};

struct Triangle {
    float normal[3];
    float corner[3][3];
};

// The start vertex of a face's edge reference in the face's direction.
Point3D referenceStart(std::int32_t ref) {
    const Site3DHandle e = get3DEdgeOfRef(ref < 0 ? -ref : ref);
    return get3DVertexPoint(ref < 0 ? get3DEdgeEnd(e) : get3DEdgeStart(e));
}

// Every face of the six material classes as a fan of triangles.
std::vector<Triangle> modelTriangles() {
    std::vector<Triangle> triangles;
    for (int i = 0; i < get3DFaceCount(); ++i) {
        Handle face = get3DFace(i);
        const int body = get3DFaceBody(face);
        const Handle refs = get3DFaceEdgeRefs(face);
        if (body < 1 || body > 6 || !refs) continue;
        const int n = get3DFaceEdgeCount(face);
        const auto* r = static_cast<const std::int32_t*>(refs->data);
        const Point3D normal = get3DVertexPoint(get3DFaceNormal(face));
        const Point3D first = referenceStart(r[0]);
        for (int k = 1; k + 1 < n; ++k) {
            const Point3D corners[3] = {first, referenceStart(r[k]), referenceStart(r[k + 1])};
            Triangle t{};
            t.normal[0] = static_cast<float>(normal.x);
            t.normal[1] = static_cast<float>(normal.y);
            t.normal[2] = static_cast<float>(normal.z);
            for (int c = 0; c < 3; ++c) {
                t.corner[c][0] = static_cast<float>(corners[c].x);
                t.corner[c][1] = static_cast<float>(corners[c].y);
                t.corner[c][2] = static_cast<float>(corners[c].z);
            }
            triangles.push_back(t);
        }
    }
    return triangles;
}

// The faces the face sections write: those of the six material classes.
int sectionFaceCount() {
    int n = 0;
    for (int i = 0; i < get3DFaceCount(); ++i) {
        Handle face = get3DFace(i);
        const int body = face ? get3DFaceBody(face) : 0;
        if (body >= 1 && body <= 6) ++n;
    }
    return n;
}

// The time per item of a write of `count` items: the processor time of an
// iteration divided by the count.
benchmark::Counter timePerItem(double count) {
    return benchmark::Counter(count,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The work of a row: the faces written and the bytes of the sections, and
// the time per face.
void reportFaces(benchmark::State& state, int faces, std::int32_t bytes) {
    state.counters["faces"] = faces;
    state.counters["bytes"] = bytes;
    state.counters["per_face"] = timePerItem(faces);
}

// Writes the six face sections of the open model into a new file at path,
// as the terrain-model writer writes them; the bytes written, or -1.
std::int32_t writeSections(const std::string& path) {
    if (createFileWithType(path.c_str()) != 0 || openFile(path.c_str(), -1, nullptr, false) != 0) return -1;
    libraryPartState().writePosition = 0;
    const bool ok = writeFaceBinarySections(0) == PartWriteResult::Written;
    closeFile();
    return ok ? libraryPartState().writePosition : -1;
}

void BM_WriteFaceSections(benchmark::State& state) {
    SiteModel model(static_cast<int>(state.range(0)));
    if (!model.ok()) {
        state.SkipWithError("the site model was not built");
        return;
    }
    const std::string path = outputPath("faces.3DBN");
    beginLibraryPartIo(true);
    modelProgress() = ModelProgress{1, 0, 1 << 30, 1 << 30, 0};
    setBinaryModelEmpty(false);
    // The first write fills the work space the later ones reuse; it is
    // measured by BM_FirstFaceSectionWrite.
    std::int32_t bytes = writeSections(path);
    for (auto _ : state) {
        if (bytes < 0) break;
        bytes = writeSections(path);
    }
    endLibraryPartIo();
    std::remove(path.c_str());
    if (bytes < 0) {
        state.SkipWithError("a face section was not written");
        return;
    }
    reportFaces(state, sectionFaceCount(), bytes);
}

void BM_FirstFaceSectionWrite(benchmark::State& state) {
    const std::string path = outputPath("first_faces.3DBN");
    std::optional<SiteModel> model;
    std::int32_t bytes = 0;
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.reset();
        model.emplace(static_cast<int>(state.range(0)));
        faces = sectionFaceCount();
        beginLibraryPartIo(true);
        setBinaryModelEmpty(false);
        state.ResumeTiming();
        bytes = model->ok() ? writeSections(path) : -1;
        state.PauseTiming();
        endLibraryPartIo();
        std::remove(path.c_str());
        state.ResumeTiming();
        if (bytes < 0) break;
    }
    model.reset();
    if (bytes < 0) {
        state.SkipWithError("the site model was not built or a face section was not written");
        return;
    }
    reportFaces(state, faces, bytes);
}

void BM_StlWritePeer(benchmark::State& state) {
    SiteModel model(static_cast<int>(state.range(0)));
    if (!model.ok()) {
        state.SkipWithError("the site model was not built");
        return;
    }
    const std::vector<Triangle> triangles = modelTriangles();
    const std::string path = outputPath("faces.stl");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            state.SkipWithError("the file cannot be written");
            break;
        }
        const char header[80] = "binary STL";
        const auto count = static_cast<std::uint32_t>(triangles.size());
        bool ok = std::fwrite(header, sizeof header, 1, f) == 1 && std::fwrite(&count, 4, 1, f) == 1;
        const std::uint16_t attributes = 0;
        for (const Triangle& t : triangles)
            ok = ok && std::fwrite(t.normal, sizeof t.normal, 1, f) == 1 &&
                 std::fwrite(t.corner, sizeof t.corner, 1, f) == 1 && std::fwrite(&attributes, 2, 1, f) == 1;
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            state.SkipWithError("the STL write failed");
            break;
        }
    }
    std::remove(path.c_str());
    const auto count = static_cast<double>(triangles.size());
    state.counters["triangles"] = count;
    state.counters["per_triangle"] = timePerItem(count);
}

}  // namespace

BENCHMARK(BM_WriteFaceSections)
    ->ArgName("grid")
    ->Arg(250)
    ->Arg(500)
    ->Arg(750)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFaceSectionWrite)->ArgName("grid")->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlWritePeer)->ArgName("grid")->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
