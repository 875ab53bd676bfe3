// Contour chains: the segments of all cells are joined through the twins of
// their crossings, too short segments are dropped, every chain point gets a
// tangent, and the chains go to the client level by level as contour lines.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "contours/contour_line_builder.h"
#include "contours/quad_grid.h"
#include "database/contour_line_ops.h"
#include "database/item_defaults.h"
#include "records/vertex_lists.h"
#include "geometry/spline_items.h"

namespace {

constexpr double kTiny = 1e-20;
constexpr double kShortSegment2 = 0.0025;  // squared, in top-cell units (0.05 of a cell)
constexpr double kLevelMatch = 1e-6;       // chain height against its level (world units)
constexpr double kSmallestExtent = 0.01;   // of the site diagonal

bool hasDirection(const ContourCrossing& c) {
    return c.kind == CrossingKind::ContourVertex || c.kind == CrossingKind::FixedPoint;
}

// Known points that must stay node boundaries of a smoothed line.
bool staysNode(const ContourCrossing& c) {
    return c.kind == CrossingKind::PointOnly || c.kind == CrossingKind::FixedPoint;
}

Point2D unit(Point2D v) {
    const double len = std::hypot(v.x, v.y);
    return len >= kTiny ? Point2D{v.x / len, v.y / len} : v;
}

double dot(Point2D a, Point2D b) { return a.x * b.x + a.y * b.y; }

// v mirrored across the perpendicular of the unit chord c.
Point2D mirror(Point2D v, Point2D c) {
    const double d = 2.0 * dot(v, c);
    return Point2D{v.x - d * c.x, v.y - d * c.y};
}

Point2D minus(Point2D a, Point2D b) { return Point2D{a.x - b.x, a.y - b.y}; }

Point2D negated(Point2D a) { return Point2D{-a.x, -a.y}; }

bool sameBits(Point2D a, Point2D b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
}

// 2^d for the subdivision depths, the values ldexp gives.
struct PowersOfTwo {
    static constexpr int count = 64;
    double of[count];
    PowersOfTwo() {
        for (int d = 0; d < count; ++d) of[d] = std::ldexp(1.0, d);
    }
};
const PowersOfTwo kPowersOfTwo;

// Segment F -> T, with tangents of the given length, as a curve node: its
// ends and the tangent vectors there.
ChainNode chainNodeOf(const QuadGrid& grid, const ContourCrossing& F, const ContourCrossing& T, double length) {
    return ChainNode{grid.worldOf(F), Point2D{length * F.direction.x, length * F.direction.y}, grid.worldOf(T),
                     Point2D{-length * T.direction.x, -length * T.direction.y}};
}

// The curve node of n at height z.
void setCurveNode(CurveNode& node, const ChainNode& n, double z) {
    node.start = Point3D{n.start.x, n.start.y, z};
    node.startTangent = Point3D{n.startTangent.x, n.startTangent.y, z};
    node.end = Point3D{n.end.x, n.end.y, z};
    node.endTangent = Point3D{n.endTangent.x, n.endTangent.y, z};
}

// The segment runs the other way: its ends trade places with what lies
// across them.
void reverseSegment(CrossingLink& seg) {
    std::swap(seg.from, seg.to);
    std::swap(seg.fromEnd, seg.toEnd);
}

}  // namespace

