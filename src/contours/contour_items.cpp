/*
 * Turns the traced contour levels and the slope faces into drawable contour items. computeContours
 * fills a ContourRun from the current document, locks the level table and lets runSteps register
 * pieces and faces, collect candidates and clip both kinds of contour, which leaves lists of
 * visible spans in the run. The two build functions then turn those spans into vertex markers and
 * pass the items through finishItem. The steps share the run and depend on their order, and a step
 * that reports false ends the computation at once.
 */
#include "contours/contour_items.h"

#include <algorithm>
#include <chrono>

#include "contours/contour_breaking.h"
#include "contours/contour_labels.h"
#include "contours/jittered_point_test.h"
#include "contours/slope_face_grid.h"
#include "contours/visible_spans.h"
#include "database/contour_breaks.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/road_records.h"

namespace {

constexpr double kEps = 1e-8;
// One less 1e-8, the counterpart of kEps: a span that ends this close to 1 counts as reaching the
// piece's end.
constexpr double kLastParameter = 0.99999999;

// Kept between runs: a seed fixed once stays in force until setContourJitterSeed is called again.
bool jitterSeedFixed = false;
std::uint32_t jitterSeed = 0;

// The label parameters, asked once per pass.
struct LabelLevels {
    double first = 0.0;
    double interval = 0.0;
    int count = 0;
    LabelLevels() { count = countLabelLevels(first, interval); }
};

void startComputedItem(ContourLine& item, std::uint8_t smooth, double level) {
    initItemFromDefaults(Kind::ContourLine, &item.header, false);
    // Keeps the low half of the flags word that the defaults gave and replaces the high half with
    // the sub-kind.
    item.props.flags = (item.props.flags & 0xFFFFu) | kComputedContourSubKind;
    item.smooth = smooth;
    item.level = level;
}

// The order matters. Feature breaks come first because labels go into the stretches still visible,
// and insertion comes after labelling because placeContourLabels gives the header the link id that
// its labels carry. The working item is then released for the next contour.
void finishItem(ContourLine& item, const LabelLevels& labels) {
    breakContourAtFeatures(&item);
    placeContourLabels(&item, labels.first, labels.interval, labels.count, nullptr);
    insertItem(&item.header);
    freeContourLine(&item);
}

ContourVertex marker(double t, std::uint8_t flags) {
    ContourVertex v;
    v.t = t;
    v.flags = flags;
    v.kind = -1;
    setContourVertexItemId(v, -1);
    return v;
}

// Raises the lock counts of the level table for the run, so that no level,
// line or piece moves while the grid refers to them by index.
class LevelTableLock {
public:
    explicit LevelTableLock(ContourSet& table) : table_(table) { apply(true); }
    ~LevelTableLock() { apply(false); }
    LevelTableLock(const LevelTableLock&) = delete;
    LevelTableLock& operator=(const LevelTableLock&) = delete;

private:
    // Locking and unlocking take the same walk, so the level and line counts must not change while
    // the lock is held, or the two would not balance.
    void apply(bool on) {
        on ? (void)table_.levels.lock() : table_.levels.unlock();
        for (int i = 0; i < table_.levelCount; ++i) {
            ContourLevel* level = table_.levels.elementAt(i);
            if (!level) continue;
            on ? (void)level->lines.lock() : level->lines.unlock();
            for (int j = 0; j < level->lineCount; ++j) {
                ContourLine* line = level->lines.elementAt(j);
                if (line) on ? (void)line->pieces.lock() : line->pieces.unlock();
            }
        }
    }
    ContourSet& table_;
};

int liveFeatureCount() {
    int n = 0;
    ItemHeader h;
    for (int i = 0; i < plateauCount(); ++i) n += getItemHeader(h, Kind::Plateau, i)->state > 0;
    for (int i = 0; i < roadCount(); ++i) n += getItemHeader(h, Kind::Road, i)->state > 0;
    return n;
}

// One step per grid row, per live feature in each of the two face passes of
// its kind,
// and two per level and per slot in each of the span and item passes.
int progressTotal(const ContourRun& run, const ContourSet& table) {
    // With 10 grid rows, 3 live features, 5 levels and 4 valid slots the total is 10 + 6 + 20 + 16
    // = 52. The lower bound of 1 keeps the total usable as a divisor.
    const int slots = static_cast<int>(
        std::count_if(run.slots.begin(), run.slots.end(), [](const FaceSlot& s) { return s.valid; }));
    return std::max(run.N + 2 * liveFeatureCount() + 4 * std::max(table.levelCount, 0) + 4 * slots, 1);
}

// Clipping needs the pieces, faces and candidates registered before it, and the builders need the
// span lists that clipping leaves. The jitter is seeded ahead of both clipping steps.
bool runSteps(ContourRun& run, ContourSet& table) {
    registerContourPieces(run, table);
    fillEmptyCells(run);
    if (!registerSlopeFaces(run)) return false;
    // The face passes now know the slots: the total counts them.
    run.total = progressTotal(run, table);
    if (!collectAllCandidates(run)) return false;
    // Unless a test fixed the seed, the clock's milliseconds seed the jitter.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    seedOutlineJitter(
        jitterSeedFixed
            ? jitterSeed
            : static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    if (!clipTerrainContours(run) || !clipFaceContours(run)) return false;
    return buildTerrainContourItems(run) && buildFaceContourItems(run);
}

}  // namespace

