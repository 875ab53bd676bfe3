/*
 * Decides the signs of the orientation and in-circle determinants exactly for the doubles passed
 * in. The small helpers split each rounded sum or product into result and error, expansions chain
 * those pairs into exact multi-term numbers, and the sign functions rebuild the determinants from
 * them. inCircleSign tries plain doubles first and turns to the exact path only when the result
 * lies within its error bound. inCirclePerturbedExact sits on top and breaks cocircular ties.
 * Nothing is kept between calls, and all storage is fixed-size on the stack.
 */
#include "terrain/exact_predicates.h"

#include <algorithm>
#include <cmath>

// Expansion arithmetic: a number is held exactly as a sum of doubles of
// increasing magnitude that do not overlap; its sign is the sign of the last
// (largest) component. Rounding must be to nearest even, as on every IEEE
// double unit without extended precision.
namespace {

constexpr double kEpsilon = 1.1102230246251565e-16;  // 2^-53
constexpr double kSplitter = 134217729.0;            // 2^27 + 1
// Multiplied by the permanent, this bounds the rounding error of the double evaluation in
// inCircleSign. The inline filter in inCirclePerturbed uses the same expression, so the two should
// change together.
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

// x is the rounded sum and y its rounding error, so x + y equals a + b exactly, whichever operand
// is larger. The order of operations is the algorithm: compiler options that reassociate floating
// point would turn y into zero.
inline void twoSum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

// Cheaper than twoSum, but y is the exact error only when a is zero or at least as large as b in
// magnitude, so callers must pass the larger operand first.
inline void fastTwoSum(double a, double b, double& x, double& y) {
    x = a + b;
    y = b - (x - a);
}

inline void twoDiff(double a, double b, double& x, double& y) {
    x = a - b;
    const double bv = a - x;
    const double av = x + bv;
    y = (a - av) + (bv - b);
}

// Cuts a into two halves short enough that products of halves are exact in a double. The
// multiplication by kSplitter overflows for magnitudes near the top of the double range.
inline void split(double a, double& hi, double& lo) {
    const double c = kSplitter * a;
    hi = c - (c - a);
    lo = a - hi;
}

// x is the rounded product and y its error, recovered by subtracting the four exact partial
// products from x, largest first. Exactness needs a product that neither overflows nor underflows.
inline void twoProduct(double a, double b, double& x, double& y) {
    x = a * b;
    double ahi, alo, bhi, blo;
    split(a, ahi, alo);
    split(b, bhi, blo);
    y = alo * blo - (((x - ahi * bhi) - alo * bhi) - ahi * blo);
}

// h = e + f; both inputs hold at least one component. Returns h's length.
int sumExpansions(int elen, const double* e, int flen, const double* f, double* h) {
    int ei = 0, fi = 0, hi = 0;
    double enow = e[0], fnow = f[0];
    auto takeE = [&]() {
        const double v = enow;
        enow = ++ei < elen ? e[ei] : 0.0;
        return v;
    };
    auto takeF = [&]() {
        const double v = fnow;
        fnow = ++fi < flen ? f[fi] : 0.0;
        return v;
    };
    // Compares magnitudes without fabs: with enow = 3 and fnow = -5 both tests are false, hence
    // equal, and e is taken; with fnow = 2 they differ and f is taken.
    auto smallerIsE = [&]() { return (fnow > enow) == (fnow > -enow); };
    double q = smallerIsE() ? takeE() : takeF();
    double qnew, hh;
    if (ei < elen && fi < flen) {
        // The second component taken is at least as large as q, which is what fastTwoSum requires;
        // later steps have no such guarantee and use twoSum.
        if (smallerIsE())
            fastTwoSum(takeE(), q, qnew, hh);
        else
            fastTwoSum(takeF(), q, qnew, hh);
        q = qnew;
        if (hh != 0.0) h[hi++] = hh;
        while (ei < elen && fi < flen) {
            if (smallerIsE())
                twoSum(q, takeE(), qnew, hh);
            else
                twoSum(q, takeF(), qnew, hh);
            q = qnew;
            if (hh != 0.0) h[hi++] = hh;
        }
    }
    while (ei < elen) {
        twoSum(q, takeE(), qnew, hh);
        q = qnew;
        if (hh != 0.0) h[hi++] = hh;
    }
    while (fi < flen) {
        twoSum(q, takeF(), qnew, hh);
        q = qnew;
        if (hh != 0.0) h[hi++] = hh;
    }
    // A zero result still gets one component: 1 + (-1) gives h = {0.0} and length 1, so sign() can
    // read the last one.
    if (q != 0.0 || hi == 0) h[hi++] = q;
    return hi;
}

// h = e * b. Returns h's length (at most 2 * elen).
int scaleExpansion(int elen, const double* e, double b, double* h) {
    double q, hh;
    twoProduct(e[0], b, q, hh);
    int hi = 0;
    if (hh != 0.0) h[hi++] = hh;
    for (int i = 1; i < elen; ++i) {
        double p1, p0, sum;
        twoProduct(e[i], b, p1, p0);
        twoSum(q, p0, sum, hh);
        if (hh != 0.0) h[hi++] = hh;
        fastTwoSum(p1, sum, q, hh);
        if (hh != 0.0) h[hi++] = hh;
    }
    if (q != 0.0 || hi == 0) h[hi++] = q;
    return hi;
}

// A fixed-capacity expansion; capacities below cover the largest in-circle
// terms (products of 16-component factors).
template <int N>
struct Expansion {
    // n is at least 1 throughout, and a fresh expansion is the number zero.
    int n = 1;
    double v[N] = {0.0};
    int sign() const { return v[n - 1] > 0.0 ? 1 : (v[n - 1] < 0.0 ? -1 : 0); }
};

template <int N>
Expansion<N> difference(double a, double b) {
    // The low part stays even when zero; the sum and scale routines drop it later. The high part
    // is zero only when a equals b, so sign() still holds.
    Expansion<N> r;
    twoDiff(a, b, r.v[1], r.v[0]);
    r.n = 2;
    return r;
}

template <int R, int A, int B>
Expansion<R> sum(const Expansion<A>& a, const Expansion<B>& b) {
    static_assert(R >= A + B, "sum capacity");
    Expansion<R> r;
    r.n = sumExpansions(a.n, a.v, b.n, b.v, r.v);
    return r;
}

template <int R, int A, int B>
Expansion<R> negatedSum(const Expansion<A>& a, Expansion<B> b) {
    for (int i = 0; i < b.n; ++i) b.v[i] = -b.v[i];
    return sum<R>(a, b);
}

template <int R, int A, int B>
Expansion<R> product(const Expansion<A>& a, const Expansion<B>& b) {
    static_assert(R >= 2 * A * B, "product capacity");
    Expansion<R> acc;
    Expansion<R> next;
    double term[2 * B];
    for (int i = 0; i < a.n; ++i) {
        const int tn = scaleExpansion(b.n, b.v, a.v[i], term);
        if (i == 0) {
            std::copy(term, term + tn, acc.v);
            acc.n = tn;
            continue;
        }
        next.n = sumExpansions(acc.n, acc.v, tn, term, next.v);
        std::swap(acc, next);
    }
    return acc;
}

int exactOrientSign(double ax, double ay, double bx, double by, double cx, double cy) {
    // Even the coordinate differences are kept exact. For a = (0,0), b = (1,0), c = (0,1) the
    // terms are 0 * -1 and -1 * 1, so the result is 0 + 1, a left turn.
    const auto acx = difference<2>(ax, cx), acy = difference<2>(ay, cy);
    const auto bcx = difference<2>(bx, cx), bcy = difference<2>(by, cy);
    return negatedSum<16>(product<8>(acx, bcy), product<8>(acy, bcx)).sign();
}

// (px py) lifted: px^2 + py^2.
Expansion<16> lift(const Expansion<2>& px, const Expansion<2>& py) {
    return sum<16>(product<8>(px, px), product<8>(py, py));
}

// px * qy - py * qx.
Expansion<16> cross(const Expansion<2>& px, const Expansion<2>& py, const Expansion<2>& qx,
                    const Expansion<2>& qy) {
    return negatedSum<16>(product<8>(px, qy), product<8>(py, qx));
}

int exactInCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    const auto adx = difference<2>(ax, dx), ady = difference<2>(ay, dy);
    const auto bdx = difference<2>(bx, dx), bdy = difference<2>(by, dy);
    const auto cdx = difference<2>(cx, dx), cdy = difference<2>(cy, dy);
    // Capacities follow the template rules: 2 * 16 * 16 = 512 for each term, then 1024 and 1536
    // for the sums. The cyclic order b-c, c-a, a-b matches the determinant in inCircleSign and
    // fixes the sign.
    const auto aterm = product<512>(lift(adx, ady), cross(bdx, bdy, cdx, cdy));
    const auto bterm = product<512>(lift(bdx, bdy), cross(cdx, cdy, adx, ady));
    const auto cterm = product<512>(lift(cdx, cdy), cross(adx, ady, bdx, bdy));
    return sum<1536>(sum<1024>(aterm, bterm), cterm).sign();
}

}  // namespace