bool QuadGrid::joinChains() {
    // Directions from top-cell units into world units; the same pass fills
    // the segments' ends.  It is skipped when the walk has kept the ends
    // (every twin it made points back) and there is no known point on a
    // level: every crossing is then an edge crossing, whose normal lies
    // along an axis and, with positive cell sides, comes out as it went in.
    const bool normalsKept = dx_ > 0.0 && dy_ > 0.0 && onLevel_.count() == 0;
    const std::int32_t crossingCount = endsLinked_ && normalsKept ? 0 : crossings_.count();
    bool paired = true;
    for (std::int32_t k = 0; k < crossingCount; ++k) {
        ContourCrossing& c = crossings_[k];
        SegmentEnd across;
        if (c.twin >= 0) {
            const ContourCrossing& twin = crossings_[c.twin];
            paired = paired && twin.twin == k;
            across = SegmentEnd{c.twin, twin.segment};
        }
        if (c.segment >= 0) {
            // The end of the segment at k learns what lies across it.
            CrossingLink& seg = segments_[c.segment];
            if (seg.from == k) seg.fromEnd = across;
            if (seg.to == k) seg.toEnd = across;
        }
        const Point2D v{c.direction.x * dx_, c.direction.y * dy_};
        // Edge normals lie along an axis, where the length is exact without
        // the (slow) general hypot.
        const double len = v.y == 0.0 ? std::fabs(v.x) : v.x == 0.0 ? std::fabs(v.y) : std::hypot(v.x, v.y);
        if (len < kTiny) continue;
        // An edge normal of a grid whose cell sides are positive comes out
        // as it went in: that record is only read, and the pass writes
        // nothing of it back to memory.
        const Point2D d{v.x / len, v.y / len};
        if (!sameBits(d, c.direction)) c.direction = d;
    }
    endsCached_ = paired;
    const std::int32_t n = segments_.count();
    startProgress(1, 2 * n);
    // Oriented segments first, so that the unoriented ones (between two
    // known points) take the direction of the chains they join.
    for (int pass = 0; pass < 2; ++pass)
        for (std::int32_t p = 0; p < n; ++p) {
            if (!reportStep(pass * n + p)) return false;
            const CrossingLink& seg = segments_[p];
            if (!seg.live || seg.walkedForward || (pass == 0 && seg.unoriented)) continue;
            std::int32_t count = 0;
            const std::int32_t s = followChain(p, false, count);
            // The forward walk records the chain's order as it goes.
            chainOrder_.clear();
            const std::int32_t e = followChain(s, true, count);
            if (segments_[s].previous < 0) {
                buildChain(s, e, count, true);
            } else {
                // A closed loop is built from p: its order starts there.
                const auto start = std::find(chainOrder_.begin(), chainOrder_.end(), p);
                const bool ordered = start != chainOrder_.end();
                if (ordered) std::rotate(chainOrder_.begin(), start, chainOrder_.end());
                buildChain(p, segments_[p].previous, count, ordered);
            }
        }
    return true;
}

std::int32_t QuadGrid::followChain(std::int32_t key, bool forward, std::int32_t& count) {
    count = 1;
    std::int32_t current = key;
    for (;;) {
        CrossingLink& cur = segments_[current];
        cur.walked = 1;
        if (forward) {
            cur.walkedForward = 1;
            chainOrder_.push_back(current);
        }
        const std::int32_t end = forward ? cur.to : cur.from;
        const SegmentEnd& across = forward ? cur.toEnd : cur.fromEnd;
        const std::int32_t twin = endsCached_ ? across.twin : crossings_[end].twin;
        if (twin < 0) return current;
        const std::int32_t other = endsCached_ ? across.segment : crossings_[twin].segment;
        if (other < 0) return current;
        CrossingLink& next = segments_[other];
        if (!next.live) return current;
        if (other != key && (forward ? next.walkedForward : next.walked)) return current;
        if (forward) {
            cur.next = other;
            next.previous = current;
            if (next.from != twin) reverseSegment(next);
            if (next.from != twin) return linkedOutside(current);
        } else {
            cur.previous = other;
            next.next = current;
            if (next.to != twin) reverseSegment(next);
            if (next.to != twin) return linkedOutside(current);
        }
        if (other == key) return current;
        ++count;
        current = other;
    }
}

