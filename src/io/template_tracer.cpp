/*
 * Traces a line of the raster template from a clicked pixel by flooding outwards generation by
 * generation and reducing the fronts to a tree of nodes. traceTemplateContour starts, resumes,
 * continues or abandons a trace whose state lives in the shared tracer; initTracer and
 * resetTracerState prepare it. Each pass floods, measures branch depths, follows up to two halves
 * away from the start and tries to bridge gaps at their ends. An undecided fork pauses the trace
 * and offers indicator points until the caller picks one. Visited pixels are cleared in the
 * template bitmap itself and written back when a trace finishes or is abandoned.
 */
#include "io/template_tracer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "database/document_record.h"
#include "geometry/kernel/geometry_utilities.h"
#include "io/raster_template.h"
#include "planview/view_bitmaps.h"

namespace {

// Node flags.
constexpr std::uint8_t kDiscarded = 1;
// Set by measureFrom when the depth changed since the last measurement; growth outside the chosen
// child or the chosen pair reopens that choice.
constexpr std::uint8_t kGrowing = 2;
// Marks the node where a half waits for the user's answer; selectBranches clears it.
constexpr std::uint8_t kEndMarker = 4;
// A run's representative that already has a parent. No second node may link to it, which keeps the
// skeleton a tree.
constexpr std::uint8_t kLinked = 8;
// Chosen-child markers.
constexpr std::int8_t kChildNew = -128;
// Like kChildNew, this makes followBranch decide at the node, whereas kChildNone ends the half
// there.
constexpr std::int8_t kChildUndecided = -2;
constexpr std::int8_t kChildNone = -1;
// The chosen pair before the branches are measured.
constexpr int kPairUndecided = -2;
// Length of a half without a root. Zero is a real length, because halfLength counts steps and a
// root alone has none.
constexpr int kHalfAbsent = -1;

constexpr int kMaxLinks = 8;
// Following and measuring look at the first five links, while releaseBranch walks all of them.
constexpr int kFollowedLinks = 5;
constexpr int kMaxRoots = 8;
constexpr int kMaxIndicators = 50;
constexpr int kChunkPixels = 200;
// A root counts as long from depth 4 and a child from above depth 3, so both need at least four
// more nodes below them.
constexpr int kLongRootDepth = 4;
constexpr int kLongChildDepth = 3;
// The node being examined counts as level 1, so its children are level 2 and an indicator at level
// 6 lies five steps below it.
constexpr int kChildLevel = 2;
constexpr int kIndicatorLevel = 6;
constexpr int kStartReach = 5;
constexpr int kGapReach = 5;
constexpr int kCloseReach = 5;
constexpr int kClosedMinNodes = 5;
constexpr int kRingMinNodes = 3;
constexpr int kChainPoints = 7;
constexpr int kPreviewStride = 5;
constexpr double kGapCone = 45.0;
constexpr int kLineColour = 1;

// What a paused trace is waiting for. The two Following phases wait at a fork inside half 0 or
// half 1, where the answer picks a child. The two Direction phases wait at the start, where two
// answers in succession pick the pair of roots.
enum class Phase { Idle = 0, FollowingFirst = 1, FollowingSecond = 2, FirstDirection = 3, SecondDirection = 4 };

// One visited pixel. Nodes refer to each other by index into tracer.nodes, so the links survive
// growth of the vector; discarded nodes stay in it to keep those indexes valid.
struct TraceNode {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t depth = 0;
    std::int32_t generation = 0;
    // Holds the serial of the parent's run until markRunSerials gives the node the serial of its
    // own run. linkFrontRuns works between those two moments and recognises descent by equal
    // serials.
    std::int32_t runSerial = 0;
    // The bit before the pixel was cleared as visited, for writing it back.
    std::uint8_t savedBit = 0;
    std::uint8_t runIndex = 0;
    std::uint8_t flags = 0;
    std::uint8_t level = 0;
    std::uint8_t branchId = 0;
    // A position in links, not a node index, or one of the negative markers.
    std::int8_t chosenChild = kChildNew;
    int linkCount = 0;
    int links[kMaxLinks] = {};
};

// The whole state of one trace. It outlives a call, because a trace that waits at a fork is
// resumed by a later one.
struct Tracer {
    RasterTemplate* image = nullptr;
    int width = 0;
    int height = 0;
    // Nodes still to grow, oldest first, so a node of a higher generation at its head means that
    // the current generation is finished.
    std::deque<int> flood;
    std::deque<int> walk;
    // Scratch stack shared by releaseBranch and measureFrom; neither may call the other while it
    // is in use.
    std::vector<int> pathStack;
    std::vector<std::uint8_t> childStack;
    std::vector<TraceNode> nodes;
    // Nodes taken since the last grouping into runs.
    std::vector<int> front;
    // Nodes that may still receive children from the next front.
    std::vector<int> previousFront;
    std::vector<std::vector<int>> runs;
    std::vector<int> indicators;
    std::vector<int> roots;
    int startNode = -1;
    // True until the first roots are found. Meanwhile the start may link to runs that did not grow
    // directly from it.
    bool startActive = false;
    int generation = 0;
    int chunk = 0;
    int nextSerial = 0;
    int lastRunSize = 1;
    bool flooding = true;
    // Lets the first node of a continued trace grow without closing a generation first.
    bool continuation = false;
    // The pause happened in the middle of floodGenerations, so resumeTrace has to finish that
    // generation's bookkeeping.
    bool insideFlood = false;
    // Positions in roots, not node indexes.
    int pair[2] = {kPairUndecided, kPairUndecided};
    std::vector<int> half[2];
    int halfLength[2] = {0, 0};
    int waitingNode[2] = {-1, -1};
    Phase phase = Phase::Idle;
};

Tracer tracer;

// The reference goes stale when takePixel appends a node; keep the index across such calls.
TraceNode& node(int n) { return tracer.nodes[static_cast<std::size_t>(n)]; }
bool discarded(int n) { return (node(n).flags & kDiscarded) != 0; }

// ---- pixels ---------------------------------------------------------------

// True when the template holds a whole bitmap of its size.
bool bitmapWhole(const RasterTemplate& t) {
    // Rows are packed without padding, so the size follows from the pixel count: 10 by 3 pixels
    // are 30 bits, 30 / 8 is 3, and more than 3 bytes are required. The product is taken in 64
    // bits so that large images do not overflow.
    return t.sourceWidth > 0 && t.sourceHeight > 0 &&
           t.sourceBits.size() > static_cast<std::uint64_t>(t.sourceWidth) * t.sourceHeight / 8;
}

bool insideBitmap(const RasterTemplate& t, int c, int r) {
    return c >= 0 && r >= 0 && c < t.sourceWidth && r < t.sourceHeight;
}

int bitmapBit(const RasterTemplate& t, int c, int r) {
    // The highest bit of a byte is its leftmost pixel. With width 10, pixel (3, 2) is bit 23,
    // which is byte 2 shifted by 0.
    const std::uint64_t n = static_cast<std::uint64_t>(r) * t.sourceWidth + c;
    return (t.sourceBits[n / 8] >> (7 - n % 8)) & 1;
}

// True when the tracer's template still has the bitmap it started on.
bool imageUsable() {
    // Repeated on each call of traceTemplateContour, because the template may have changed while
    // the trace waited and the stored pixel positions would no longer fit.
    const RasterTemplate* t = tracer.image;
    return t && t->sourceWidth == tracer.width && t->sourceHeight == tracer.height && bitmapWhole(*t);
}

bool inside(int c, int r) { return c >= 0 && r >= 0 && c < tracer.width && r < tracer.height; }

std::uint64_t bitIndex(int c, int r) { return static_cast<std::uint64_t>(r) * tracer.width + c; }

int pixelBit(int c, int r) { return bitmapBit(*tracer.image, c, r); }

void setPixelBit(int c, int r, int bit) {
    const std::uint64_t n = bitIndex(c, r);
    const auto mask = static_cast<std::uint8_t>(0x80 >> (n % 8));
    std::uint8_t& b = tracer.image->sourceBits[n / 8];
    b = bit ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
}

// Cell k (0 .. 8r - 1) of the square ring of radius r, clockwise from the
// top-left corner.
TemplatePixel ringCellOffset(int r, int k) {
    // For r = 1 the cells 0 to 2 run along the top from (-1, -1) to (1, -1), 3 and 4 go down the
    // right side, 5 and 6 go back along the bottom, and 7 is (-1, 0).
    if (k <= 2 * r) return {k - r, -r};
    if (k <= 4 * r) return {r, k - 3 * r};
    if (k <= 6 * r) return {5 * r - k, r};
    return {-r, 7 * r - k};
}

// Direction from one pixel to another in degrees, in (-180, 180].
double pixelAngle(double fromX, double fromY, double toX, double toY) {
    const double a = vectorAngleDeg(Point3D{fromX, fromY, 0.0}, Point3D{toX, toY, 0.0});
    return a > 180.0 ? a - 360.0 : a;
}

// The difference of two directions, wrapped so that 170 and -170 lie 20
// apart.
double angleBetween(double a, double b) {
    const double d = std::fabs(a - b);
    return d > 180.0 ? 360.0 - d : d;
}

// ---- nodes ----------------------------------------------------------------

// Takes the pixel as a node of the next generation grown from `parent`.
int takePixel(int c, int r, int parentSerial) {
    TraceNode n;
    n.column = c;
    n.row = r;
    // One above the current generation, so floodGenerations closes the current one before this
    // node grows.
    n.generation = tracer.generation + 1;
    n.runSerial = parentSerial;
    n.savedBit = static_cast<std::uint8_t>(pixelBit(c, r));
    // Cleared at once, so that no other neighbour in the flood takes the same pixel again.
    setPixelBit(c, r, 0);
    tracer.nodes.push_back(n);
    const int index = static_cast<int>(tracer.nodes.size()) - 1;
    tracer.front.push_back(index);
    tracer.flood.push_back(index);
    return index;
}

// Takes the unvisited line pixels of the first ring around the node (radius
// 1 .. reach) that has any, within the cone about `direction` when asked.
int growFromNode(int n, int reach, double direction, bool useDirection) {
    // Copied out first, because takePixel appends to the node vector and may move the node.
    const int c0 = node(n).column, r0 = node(n).row, serial = node(n).runSerial;
    for (int r = 1; r <= reach; ++r) {
        int taken = 0;
        for (int k = 0; k < 8 * r; ++k) {
            const TemplatePixel d = ringCellOffset(r, k);
            const int c = c0 + d.column, row = r0 + d.row;
            if (!inside(c, row) || pixelBit(c, row) < kLineColour) continue;
            if (useDirection && angleBetween(pixelAngle(c0, r0, c, row), direction) >= kGapCone) continue;
            takePixel(c, row, serial);
            ++taken;
        }
        // Stops at the nearest ring that gave a pixel; farther ones are left for the nodes just
        // taken.
        if (taken > 0) return taken;
    }
    return 0;
}

// The node's live children among the first `limit` links.
std::vector<int> liveChildren(int n, int limit = kFollowedLinks) {
    std::vector<int> out;
    const TraceNode& t = node(n);
    // Returns positions in links rather than node indexes, so that a result can be stored as
    // chosenChild.
    for (int i = 0; i < std::min(t.linkCount, limit); ++i)
        if (!discarded(t.links[i])) out.push_back(i);
    return out;
}

// Flags the branch below and including `n` as discarded and writes its
// pixels back, so that they can be traced again.
void releaseBranch(int n) {
    std::vector<int>& stack = tracer.pathStack;
    stack.assign(1, n);
    while (!stack.empty()) {
        const int m = stack.back();
        stack.pop_back();
        // A discarded node has already given its pixel back. Writing the bit again could unmark a
        // pixel that a newer node has since taken.
        if (discarded(m)) continue;
        node(m).flags |= kDiscarded;
        setPixelBit(node(m).column, node(m).row, node(m).savedBit);
        for (int i = 0; i < node(m).linkCount; ++i) stack.push_back(node(m).links[i]);
    }
}

void restoreTracedPixels() {
    // Goes from the newest node to the oldest, so that where two live nodes share a pixel the
    // older saved bit is written last.
    for (auto it = tracer.nodes.rbegin(); it != tracer.nodes.rend(); ++it)
        if (!(it->flags & kDiscarded) && inside(it->column, it->row))
            setPixelBit(it->column, it->row, it->savedBit);
}

// Marks the live nodes' pixels visited again before a trace goes on.
void retakeTracedPixels() {
    // Undoes restoreTracedPixels; without it the continued flood would run back along the line
    // already traced.
    for (const TraceNode& t : tracer.nodes)
        if (!(t.flags & kDiscarded)) setPixelBit(t.column, t.row, 0);
}

// ---- generations --------------------------------------------------------------

bool touches(int a, int b, bool fourOnly) {
    const int dx = std::abs(node(a).column - node(b).column), dy = std::abs(node(a).row - node(b).row);
    return fourOnly ? dx + dy == 1 : dx <= 1 && dy <= 1 && dx + dy > 0;
}

std::int64_t pixelKey(int c, int r) {
    // Row in the upper 32 bits and column in the lower, so distinct pixels have distinct keys.
    return (static_cast<std::int64_t>(r) << 32) | static_cast<std::uint32_t>(c);
}

// A remaining front node touching `end` (4-neighbours or diagonals only), or -1.
int touchingNode(int end, bool diagonal, const std::unordered_map<std::int64_t, int>& remaining) {
    static constexpr int kSide[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    static constexpr int kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const auto& offsets = diagonal ? kCorner : kSide;
    for (const auto& d : offsets) {
        const auto it = remaining.find(pixelKey(node(end).column + d[0], node(end).row + d[1]));
        if (it != remaining.end()) return it->second;
    }
    return -1;
}

// Groups the newest front into runs of touching nodes, each grown at its
// head or tail, 4-neighbours first.
void groupFrontRuns() {
    tracer.runs.clear();
    std::unordered_map<std::int64_t, int> remaining;
    // Looking neighbours up by pixel avoids comparing each front node with all the others.
    for (int n : tracer.front) remaining.emplace(pixelKey(node(n).column, node(n).row), n);
    for (int n : tracer.front) {
        if (!remaining.count(pixelKey(node(n).column, node(n).row))) continue;
        remaining.erase(pixelKey(node(n).column, node(n).row));
        std::deque<int> run{n};
        for (;;) {
            int found = -1;
            bool atHead = false;
            // Side neighbours are tried at the tail and then at the head before any corner
            // neighbour, so the run stays in order along the front and its middle is meaningful.
            for (const bool diagonal : {false, true}) {
                if (found < 0) found = touchingNode(run.back(), diagonal, remaining);
                if (found < 0 && (found = touchingNode(run.front(), diagonal, remaining)) >= 0) atHead = true;
            }
            if (found < 0) break;
            remaining.erase(pixelKey(node(found).column, node(found).row));
            if (atHead)
                run.push_front(found);
            else
                run.push_back(found);
        }
        tracer.runs.emplace_back(run.begin(), run.end());
    }
    // The runs now hold this generation, and the emptied front collects the next one.
    tracer.front.clear();
}

bool frontIsClosedRing() {
    // A single run whose two ends touch surrounds the area flooded so far, as happens when the
    // start lies inside a solid patch. Such a front has no direction to follow yet.
    if (tracer.runs.size() != 1) return false;
    const std::vector<int>& run = tracer.runs.front();
    return static_cast<int>(run.size()) > kRingMinNodes && touches(run.front(), run.back(), false);
}

// The run's representative for previous-front node N, or -1; sets whether
// the run's middle items grew from N's run.
int runRepresentative(int n, const std::vector<int>& run, bool& grewFromN) {
    const std::size_t c = run.size();
    // Both are the middle item for an odd length. A run of 5 gives item 2 twice, a run of 4 gives
    // items 1 and 2.
    const int a = run[(c + 1) / 2 - 1], b = run[(c + 2) / 2 - 1];
    const bool A = node(a).runSerial == node(n).runSerial, B = node(b).runSerial == node(n).runSerial;
    grewFromN = A || B;
    // The active start accepts any run. After closed rings were passed over, the serials of the
    // front no longer match its own, and it would otherwise stay unlinked.
    if ((A && B) || (n == tracer.startNode && tracer.startActive)) {
        const TraceNode &p = node(a), &q = node(b);
        // Of two middle items the one with the smaller column, then the smaller row, is taken, so
        // the choice does not depend on the direction in which the run was built.
        return p.column < q.column || (p.column == q.column && p.row <= q.row) ? a : b;
    }
    return A ? a : B ? b : -1;
}

void addOnce(std::vector<int>& list, std::unordered_set<int>& seen, int n) {
    if (seen.insert(n).second) list.push_back(n);
}

// Links the previous front to the runs of the new one: the skeleton, and
// the branch roots that leave the start.
void linkFrontRuns() {
    std::vector<int> next;
    std::unordered_set<int> seen;
    bool anyLink = false, rootsAdded = false;
    for (const int n : tracer.previousFront) {
        if (discarded(n)) continue;
        bool gotLink = false;
        const bool activeStart = n == tracer.startNode && tracer.startActive;
        for (const std::vector<int>& run : tracer.runs) {
            bool grew = false;
            const int rep = runRepresentative(n, run, grew);
            if (rep < 0) continue;
            bool kept = false;
            // A run that did not grow from this node can get here only through the active start,
            // and it is linked only while no root exists.
            if ((grew || tracer.roots.empty()) && node(n).linkCount < kMaxLinks &&
                !(node(rep).flags & kLinked)) {
                node(n).links[node(n).linkCount++] = rep;
                node(rep).flags |= kLinked;
                kept = gotLink = anyLink = true;
            }
            // One run that is wider than the last means that the flood is still filling the
            // thickness of the line. Roots wait until the front splits or stops widening: a first
            // front of one pixel passes (1 <= 1), one of three pixels does not.
            const bool spread = tracer.runs.size() > 1 || static_cast<int>(run.size()) <= tracer.lastRunSize;
            if (activeStart && static_cast<int>(tracer.roots.size()) < kMaxRoots &&
                (tracer.roots.empty() || grew) && spread) {
                tracer.roots.push_back(rep);
                // A new root makes an earlier choice of the pair obsolete.
                tracer.pair[0] = tracer.pair[1] = kPairUndecided;
                kept = rootsAdded = true;
            }
            if (kept) addOnce(next, seen, rep);
        }
        // A node without a child stays in the front and may be linked in a later generation; the
        // start stays in any case.
        if (!gotLink || n == tracer.startNode) addOnce(next, seen, n);
    }
    // Switched off after the loop, so that all runs of this generation can still become roots.
    if (rootsAdded) tracer.startActive = false;
    if (!tracer.runs.empty()) tracer.lastRunSize = static_cast<int>(tracer.runs.back().size());
    tracer.previousFront = std::move(next);
    // No run continues the skeleton, so the flood stops here and traceContourStep goes on to
    // select and bridge.
    if (!anyLink) tracer.flooding = false;
}

// When the front is a closed ring, previousFront stays as it is and a later open front is linked
// to it instead.
void closeGeneration() {
    groupFrontRuns();
    if (!frontIsClosedRing()) linkFrontRuns();
}

// Every run takes a new serial; runs holding a released node are discarded.
void markRunSerials() {
    for (std::size_t i = 0; i < tracer.runs.size(); ++i) {
        const std::vector<int>& run = tracer.runs[i];
        // Must come before the next growth, because new pixels copy the serial of the node they
        // grow from.
        const int serial = tracer.nextSerial++;
        // Only representatives are linked, so releaseBranch does not reach the other nodes of a
        // run. They are discarded here and their pixels given back.
        const bool dead = std::any_of(run.begin(), run.end(), [](int n) { return discarded(n); });
        for (const int n : run) {
            node(n).runSerial = serial;
            node(n).runIndex = static_cast<std::uint8_t>(i);
            if (dead && !discarded(n)) {
                node(n).flags |= kDiscarded;
                setPixelBit(node(n).column, node(n).row, node(n).savedBit);
            }
        }
    }
    tracer.runs.clear();
}

// ---- branches -------------------------------------------------------------

// Sets the depth of every node below the root, depth first; flags the ones
// whose depth changed as still growing.
void measureFrom(int root) {
    std::vector<int>& path = tracer.pathStack;
    std::vector<std::uint8_t>& index = tracer.childStack;
    path.assign(1, root);
    index.assign(1, 0);
    // Walks in post-order with an explicit stack, since a branch can be as deep as the line is
    // long. The two vectors run in step: a node and the next child to visit. A node without live
    // children gets depth 0.
    while (!path.empty()) {
        const int n = path.back();
        const std::vector<int> children = liveChildren(n);
        if (index.back() < children.size()) {
            const int child = node(n).links[children[index.back()++]];
            path.push_back(child);
            index.push_back(0);
            continue;
        }
        int depth = 0;
        bool otherGrowing = false;
        for (const int i : children) {
            const TraceNode& c = node(node(n).links[i]);
            depth = std::max(depth, c.depth + 1);
            if ((c.flags & kGrowing) && i != node(n).chosenChild) otherGrowing = true;
        }
        TraceNode& t = node(n);
        t.flags = static_cast<std::uint8_t>(depth != t.depth ? t.flags | kGrowing : t.flags & ~kGrowing);
        t.depth = depth;
        // A branch other than the chosen one has become longer, so followBranch must decide again
        // at this node.
        if (otherGrowing) t.chosenChild = kChildUndecided;
        path.pop_back();
        index.pop_back();
    }
}

bool pairMember(int root) { return root == tracer.pair[0] || root == tracer.pair[1]; }

void measureBranches() {
    bool otherGrowing = false;
    for (std::size_t i = 0; i < tracer.roots.size(); ++i) {
        const int root = tracer.roots[i];
        if (discarded(root)) continue;
        measureFrom(root);
        // The pair holds positions in roots, hence the test on i and not on the node index.
        if ((node(root).flags & kGrowing) && !pairMember(static_cast<int>(i))) otherGrowing = true;
    }
    // Makes the next selection compare all the roots again.
    if (otherGrowing) tracer.pair[0] = tracer.pair[1] = kPairUndecided;
}

void addIndicator(int n) {
    // Further candidates are dropped silently once the list is full.
    if (static_cast<int>(tracer.indicators.size()) >= kMaxIndicators) return;
    if (std::find(tracer.indicators.begin(), tracer.indicators.end(), n) == tracer.indicators.end())
        tracer.indicators.push_back(n);
}

// Walks down from `from` to the nodes five steps below it on long enough
// paths, which become indicators.  The children take `branch` as branch id,
// or their own link index when `branch` is negative.  The number of long
// children.
int collectIndicators(int from, int branch) {
    std::deque<int>& queue = tracer.walk;
    queue.clear();
    int longChildren = 0;
    for (const int i : liveChildren(from)) {
        TraceNode& c = node(node(from).links[i]);
        // With depth 4 or more the child, at level 2, has a path that reaches level 6.
        if (c.depth <= kLongChildDepth) continue;
        c.level = kChildLevel;
        c.branchId = static_cast<std::uint8_t>(branch >= 0 ? branch : i);
        queue.push_back(node(from).links[i]);
        ++longChildren;
    }
    while (!queue.empty()) {
        const int n = queue.front();
        queue.pop_front();
        if (node(n).level >= kIndicatorLevel) {
            addIndicator(n);
            continue;
        }
        for (const int i : liveChildren(n)) {
            TraceNode& c = node(node(n).links[i]);
            // A child at level L needs depth 6 - L to reach the indicator level. Below a level 2
            // node that is 3, below a level 5 node it is 0, so shorter side paths drop out on the
            // way.
            if (c.depth < kIndicatorLevel - 1 - node(n).level) continue;
            c.level = static_cast<std::uint8_t>(node(n).level + 1);
            c.branchId = node(n).branchId;
            queue.push_back(node(n).links[i]);
        }
    }
    return longChildren;
}

// Keeps the two deepest roots as the pair; the others are released.
void choosePair() {
    int first = -1, second = -1;
    for (int i = 0; i < static_cast<int>(tracer.roots.size()); ++i) {
        const int root = tracer.roots[static_cast<std::size_t>(i)];
        if (discarded(root)) continue;
        // The first two live roots fill the pair; the comparison starts with the third.
        if (first < 0 || second < 0) {
            (first < 0 ? first : second) = i;
            continue;
        }
        // Depths 5, 3 and 9 arrive as e = 5, f = 3 and d = 9: the root of depth 3 is dropped, the
        // one of depth 5 becomes second and the new one first. A root no deeper than both members
        // is itself dropped, so ties favour the earlier roots.
        const int d = node(root).depth, e = node(tracer.roots[first]).depth,
                  f = node(tracer.roots[second]).depth;
        int drop = i;
        if (f < e && e < d) {
            drop = second, second = first, first = i;
        } else if (e <= f && f < d) {
            drop = first, first = second, second = i;
        } else if (e < d && d <= f) {
            drop = first, first = i;
        } else if (f < d && d <= e) {
            drop = second, second = i;
        }
        releaseBranch(tracer.roots[static_cast<std::size_t>(drop)]);
    }
    tracer.pair[0] = first;
    tracer.pair[1] = second;
}

void releaseOtherRoots() {
    for (int i = 0; i < static_cast<int>(tracer.roots.size()); ++i)
        if (!pairMember(i)) releaseBranch(tracer.roots[static_cast<std::size_t>(i)]);
}

}  // namespace

namespace {

// ---- results --------------------------------------------------------------

Point2D nodeWorld(int n) { return templatePixelToWorld({node(n).column, node(n).row}); }

// The length marks a half as absent, and the test on the nodes guards the callers that read
// back().
bool halfExists(int h) { return tracer.halfLength[h] >= 0 && !tracer.half[h].empty(); }

bool endsMeet() {
    if (!halfExists(0) || !halfExists(1)) return false;
    const TraceNode &a = node(tracer.half[0].back()), &b = node(tracer.half[1].back());
    // At most 4 pixels apart in both directions; the diagonal distance may be larger.
    return std::abs(a.column - b.column) < kCloseReach && std::abs(a.row - b.row) < kCloseReach;
}

void buildTraceItems(std::vector<Point2D>& candidates) {
    candidates.clear();
    // The points stand in the order of the indicators, so the caller's index into them serves
    // directly as the answer.
    for (const int n : tracer.indicators) candidates.push_back(nodeWorld(n));
}

// The preview of the trace: the second half from its end back to its root,
// then the first half from its root to its end, every fifth node and the
// ends; a closed line repeats its first point.
void buildTracePreview(std::vector<Point2D>& run) {
    run.clear();
    if (halfExists(1)) {
        const std::vector<int>& h = tracer.half[1];
        const int last = static_cast<int>(h.size()) - 1;
        // Counted from the end of the half: with 13 nodes the items 12, 7 and 2 are taken, and 0
        // is added as the root.
        for (int i = last; i >= 0; --i)
            if ((last - i) % kPreviewStride == 0 || i == 0) run.push_back(nodeWorld(h[i]));
    }
    if (halfExists(0)) {
        const std::vector<int>& h = tracer.half[0];
        const int last = static_cast<int>(h.size()) - 1;
        for (int i = 0; i <= last; ++i)
            if (i % kPreviewStride == 0 || i == last) run.push_back(nodeWorld(h[i]));
    }
    if (endsMeet()) run.push_back(nodeWorld(tracer.half[1].back()));
}

// ---- following ----------------------------------------------------------

// The live child of the node deepest below it (the first of equal depth).
int deepestChild(int n, const std::vector<int>& children) {
    int best = children.front();
    for (const int i : children)
        if (node(node(n).links[i]).depth > node(node(n).links[best]).depth) best = i;
    return best;
}

// Follows the chosen children from the root into half h, releasing the
// children not taken; stops with kTraceBranching at a node with two long
// undecided children.
int followBranch(int root, int h) {
    std::vector<int>& path = tracer.half[h];
    path.assign(1, root);
    // Starts at the root each time. Choices made earlier are stored in the nodes, so the walk
    // passes quickly to the first undecided one.
    for (int n = root;;) {
        const std::vector<int> children = liveChildren(n);
        if (children.empty() || node(n).chosenChild == kChildNone) break;
        int chosen = node(n).chosenChild;
        // Also decides again when the stored child has been discarded since.
        if (chosen < 0 || std::find(children.begin(), children.end(), chosen) == children.end()) {
            tracer.indicators.clear();
            // The indicators found here stay in place for the user; with fewer than two long
            // children they are cleared and the deepest child is taken without asking.
            if (collectIndicators(n, -1) >= 2) {
                node(n).flags |= kEndMarker;
                tracer.waitingNode[h] = n;
                tracer.halfLength[h] = static_cast<int>(path.size()) - 1;
                return kTraceBranching;
            }
            tracer.indicators.clear();
            chosen = deepestChild(n, children);
            node(n).chosenChild = static_cast<std::int8_t>(chosen);
        }
        // Gives the pixels of the side branches back, so that another part of the trace may take
        // them.
        for (const int i : children)
            if (i != chosen) releaseBranch(node(n).links[i]);
        n = node(n).links[chosen];
        path.push_back(n);
    }
    tracer.halfLength[h] = static_cast<int>(path.size()) - 1;
    return kTraceComplete;
}

int followHalves() {
    for (int h = 0; h < 2; ++h) {
        const int member = tracer.pair[h];
        // Covers the undecided and none markers, the same root chosen twice, and a released root.
        // The range test comes first because it guards the lookup in roots.
        const bool absent = member < 0 || member >= static_cast<int>(tracer.roots.size()) ||
                            (h == 1 && member == tracer.pair[0]) ||
                            discarded(tracer.roots[static_cast<std::size_t>(member)]);
        if (absent) {
            tracer.half[h].clear();
            tracer.halfLength[h] = kHalfAbsent;
            continue;
        }
        if (followBranch(tracer.roots[static_cast<std::size_t>(member)], h) == kTraceBranching) {
            tracer.phase = h == 0 ? Phase::FollowingFirst : Phase::FollowingSecond;
            return kTraceBranching;
        }
    }
    tracer.phase = Phase::Idle;
    return kTraceComplete;
}

// The branch id of indicator `answer` (a root index, or a child index below
// a branching), or -1 for none.
int branchOfIndicator(int answer) {
    // Reads the list that was shown to the user, so the indicators must not be cleared before the
    // answer has been translated.
    return answer < 0 ? -1 : node(tracer.indicators[static_cast<std::size_t>(answer)]).branchId;
}

// The branch selection in the idle phase: three or more long roots wait for
// the user's first direction, fewer keep the two deepest.
int selectUndecided() {
    tracer.indicators.clear();
    int longRoots = 0;
    for (std::size_t i = 0; i < tracer.roots.size(); ++i) {
        const int root = tracer.roots[i];
        // Short roots are ignored as spurs: they neither raise the count nor get an indicator.
        if (discarded(root) || node(root).depth < kLongRootDepth) continue;
        node(root).branchId = static_cast<std::uint8_t>(i);
        collectIndicators(root, static_cast<int>(i));
        ++longRoots;
    }
    if (longRoots >= 3) {
        // The halves are emptied, so nothing is previewed before a direction is known.
        tracer.phase = Phase::FirstDirection;
        tracer.half[0].clear();
        tracer.half[1].clear();
        tracer.halfLength[0] = tracer.halfLength[1] = kHalfAbsent;
        return kTraceBranching;
    }
    tracer.indicators.clear();
    choosePair();
    return kTraceComplete;
}

// Runs the branch selection of the phase with the user's answer (an
// indicator index, -1 for none), then follows both halves.
int selectBranches(int answer) {
    switch (tracer.phase) {
    case Phase::Idle:
        if (tracer.pair[0] == kPairUndecided && selectUndecided() == kTraceBranching) return kTraceBranching;
        break;
    case Phase::FirstDirection: {
        const int root = branchOfIndicator(answer);
        tracer.pair[0] = root;
        // Directions along the root just chosen are not offered again. The remaining indicators
        // are returned at once as the second question.
        std::erase_if(tracer.indicators, [root](int n) { return node(n).branchId == root; });
        tracer.phase = Phase::SecondDirection;
        return kTraceBranching;
    }
    case Phase::SecondDirection:
        tracer.pair[1] = branchOfIndicator(answer);
        releaseOtherRoots();
        break;
    case Phase::FollowingFirst:
    case Phase::FollowingSecond: {
        const int h = tracer.phase == Phase::FollowingFirst ? 0 : 1;
        TraceNode& end = node(tracer.waitingNode[h]);
        end.flags &= static_cast<std::uint8_t>(~kEndMarker);
        // collectIndicators was called with a negative branch there, so the branch id is the link
        // index of the child.
        end.chosenChild = static_cast<std::int8_t>(branchOfIndicator(answer));
        if (answer < 0) end.chosenChild = kChildNone;
        break;
    }
    }
    tracer.indicators.clear();
    return followHalves();
}

// ---- flooding -------------------------------------------------------------

// Floods generation by generation from the queue; every 200 pixels the
// branches are measured and selected.  kTraceBranching when the selection
// waits for the user, kTraceComplete when the flood is over.
int floodGenerations() {
    while (tracer.flooding && !tracer.flood.empty()) {
        const int n = tracer.flood.front();
        // The head of the queue belongs to the next generation. It stays queued while the finished
        // one is grouped, linked and numbered, and is read again after the counter has moved on.
        if (node(n).generation > tracer.generation && !tracer.continuation) {
            closeGeneration();
            if (tracer.chunk >= kChunkPixels) {
                // Keeps the surplus: 230 pixels leave 30 towards the next measurement.
                tracer.chunk %= kChunkPixels;
                measureBranches();
                if (selectBranches(-1) == kTraceBranching) {
                    // Returns before markRunSerials and the counter step; resumeTrace makes up for
                    // both.
                    tracer.insideFlood = true;
                    return kTraceBranching;
                }
            }
            markRunSerials();
            ++tracer.generation;
            continue;
        }
        tracer.flood.pop_front();
        if (discarded(n)) continue;
        tracer.continuation = false;
        tracer.chunk += growFromNode(n, 1, 0.0, false);
    }
    return kTraceComplete;
}

// The last up to seven nodes of half h, oldest first, reaching through the
// start into the other half when the half is shorter.
std::vector<int> chainNodes(int h) {
    std::vector<int> chain;
    const std::vector<int>& other = tracer.half[1 - h];
    if (halfExists(1 - h))
        for (auto it = other.rbegin(); it != other.rend(); ++it) chain.push_back(*it);
    chain.push_back(tracer.startNode);
    chain.insert(chain.end(), tracer.half[h].begin(), tracer.half[h].end());
    // A half of 7 or more nodes supplies the whole chain. One of 3 nodes is extended by the start
    // and up to 3 nodes of the other half.
    if (chain.size() > static_cast<std::size_t>(kChainPoints))
        chain.erase(chain.begin(), chain.end() - kChainPoints);
    return chain;
}

// The angle from the first node of the chain towards the mean of the others.
bool chainDirection(const std::vector<int>& chain, double& angle) {
    if (chain.size() < 2) return false;
    double x = 0.0, y = 0.0;
    // Using the mean instead of the last node keeps a single jagged pixel from turning the search
    // direction.
    for (std::size_t i = 1; i < chain.size(); ++i) x += node(chain[i]).column, y += node(chain[i]).row;
    const double m = static_cast<double>(chain.size() - 1);
    angle = pixelAngle(node(chain[0]).column, node(chain[0]).row, x / m, y / m);
    return true;
}

// Grows each half's end across a gap of up to five pixels within 45 degrees
// of its direction (the start without a direction while no half exists);
// true when any pixel was taken.
bool bridgeGaps() {
    std::vector<int> grown;
    bool startTried = false;
    for (int h = 0; h < 2; ++h) {
        if (halfExists(h)) {
            double direction = 0.0;
            const int end = tracer.half[h].back();
            if (!chainDirection(chainNodes(h), direction)) continue;
            if (growFromNode(end, kGapReach, direction, true) > 0) {
                // The end may carry a marker from an earlier stop; this lets followBranch go on
                // into the pixels across the gap.
                node(end).chosenChild = kChildUndecided;
                grown.push_back(end);
            }
        } else if (!startTried && tracer.startActive && !discarded(tracer.startNode)) {
            startTried = true;
            // Tried once per call, although both halves may be absent. When nothing is found the
            // start is switched off for good.
            tracer.startActive = growFromNode(tracer.startNode, kStartReach, 0.0, false) > 0;
            if (tracer.startActive) grown.push_back(tracer.startNode);
        }
    }
    if (grown.empty()) return false;
    // The pixels taken are already queued for the next generation, so the next flood links them to
    // exactly these ends first.
    tracer.previousFront = grown;
    tracer.flooding = true;
    return true;
}

bool closedByHalves() {
    // The node count matters near the start: two roots on either side of it lie only 2 pixels
    // apart and would pass for a closed line without it.
    return endsMeet() && static_cast<int>(tracer.half[0].size() + tracer.half[1].size()) > kClosedMinNodes;
}

// Floods, selects and bridges until the line ends, closes or branches.
int traceContourStep() {
    // Each successful bridge leads to another flood. The loop ends when the halves meet or neither
    // end nor start finds a new pixel.
    for (;;) {
        if (floodGenerations() == kTraceBranching) return kTraceBranching;
        tracer.insideFlood = false;
        measureBranches();
        if (selectBranches(-1) == kTraceBranching) return kTraceBranching;
        if (closedByHalves() || !bridgeGaps()) return kTraceComplete;
    }
}

// Resumes after the user's answer to a branching.
int resumeTrace(int answer) {
    if (selectBranches(answer) == kTraceBranching) return kTraceBranching;
    // Does the two steps that floodGenerations skipped when it paused, in the same order.
    if (tracer.insideFlood) {
        tracer.insideFlood = false;
        markRunSerials();
        ++tracer.generation;
    }
    return traceContourStep();
}

// Leaves roots, pair and halves alone, so resetTracerState must have emptied them. The start is
// generation 0 and grows at once; its neighbours are generation 1.
int startNewTrace(TemplatePixel p) {
    TraceNode start;
    start.column = p.column;
    start.row = p.row;
    start.runSerial = tracer.nextSerial++;
    start.savedBit = static_cast<std::uint8_t>(pixelBit(p.column, p.row));
    setPixelBit(p.column, p.row, 0);
    tracer.nodes.push_back(start);
    tracer.startNode = static_cast<int>(tracer.nodes.size()) - 1;
    tracer.flood.assign(1, tracer.startNode);
    tracer.previousFront.assign(1, tracer.startNode);
    tracer.generation = 0;
    tracer.chunk = 0;
    tracer.startActive = true;
    tracer.flooding = true;
    return traceContourStep();
}

// Goes on from the end of the trace nearer to the pixel (the second on a
// tie): the end grows first, whatever its generation.
int continueFromEnd(TemplatePixel p) {
    int best = -1;
    double bestDistance = 0.0;
    for (int h = 0; h < 2; ++h) {
        if (!halfExists(h)) continue;
        const TraceNode& e = node(tracer.half[h].back());
        const double d = std::hypot(e.column - p.column, e.row - p.row);
        if (best < 0 || d <= bestDistance) best = tracer.half[h].back(), bestDistance = d;
    }
    if (best < 0) return kTraceNothing;
    // The finished trace gave its pixels back to the template, so they are marked visited again
    // before anything grows.
    retakeTracedPixels();
    TraceNode& end = node(best);
    // Drops the end's old links, so that what grows now is all that followBranch finds there.
    end.linkCount = 0;
    end.chosenChild = kChildUndecided;
    tracer.flood.assign(1, best);
    tracer.previousFront.assign(1, best);
    // The end may be of an older generation or the newest one; this skips the generation test for
    // it alone.
    tracer.continuation = true;
    tracer.flooding = true;
    return traceContourStep();
}

// The outcome of a trace for the caller; a finished trace gives its pixels
// back to the template.
int finishResult(int result, std::vector<Point2D>& run, std::vector<Point2D>& candidates) {
    // Also built while the trace waits, so the part followed so far can be shown with the
    // candidates.
    buildTracePreview(run);
    if (result == kTraceBranching) {
        buildTraceItems(candidates);
        return kTraceBranching;
    }
    candidates.clear();
    // Not done for a branching: a waiting trace needs its pixels to stay marked so that it can
    // resume.
    restoreTracedPixels();
    return halfExists(0) || halfExists(1) ? kTraceComplete : kTraceNothing;
}

}  // namespace

// ---- interfaces -------------------------------------------------------------

bool templatePixelOfWorld(Point2D p, TemplatePixel& out) {
    if (!currentDocument) return false;
    const TemplateBitmap& b = currentDocument->viewBitmaps.raster;
    const RasterTemplate& t = documentTemplate(currentDocument);
    const double* r = b.worldCorners;
    // A missing display bitmap or a world box without extent would lead to a division by zero
    // below.
    if (b.width <= 0 || b.height <= 0 || r[2] == r[0] || r[3] == r[1]) return false;
    const double fi = (p.x - r[0]) / (r[2] - r[0]) * b.width, fk = (p.y - r[3]) / (r[1] - r[3]) * b.height;
    // Written as a negated test so that a NaN is rejected too.
    if (!(fi >= 0.0 && fk >= 0.0 && fi < b.width && fk < b.height)) return false;
    // Offsets from the centre of the display bitmap, which is turned back about that centre. With
    // both widths 100 and no turn, fi = 30.7 gives 30 - 49.5 = -19.5, and adding 49.5 gives source
    // column 30.
    const double g = std::trunc(fi) - (b.width / 2.0 - 0.5), h = std::trunc(fk) - (b.height / 2.0 - 0.5);
    const double c = std::cos(t.angle), s = std::sin(t.angle);
    const double column = c * g - s * h + t.sourceWidth / 2.0 - 0.5;
    const double row = t.sourceHeight / 2.0 - 0.5 + c * h + s * g;
    if (!(column >= 0.0 && row >= 0.0 && column < t.sourceWidth && row < t.sourceHeight)) return false;
    out = {static_cast<int>(column), static_cast<int>(row)};
    return true;
}

Point2D templatePixelToWorld(TemplatePixel p) {
    // Needs a current document; unlike the opposite conversion it does not test for one.
    const TemplateBitmap& b = currentDocument->viewBitmaps.raster;
    const RasterTemplate& t = documentTemplate(currentDocument);
    const double* r = b.worldCorners;
    const double g = p.column - (t.sourceWidth / 2.0 - 0.5), h = p.row - (t.sourceHeight / 2.0 - 0.5);
    const double c = std::cos(t.angle), s = std::sin(t.angle);
    // The turn here is the inverse of the one in templatePixelOfWorld. The result is cut to a
    // whole display pixel, and the half added below places the point at that pixel's centre.
    const double i = std::trunc(c * g + s * h + b.width / 2.0 - 0.5);
    const double k = std::trunc(c * h - s * g + b.height / 2.0 - 0.5);
    const int w = std::max(b.width, 1), hh = std::max(b.height, 1);
    return {r[0] + (i + 0.5) * (r[2] - r[0]) / w, r[3] + (r[1] - r[3]) / hh * (k + 0.5)};
}

bool findNearLinePixel(TemplatePixel p, TemplatePixel& out) {
    if (!currentDocument) return false;
    const RasterTemplate& t = documentTemplate(currentDocument);
    if (!bitmapWhole(t) || !insideBitmap(t, p.column, p.row)) return false;
    const int clicked = bitmapBit(t, p.column, p.row);
    // Widens square by square up to 5 pixels, looking for the first pixel of the other colour. The
    // square of radius 0 is the clicked pixel itself and never matches.
    for (int r = 0; r <= kStartReach; ++r) {
        for (int j = 0; j <= 2 * r; ++j) {
            const TemplatePixel ring[4] = {{p.column - r + j, p.row - r},
                                           {p.column - r + j, p.row + r},
                                           {p.column - r, p.row - r + j},
                                           {p.column + r, p.row - r + j}};
            for (const TemplatePixel& q : ring) {
                if (!insideBitmap(t, q.column, q.row) || bitmapBit(t, q.column, q.row) == clicked) continue;
                // A click on a line pixel is kept, but only with background within reach, so a
                // click deep inside a solid area finds nothing. A click on the background moves to
                // the line pixel found.
                out = clicked == kLineColour ? p : q;
                return true;
            }
        }
    }
    return false;
}

// Clears the nodes without writing their saved bits back, so a waiting trace has to be ended with
// kTraceAbandon first. The image, its size and the generation counters are left to initTracer and
// startNewTrace.
void resetTracerState() {
    tracer.flood.clear();
    tracer.walk.clear();
    tracer.nodes.clear();
    tracer.front.clear();
    tracer.previousFront.clear();
    tracer.runs.clear();
    tracer.indicators.clear();
    tracer.roots.clear();
    for (std::vector<int>& h : tracer.half) h.clear();
    const Tracer fresh;
    tracer.startNode = fresh.startNode;
    tracer.startActive = fresh.startActive;
    tracer.nextSerial = fresh.nextSerial;
    tracer.lastRunSize = fresh.lastRunSize;
    tracer.flooding = fresh.flooding;
    tracer.continuation = fresh.continuation;
    tracer.insideFlood = fresh.insideFlood;
    tracer.pair[0] = tracer.pair[1] = kPairUndecided;
    tracer.halfLength[0] = tracer.halfLength[1] = 0;
    tracer.phase = Phase::Idle;
}

// Remembers the size of the bitmap, against which imageUsable later checks that the template is
// still the same.
void initTracer() {
    tracer.image = currentDocument ? &documentTemplate(currentDocument) : nullptr;
    tracer.width = tracer.image ? tracer.image->sourceWidth : 0;
    tracer.height = tracer.image ? tracer.image->sourceHeight : 0;
    tracer.generation = 0;
    tracer.chunk = 0;
}

// Also drops the image pointer, so traceTemplateContour returns kTraceNothing until initTracer has
// run again.
void freeTracerBuffers() { tracer = Tracer{}; }

bool isTemplateLinePixel(double x, double y) {
    // While a direction at the start is awaited, a click is meant for an indicator and not for a
    // line.
    if (tracer.phase == Phase::FirstDirection || tracer.phase == Phase::SecondDirection) return false;
    TemplatePixel p, found;
    return templatePixelOfWorld({x, y}, p) && findNearLinePixel(p, found);
}

int traceTemplateContour(Point2D start, int candidate, std::vector<Point2D>& run,
                         std::vector<Point2D>& candidates, bool continueTrace) {
    if (!imageUsable()) return kTraceNothing;
    // Tested before the other values. The nodes stay, but with the phase idle a late answer is
    // ignored.
    if (candidate == kTraceAbandon) {
        restoreTracedPixels();
        tracer.phase = Phase::Idle;
        run.clear();
        candidates.clear();
        return kTraceComplete;
    }
    if (candidate >= 0) {
        // An answer without a waiting question, or beyond the offered points, changes nothing in
        // the trace.
        if (tracer.phase == Phase::Idle || candidate >= static_cast<int>(tracer.indicators.size())) {
            candidates.clear();
            return kTraceComplete;
        }
        return finishResult(resumeTrace(candidate), run, candidates);
    }
    TemplatePixel p, found;
    if (!templatePixelOfWorld(start, p)) return kTraceNothing;
    // Continuing uses the clicked pixel itself, since it only serves to pick the nearer end and
    // need not lie on a line.
    if (continueTrace) return finishResult(continueFromEnd(p), run, candidates);
    if (!findNearLinePixel(p, found)) return kTraceNothing;
    return finishResult(startNewTrace(found), run, candidates);
}