Orientation orient2dExact(double ax, double ay, double bx, double by, double cx, double cy) {
    // The cast relies on the enumerators being -1, 0 and 1.
    return static_cast<Orientation>(exactOrientSign(ax, ay, bx, by, cx, cy));
}

int inCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    const double adx = ax - dx, ady = ay - dy;
    const double bdx = bx - dx, bdy = by - dy;
    const double cdx = cx - dx, cdy = cy - dy;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = kInCircleBound * permanent;
    // Strict comparisons send a zero determinant to the exact path. For (1,0), (0,1), (-1,0) and d
    // = (0,0), det is 2 against a bound near 2e-15, so 1 returns at once; with d = (0,-1) det is 0
    // and the exact path confirms 0.
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return exactInCircleSign(ax, ay, bx, by, cx, cy, dx, dy);
}

bool inCirclePerturbedExact(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d) {
    const int s = inCircleSign(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
    if (s != 0) return s > 0;
    // Cocircular: perturb the points symbolically in (x, y) order, the
    // greatest first. When d is the greatest it lies outside; when one of a,
    // b, c is, d's side follows from the orientation of the triangle in which
    // d takes that point's place (collinear triples pass to the next point).
    const Point2D* order[4] = {&a, &b, &c, &d};
    // Pointers are sorted rather than points, so p == &d identifies the argument even when
    // coordinates coincide.
    std::sort(order, order + 4,
              [](const Point2D* p, const Point2D* q) { return p->x < q->x || (p->x == q->x && p->y < q->y); });
    for (int i = 3; i > 1; --i) {
        const Point2D* p = order[i];
        if (p == &d) return false;
        Orientation o = Orientation::Collinear;
        if (p == &c)
            o = orient2d(a.x, a.y, b.x, b.y, d.x, d.y);
        else if (p == &b)
            o = orient2d(a.x, a.y, d.x, d.y, c.x, c.y);
        else
            o = orient2d(d.x, d.y, b.x, b.y, c.x, c.y);
        if (o != Orientation::Collinear) return o == Orientation::CounterClockwise;
    }
    // Reached when both tries were collinear, for instance when d coincides with a while b and c
    // are the two greatest.
    return false;
}