// Segments shorter than 0.05 of a top cell add nothing but noise to the
// line: each is removed and its neighbours meet, except between two known
// points.  False when one segment or none is left.
bool QuadGrid::dropShortSegments(std::int32_t& first, std::int32_t& last, std::int32_t& count) {
    if (count <= 1) return count > 1;
    std::int32_t s = first;
    bool kept = false;
    std::size_t position = 0;
    for (std::int32_t guard = count + 1; s >= 0 && count > 1 && guard > 0; --guard) {
        if (s == first && kept) break;
        prefetchAhead(position++);
        CrossingLink seg = segments_[s];
        const std::int32_t after = seg.next;
        const ContourCrossing& F = crossings_[seg.from];
        const ContourCrossing& T = crossings_[seg.to];
        const double fx = F.x + (F.column - T.column) - T.x;
        const double fy = F.y + (F.row - T.row) - T.y;
        if (fx * fx + fy * fy >= kShortSegment2 ||
            (F.kind != CrossingKind::Edge && T.kind != CrossingKind::Edge)) {
            kept = true;
            s = after;
            continue;
        }
        const std::int32_t before = seg.previous;
        if (T.kind != CrossingKind::Edge) {
            // The previous segment ends at the known point.
            if (before >= 0) {
                segments_[before].to = seg.to;
                segments_[before].toEnd = seg.toEnd;
                setCrossingSegment(seg.to, before);
            }
        } else if (after >= 0) {
            // The next segment starts where this one started.
            segments_[after].from = seg.from;
            segments_[after].fromEnd = seg.fromEnd;
            setCrossingSegment(seg.from, after);
        }
        if (before >= 0) segments_[before].next = after;
        if (after >= 0) segments_[after].previous = before;
        segments_[s].live = 0;
        --count;
        if (s == first) first = after;
        if (s == last) last = before;
        s = after;
    }
    return count > 1;
}

void QuadGrid::setCrossingSegment(std::int32_t x, std::int32_t segment) {
    crossings_[x].segment = segment;
    if (!endsCached_) return;
    // Twins point at each other (joinChains checked it): the one end that
    // names x's segment is the end at x's twin, of the segment using it.
    const std::int32_t twin = crossings_[x].twin;
    if (twin < 0) return;
    const std::int32_t user = crossings_[twin].segment;
    if (user < 0) return;
    CrossingLink& seg = segments_[user];
    if (seg.from == twin) seg.fromEnd.segment = segment;
    if (seg.to == twin) seg.toEnd.segment = segment;
}

void QuadGrid::gatherChain(std::int32_t first, std::int32_t count, bool forward) {
    chainOrder_.clear();
    std::int32_t s = first;
    for (std::int32_t k = 0; k <= count && s >= 0; ++k) {
        chainOrder_.push_back(s);
        const CrossingLink& seg = segments_[s];
        s = forward ? seg.next : seg.previous;
        if (s == first) break;
    }
}

// Inlined where it is used: out of line, the compiler finds that it writes
// no memory and drops every call to it, and nothing is fetched ahead.
[[gnu::always_inline]] inline void QuadGrid::prefetchAhead(std::size_t position) {
    constexpr std::size_t kAhead = 8;
    if (position + 2 * kAhead < chainOrder_.size())
        prefetchWhole(segments_[chainOrder_[position + 2 * kAhead]]);
    if (position + kAhead >= chainOrder_.size()) return;
    const CrossingLink& seg = segments_[chainOrder_[position + kAhead]];
    for (const std::int32_t x : {seg.from, seg.to}) {
        if (x < 0) continue;
        prefetchWhole(crossings_[x]);
    }
}

[[gnu::always_inline]] inline void QuadGrid::prefetchBehind(std::size_t position) {
    constexpr std::size_t kAhead = 8;
    if (position + 2 * kAhead < chainOrder_.size())
        prefetchWhole(segments_[chainOrder_[chainOrder_.size() - 1 - position - 2 * kAhead]]);
    if (position + kAhead >= chainOrder_.size()) return;
    const CrossingLink& seg = segments_[chainOrder_[chainOrder_.size() - 1 - position - kAhead]];
    for (const std::int32_t x : {seg.from, seg.to}) {
        if (x < 0) continue;
        prefetchWhole(crossings_[x]);
    }
}