void setContourJitterSeed(bool fixed, std::uint32_t seed) {
    jitterSeedFixed = fixed;
    jitterSeed = seed;
}

void spansToVertexMarkers(const ContourRun& run, int head, ContourPiece& piece) {
    clearContourPieceVertices(&piece);
    int n = 0;
    if (head < 0) {
        setContourPieceVertex(&piece, n++, marker(0.0, ContourMarker::HiddenStart));
        setContourPieceVertex(&piece, n++, marker(1.0, ContourMarker::VisibleStart));
        return;
    }
    // A first span that starts within 1e-8 of 0 supplies the opening marker itself, which avoids
    // two markers at the same place.
    if (run.spans[head].start > kEps)
        setContourPieceVertex(&piece, n++, marker(0.0, ContourMarker::HiddenStart));
    int last = head;
    for (int i = head; i >= 0; i = run.spans[i].next) {
        setContourPieceVertex(&piece, n++, marker(run.spans[i].start, ContourMarker::VisibleStart));
        setContourPieceVertex(&piece, n++, marker(run.spans[i].end, ContourMarker::HiddenStart));
        last = i;
    }
    if (run.spans[last].end < kLastParameter)
        setContourPieceVertex(&piece, n++, marker(1.0, ContourMarker::VisibleStart));
}

// The indices i, j and k address the level table and the run's work records alike, so the table
// must still be as it was when its pieces were registered.
bool buildTerrainContourItems(ContourRun& run) {
    const LabelLevels labels;
    const ContourSet& table = *run.table;
    ContourLine item;
    ContourPiece piece;
    for (int i = 0; i < table.levelCount; ++i) {
        const ContourLevel* level = table.level(i);
        const int lines = level ? level->getLineCount() : 0;
        for (int j = 0; j < lines; ++j) {
            const ContourLine* line = level->line(j);
            startComputedItem(item, 1, line->level);
            // Clipping changes the markers and not the geometry, so the traced line's box still
            // holds.
            std::copy(line->box, line->box + 4, item.box);
            for (int k = 0; k < line->pieceCount; ++k) {
                const ContourPiece& source = *line->pieces.elementAt(k);
                piece.start = source.start;
                piece.startTangent = source.startTangent;
                piece.end = source.end;
                piece.endTangent = source.endTangent;
                spansToVertexMarkers(run, run.work(i, j, k)->spanHead, piece);
                setContourPiece(&item, k, piece);
            }
            finishItem(item, labels);
        }
        // Progress moves once per level, even for one without lines, to match the two steps that
        // progressTotal counts for it.
        if (!run.advance(2)) {
            freeContourPieceVertices(&piece);
            return false;
        }
    }
    freeContourPieceVertices(&piece);
    return true;
}

// These items start with smooth 0, and placeContourLabels places nothing on such a line, so face
// contours get feature breaks but no labels.
bool buildFaceContourItems(ContourRun& run) {
    const LabelLevels labels;
    ContourLine item;
    ContourPiece piece;
    bool done = true;
    for (const FaceSlot& slot : run.slots) {
        if (!slot.valid) continue;
        for (const FacePiece& facePiece : slot.pieces)
            for (const FaceLevelSegment& s : facePiece.segments) {
                // A negative head is an empty span list: nothing of this segment is visible, so no
                // item is made.
                if (s.spanHead < 0) continue;
                startComputedItem(item, 0, s.z);
                setContourBox(&item, std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x),
                              std::max(s.a.y, s.b.y));
                piece.start = s.a;
                piece.end = s.b;
                // With both tangents zero the cubic stays on the straight line between its ends.
                piece.startTangent = piece.endTangent = Point2D{};
                spansToVertexMarkers(run, s.spanHead, piece);
                setContourPiece(&item, 0, piece);
                finishItem(item, labels);
            }
        if (!run.advance(2)) {
            // Leaves the loop instead of returning, so that the piece's vertices are freed below
            // on both paths.
            done = false;
            break;
        }
    }
    freeContourPieceVertices(&piece);
    return done;
}

int computeContours() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    ContourRun run;
    if (!contourGrid(run, kContourGridRun)) return 0;
    run.interval = contourInterval();
    prepareFaceSlots(run);
    run.step = 0;
    // A first total without the slots, whose validity is settled in the face passes; runSteps
    // replaces it afterwards.
    run.total = run.N + 2 * liveFeatureCount() + 4 * std::max(doc->contourSet.levelCount, 0);
    // Declared after the run and so destroyed before it, on the cancelled path as well.
    const LevelTableLock lock(doc->contourSet);
    const bool done = runSteps(run, doc->contourSet);
    // The run's lists go with it; the level table is unlocked on the way out.
    return done ? 1 : 0;
}