bool QuadGrid::buildChain(std::int32_t first, std::int32_t last, std::int32_t count, bool walkOrdered) {
    // The segments were just walked, so their order costs little to gather
    // (unless the walk recorded it); the crossings they link are far apart
    // and are fetched ahead.
    if (!walkOrdered) gatherChain(first, count, true);
    if (!dropShortSegments(first, last, count)) return false;
    // A closed loop of two segments is a sliver between two crossings.
    if (count <= 2 && segments_[last].next == first) return false;
    ContourChain chain{first, last, count, worldZOf(crossings_[segments_[first].from]),
                       static_cast<std::int32_t>(chainSegments_.size())};
    const std::int32_t index = chains_.append(chain);
    if (index < 0) return false;
    setChainTangents(chains_[index]);
    chainSegments_.insert(chainSegments_.end(), chainOrder_.begin(), chainOrder_.end());
    return true;
}

std::int32_t QuadGrid::linkedOutside(std::int32_t current) {
    // The segment ending the chain keeps a link to one beyond it, which
    // later walks may follow into another chain.
    nodesFinal_ = false;
    return current;
}

// The chain's curve nodes as emission would read them, walked the same way:
// from its last segment back along the links.  Once a chain's tangents are
// set, only a walk that leaves its chain (a link kept beyond a chain's end)
// or a known point's twin can change its crossings again; either makes the
// captured nodes unusable and emission reads the crossings themselves.
void QuadGrid::captureNodes(ContourChain& chain) {
    if (!nodesFinal_) return;
    // Room for all the chain's nodes; each is written in its place.
    const std::int32_t base = chainNodes_.appendSpace(chain.count);
    if (base < 0) {
        nodesFinal_ = false;
        return;
    }
    std::int32_t s = chain.last;
    std::int32_t k = chain.count - 1;
    // The walk goes from the last segment back; the chain's order, just
    // gathered, tells which records to ask for ahead.
    std::size_t position = 0;
    for (; k >= 0 && s >= 0; --k) {
        prefetchBehind(position++);
        const CrossingLink& seg = segments_[s];
        const ContourCrossing& F = crossings_[seg.from];
        const ContourCrossing& T = crossings_[seg.to];
        if (F.kind != CrossingKind::Edge || T.kind != CrossingKind::Edge) break;
        chainNodes_[base + k] = chainNodeOf(*this, F, T, seg.tangentLength);
        s = seg.previous;
    }
    if (k >= 0) {
        nodesFinal_ = false;
        chainNodes_.truncate(base);
        return;
    }
    chain.nodes = base;
}

void QuadGrid::setChainTangents(ContourChain& chain) {
    const std::int32_t first = chain.first;
    // The short segments are gone: the walk follows the live ones.
    std::erase_if(chainOrder_, [this](std::int32_t k) { return !segments_[k].live; });
    // A segment's crossings are final once its own step is done: a later
    // step writes only the crossings of the segments after it, and, on a
    // closed chain, the start of the first.  So each segment's curve node is
    // taken right after its step, while its crossings are still at hand, and
    // the first one's after the walk.  Where that does not hold (a known
    // point, links that do not run both ways, a walk of another length) the
    // nodes are captured afterwards from the last segment back, as before.
    const std::int32_t base = nodesFinal_ ? chainNodes_.appendSpace(chain.count) : -1;
    bool capturing = base >= 0;
    std::int32_t captured = 0, walkedLast = -1;
    std::size_t position = 0;
    std::int32_t s = first;
    std::int32_t measured = -1;
    double measuredLength = 0.0;
    UnitMemo memo;
    do {
        prefetchAhead(position++);
        const CrossingLink seg = segments_[s];
        if (!seg.live) break;
        if (s != first && seg.previous != walkedLast) capturing = false;
        const std::int32_t next = seg.next;
        ContourCrossing& F = crossings_[seg.from];
        ContourCrossing& T = crossings_[seg.to];
        const Point2D c = minus(worldOf(T), worldOf(F));
        // The previous step measured this segment as its next one.
        const double len = s == measured ? measuredLength : std::hypot(c.x, c.y);
        const Point2D chat = len >= kTiny ? Point2D{c.x / len, c.y / len} : c;
        const Point2D w = len >= kTiny ? Point2D{c.x / (len * len), c.y / (len * len)} : Point2D{0.0, 0.0};

        if (hasDirection(T)) {
            const Point2D r = next >= 0 ? worldOf(crossings_[segments_[next].to]) : worldOf(T);
            const Point2D given = pointDirectionOf(T);
            T.direction = dot(minus(worldOf(F), r), given) >= 0.0 ? given : negated(given);
            if (T.twin >= 0) crossings_[T.twin].direction = negated(T.direction);
        } else if (T.twin >= 0 && hasDirection(crossings_[T.twin])) {
            ContourCrossing& twin = crossings_[T.twin];
            const Point2D given = pointDirectionOf(twin);
            twin.direction = dot(twin.direction, given) >= 0.0 ? given : negated(given);
            T.direction = negated(twin.direction);
        } else if (s == first && next < 0) {
            if (!hasDirection(F)) F.direction = chat;
            T.direction = negated(chat);
        } else if (next < 0) {
            T.direction = mirror(F.direction, chat);
        } else {
            const CrossingLink& n = segments_[next];
            const Point2D c2 = minus(worldOf(crossings_[n.to]), worldOf(crossings_[n.from]));
            const double len2 = std::hypot(c2.x, c2.y);
            measured = next;
            measuredLength = len2;
            const Point2D w2 = len2 >= kTiny ? Point2D{c2.x / (len2 * len2), c2.y / (len2 * len2)}
                                             : Point2D{0.0, 0.0};
            const Point2D v = unit(Point2D{-w.x - w2.x, -w.y - w2.y});
            T.direction = v;
            crossings_[n.from].direction = negated(v);
        }
        if (s == first && next >= 0) {
            if (hasDirection(F))
                F.direction = dot(c, pointDirectionOf(F)) >= 0.0 ? pointDirectionOf(F)
                                                                 : negated(pointDirectionOf(F));
            else
                F.direction = mirror(T.direction, chat);
        }
        const double length = limitTangents(seg.from, seg.to, seg.depth, len, &memo);
        segments_[s].tangentLength = length;
        if (capturing) {
            if (captured >= chain.count || F.kind != CrossingKind::Edge || T.kind != CrossingKind::Edge)
                capturing = false;
            else if (s != first)
                chainNodes_[base + captured] = chainNodeOf(*this, F, T, length);
            ++captured;
        }
        walkedLast = s;
        s = next;
    } while (s >= 0 && s != first);

    if (capturing && captured == chain.count && walkedLast == chain.last) {
        const CrossingLink& start = segments_[first];
        chainNodes_[base] = chainNodeOf(*this, crossings_[start.from], crossings_[start.to],
                                        start.tangentLength);
        chain.nodes = base;
        return;
    }
    if (base >= 0) chainNodes_.truncate(base);
    captureNodes(chain);
}

// The tangents of a segment are cut back when the curve's middle would be
// pushed out of the sub-cell that made the segment, on either side.
double QuadGrid::limitTangents(std::int32_t from, std::int32_t to, std::int32_t depth) {
    const ContourCrossing& F = crossings_[from];
    const ContourCrossing& T = crossings_[to];
    const Point2D f = worldOf(F), t = worldOf(T);
    return limitTangents(from, to, depth, std::hypot(t.x - f.x, t.y - f.y));
}

double QuadGrid::limitTangents(std::int32_t from, std::int32_t to, std::int32_t depth, double len,
                               UnitMemo* memo) {
    ContourCrossing& F = crossings_[from];
    ContourCrossing& T = crossings_[to];
    // The reverse of a vector has the reverse unit vector, to the bit.
    if (memo && memo->valid && sameBits(F.direction, negated(memo->given)))
        F.direction = negated(memo->unit);
    else
        F.direction = unit(F.direction);
    const Point2D given = T.direction;
    T.direction = unit(T.direction);
    if (memo) *memo = UnitMemo{given, T.direction, std::isfinite(given.x) && std::isfinite(given.y)};

    const double e = depth >= 0 && depth < kPowersOfTwo.count ? kPowersOfTwo.of[depth] : std::ldexp(1.0, depth);
    // Both ends in the to-crossing's top cell.
    const double fxs = F.x + (F.column - T.column), fys = F.y + (F.row - T.row);
    const double mx = e / 2.0 * (fxs + T.x), my = e / 2.0 * (fys + T.y);
    const double fx = mx - std::floor(mx), fy = my - std::floor(my);
    const double kx = e / 16.0 * (len * F.direction.x + len * T.direction.x) / dx_;
    const double ky = e / 16.0 * (len * F.direction.y + len * T.direction.y) / dy_;
    const double px = std::floor(fx + kx), py = std::floor(fy + ky);
    if (px == 0.0 && py == 0.0) return len;
    double a = 1.0;
    if (std::fabs(kx) >= kTiny) {
        if (px >= 1.0) a = std::min(a, (1.0 - fx) / kx);
        if (px < 0.0) a = std::min(a, fx / std::fabs(kx));
    }
    if (std::fabs(ky) >= kTiny) {
        if (py >= 1.0) a = std::min(a, (1.0 - fy) / ky);
        if (py < 0.0) a = std::min(a, fy / std::fabs(ky));
    }
    return a > 1e-8 ? len * a : len;
}

void QuadGrid::emitLevels() {
    // Chains by height, longer ones first.
    std::vector<ContourChain> sorted;
    sorted.reserve(static_cast<std::size_t>(chains_.count()));
    for (std::int32_t k = 0; k < chains_.count(); ++k) sorted.push_back(chains_[k]);
    std::stable_sort(sorted.begin(), sorted.end(), [](const ContourChain& a, const ContourChain& b) {
        if (std::fabs(a.height - b.height) >= kTiny) return a.height < b.height;
        return a.count > b.count;
    });
    for (std::int32_t k = 0; k < chains_.count(); ++k) chains_[k] = sorted[static_cast<std::size_t>(k)];

    const bool smooth = client_->smoothContours();
    ContourLevel level;
    client_->clearLevels();
    Point3D low, high;
    if (!client_->extents(low, high)) return;
    const std::int32_t n = client_->countLevels(low.z, high.z);
    level.resetToOneLine();
    const double diagonal = std::hypot(high.x - low.x, high.y - low.y);
    std::int32_t cursor = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        double fraction = (k + 5.0 * n) / (6.0 * n);
        client_->reportProgress(fraction);  // the output is not cancelled
        const double z = first_ + k * interval_;
        if (z > high.z) break;
        level.setZ(z);
        emitLevelChains(level, z, cursor, smooth, diagonal);
        client_->addLevel(level);
        returnLines(level);
    }
    level.invalidate();
    linePool_.clear();
}

ContourLine& QuadGrid::recycledLine(std::int32_t k) {
    const auto slot = static_cast<std::size_t>(k);
    if (linePool_.size() <= slot) linePool_.resize(slot + 1);
    if (!linePool_[slot]) {
        linePool_[slot] = std::make_unique<ContourLine>();
        return *linePool_[slot];
    }
    // The fields of a fresh line; the pieces stay with their vertices for
    // the builder to write over, none of them counted.
    static const ContourLine fresh;
    ContourLine& line = *linePool_[slot];
    copyContourScalars(&line, fresh);
    line.pieces._count = 0;
    return line;
}

void QuadGrid::returnLines(ContourLevel& level) {
    for (std::int32_t i = 0; i < level.lineCount && static_cast<std::size_t>(i) < linePool_.size(); ++i) {
        ContourLine* kept = linePool_[static_cast<std::size_t>(i)].get();
        ContourLine* lent = level.lines.elementAt(i);
        if (!kept || !lent || level.lines._data.lockCount != 0) return;
        // Records are relocatable: moved by their bytes, the slot made anew.
        kept->~ContourLine();
        std::memcpy(static_cast<void*>(kept), static_cast<const void*>(lent), sizeof(ContourLine));
        new (lent) ContourLine();
    }
}

void QuadGrid::emitLevelChains(ContourLevel& level, double z, std::int32_t& cursor, bool smooth,
                               double siteDiagonal) {
    level.resetLinesToOne();
    VertexListItem nodes, output;
    initItemFromDefaults(Kind::Spline, &nodes.header, false);
    initItemFromDefaults(Kind::Spline, &output.header, false);
    // Without a document there are no defaults, but the lists still hold
    // curve nodes.
    nodes.header.kind = Kind::Spline;
    output.header.kind = Kind::Spline;
    ContourLineBuilder builder;
    std::vector<unsigned char> keep;

    for (; cursor < chains_.count(); ++cursor) {
        const ContourChain chain = chains_[cursor];
        if (chain.height < z - kLevelMatch) continue;
        if (chain.height >= z + kLevelMatch) break;
        keep.assign(static_cast<std::size_t>(chain.count), 0);
        // The nodes go into a buffer that only grows, so that a chain costs
        // no fresh (zero-filled) memory; a link that ends the walk early
        // leaves the nodes before it empty.
        if (curveNodes_.size() < static_cast<std::size_t>(chain.count))
            curveNodes_.resize(static_cast<std::size_t>(chain.count));
        // The order recorded when the chain was built guides the fetching;
        // the walk itself follows the links.
        chainOrder_.clear();
        const auto stored = static_cast<std::int32_t>(chainSegments_.size());
        const bool captured = nodesFinal_ && chain.nodes >= 0;
        if (!captured && chain.order >= 0 && chain.order <= stored)
            chainOrder_.assign(chainSegments_.begin() + chain.order,
                               chainSegments_.begin() + std::min(stored, chain.order + chain.count));
        std::int32_t s = chain.last;
        std::size_t position = 0;
        std::int32_t k = chain.count - 1;
        if (captured) {
            // The nodes captured when the chain was built; the crossings
            // may be gone.
            for (; k >= 0; --k)
                setCurveNode(curveNodes_[static_cast<std::size_t>(k)], chainNodes_[chain.nodes + k], z);
            s = -1;
        }
        for (; k >= 0 && s >= 0; --k) {
            prefetchBehind(position++);
            const CrossingLink& seg = segments_[s];
            const ContourCrossing& F = crossings_[seg.from];
            const ContourCrossing& T = crossings_[seg.to];
            setCurveNode(curveNodes_[static_cast<std::size_t>(k)], chainNodeOf(*this, F, T, seg.tangentLength),
                         z);
            if (staysNode(T)) keep[static_cast<std::size_t>(k)] = 1;
            if (k > 0 && staysNode(F)) keep[static_cast<std::size_t>(k - 1)] = 1;
            s = seg.previous;
        }
        std::fill(curveNodes_.begin(), curveNodes_.begin() + (k + 1), CurveNode{});
        ContourLine& line = recycledLine(level.lineCount);
        bool built;
        if (smooth) {
            nodes.vertexCount = 0;
            for (std::int32_t j = chain.count - 1; j >= 0; --j)
                setCurveVertex(&nodes, &curveNodes_[static_cast<std::size_t>(j)], j);
            clearVertexList(&output);
            // The fit of a run of nodes costs the square of its length: a
            // run ends after every smoothRun_ nodes, so that a long chain
            // costs in proportion to its length.  Each end is a node of the
            // chain, where the neighbouring runs keep its tangent.
            if (smoothRun_ > 0)
                for (std::size_t j = static_cast<std::size_t>(smoothRun_) - 1; j < keep.size();
                     j += static_cast<std::size_t>(smoothRun_))
                    keep[j] = 1;
            buildSplineItem(nodes, output, terrainSplineStep(nodes), keep.data());
            built = builder.build(output, z, kSmallestExtent * siteDiagonal, line);
        } else {
            built = builder.build(curveNodes_.data(), chain.count, z, kSmallestExtent * siteDiagonal, line);
        }
        // A recycled line may hold more pieces than it was built with: they
        // go, leaving the storage a fresh line would have.
        if (built) built = line.pieces.resize(line.pieceCount);
        if (built) level.appendLineMoved(line);
    }
    freeVertexList(&nodes);
    freeVertexList(&output);
}
