#pragma once
// Cubic height profiles along the edges of the triangulated terrain network
// and the smooth height inside a triangle blended from three such profiles.
// The terrain model owns the vertices, edges and triangles; this is only the
// arithmetic.

#include <cmath>
#include <cstdint>

#include "platform/value_records.h"

// What the profiles read of a terrain vertex: its point, its unit surface
// normal (z upward) and whether bit 0x10 of its flags word is set.
struct ProfileVertex {
    Point3D point;
    Point3D normal{0.0, 0.0, 1.0};
    bool flagBit4 = false;
};

// The slopes of the surface with a given normal, dz/dx = -n.x / n.z and
// dz/dy = -n.y / n.z. A normal lying in the plane (z = 0) or without a finite
// z has no finite slope; it is taken as level so that no infinity enters the
// heights.
struct NormalSlope {
    bool level = true;
    double ratioX = 0.0;  // n.x / n.z
    double ratioY = 0.0;  // n.y / n.z

    static NormalSlope of(const Point3D& normal) {
        NormalSlope slope;
        slope.level = normal.z == 0.0 || !std::isfinite(normal.z);
        if (!slope.level) {
            const double inverse = 1.0 / normal.z;
            slope.ratioX = normal.x * inverse;
            slope.ratioY = normal.y * inverse;
        }
        return slope;
    }
    // Slope along the unit direction (ex, ey).
    double along(double ex, double ey) const { return level ? 0.0 : -ratioX * ex - ratioY * ey; }
};

// The cubic height profile of one edge. The height at plan distance s from
// the first vertex is length * (((c3 u + c2) u + c1) u + c0), u = s / length.
struct EdgeHeightCurve {
    double startSlope = 0.0;  // dz per plan length at the first vertex, along the edge
    double endSlope = 0.0;    // the same at the second vertex
    double c0 = 0.0;          // first vertex height / length
    double c1 = 0.0;          // = startSlope
    double c2 = 0.0;
    double c3 = 0.0;
    double length = 0.0;          // plan length of the edge
    double curvatureBound = 0.0;  // max(|c2|, |c2 + 3 c3|)

    // Builds the profile from the two vertices' points and normals. An edge
    // whose vertices share x and y gets length 1 and all other values 0.
    void setup(const ProfileVertex& first, const ProfileVertex& second);
    // The working form: from two points and their normals.
    void compute(const Point3D& a, const Point3D& b, const Point3D& normalA, const Point3D& normalB);
    // compute in two steps, the plan before the heights: setLength sets the
    // length from the ends in plan and returns 1 / length, or 0 for ends
    // that share x and y (length 1); setHeights takes those ends again, with
    // that value, their heights and their normals.
    double setLength(const Point2D& a, const Point2D& b);
    void setHeights(double inverse, const Point2D& a, const Point2D& b, double za, double zb,
                    const NormalSlope& normalA, const NormalSlope& normalB);
    // Sets or reads startSlope, endSlope, c0, c1, c2, c3 and length.
    void set(const double values[7]);
    void get(double values[7]) const;
    // Raises the whole profile by dz.
    void raise(double dz);
    // Height at plan distance s from the first vertex.
    double heightAt(double s) const;
};

// One edge of a triangle as triangleSurfaceHeight reads it: its profile and
// its two end points (start = the profile's first vertex).
struct ProfileEdge {
    const EdgeHeightCurve* curve = nullptr;
    Point3D start;
    Point3D end;
};

// The smooth height at (x, y) in a triangle. Each vertex comes with the edge
// opposite to it. A point on a vertex gives that vertex's height; a ray from
// a vertex parallel to its opposite edge gives 0.0.
double triangleSurfaceHeight(double x, double y, const ProfileVertex& v0, const ProfileEdge& e0,
                             const ProfileVertex& v1, const ProfileEdge& e1, const ProfileVertex& v2,
                             const ProfileEdge& e2);

// A triangle of the smooth surface set up for many height queries: what
// triangleSurfaceHeight computes from the triangle alone (the edges'
// profiles and directions, the slopes across them at their ends, the
// vertices' normal slopes, the weights' curvature factors) is computed once.
// heightAt gives triangleSurfaceHeight's result bit for bit; it is the same
// arithmetic.
class SurfaceTriangle {
public:
    // A vertex as the surface reads it.
    struct Vertex {
        Point3D point;
        NormalSlope normal;
        bool flagBit4 = false;
        static Vertex of(const ProfileVertex& v) {
            return Vertex{v.point, NormalSlope::of(v.normal), v.flagBit4};
        }
    };
    // An edge: its profile, its ends in plan and its line.
    struct Side {
        EdgeHeightCurve curve;
        Point2D start, end;
        bool steep = false;  // |end.x - start.x| below the tolerance
        bool flat = false;   // |end.y - start.y| below the tolerance
        // 1 / (plan length of the line * the profile's length): a point's
        // projection on the line times this is its share of the profile.
        double alongScale = 0.0;
        // The profile from one vertex to the other.
        void setup(const Vertex& from, const Vertex& to);
        // A given profile between two given points.
        void setup(const EdgeHeightCurve& profile, const Point3D& from, const Point3D& to);
        // The first form in two steps: setPlan from the ends in plan, which
        // returns what setHeights takes, then setHeights from the vertices
        // at those ends.
        double setPlan(const Point2D& from, const Point2D& to);
        void setHeights(double inverse, const Vertex& from, const Vertex& to);
        // (end.y - start.y) / (end.x - start.x), for a side that is not steep.
        double slope() const { return (end.y - start.y) / (end.x - start.x); }

    private:
        void setLine(const Point2D& from, const Point2D& to);
    };

    // Vertices with the edges opposite to them, as triangleSurfaceHeight takes them.
    void setup(const ProfileVertex& v0, const ProfileEdge& e0, const ProfileVertex& v1, const ProfileEdge& e1,
               const ProfileVertex& v2, const ProfileEdge& e2);
    // The fast form for a triangle of distinct vertices: fill vertex(i) and
    // side(i), the side opposite vertex i, running from vertex i + 1 to
    // vertex i + 2 (indices modulo 3) when forward[i] and the other way
    // otherwise; then finish. finish is setRays, which reads only the plan
    // positions of the vertices and the sides' ends, then finishHeights, so
    // that a caller whose heights arrive later may call the two apart.
    Vertex& vertex(int i) { return vertex_[i]; }
    Side& side(int i) { return side_[i]; }
    const Vertex& vertex(int i) const { return vertex_[i]; }
    const Side& side(int i) const { return side_[i]; }
    void finish(const bool forward[3]);
    void setRays();
    void finishHeights(const bool forward[3]);
    // The fast form in two calls, for a caller that has the corners' plan
    // positions before their heights: setCorners places the vertices, sets
    // up each side from its end first in (x, y) order and the rays (what
    // raysAt reads); setCornerHeights then takes the corners' heights, normal
    // slopes and flags and finishes. The result is that of filling vertex(i)
    // and side(i) with those directions and calling finish.
    void setCorners(const Point2D (&plan)[3]);
    void setCornerHeights(const double (&z)[3], const NormalSlope (&normal)[3], const bool (&flagBit4)[3]);

    double heightAt(double x, double y) const;
    // heightAt in two steps, for a caller that has the plan of a triangle
    // before its heights: raysAt needs only the plan positions, the sides'
    // set-up from them (Side::setPlan) and setRays.
    struct RayPoint {
        double dx[3], dy[3];  // from vertex i to the point
        double lambda[3];     // where the ray from vertex i meets side i, as a multiple of those
        double u[3];          // and as a share of the side's profile
        double t[3];          // how far along the way from the vertex to there the point lies
        double along[3];      // the distance from the vertex to the point
        double d2[3];         // the squared distance from the point to where the ray meets the side
        bool special = false;
    };
    void raysAt(double x, double y, RayPoint& ray) const;
    double heightAt(double x, double y, const RayPoint& ray) const;

private:
    Vertex vertex_[3];
    Side side_[3];
    double crossStart_[3] = {0.0, 0.0, 0.0};  // slopes across side i at its start and end
    double crossEnd_[3] = {0.0, 0.0, 0.0};
    // The rise from vertex i to the start and to the end of side i that the
    // slopes across give along the straight line: the slope times the
    // length of the side that joins the vertex to that corner. The rise
    // varies linearly along the side, so it reproduces a plane exactly where
    // the slopes along the unit directions would not.
    double startLift_[3] = {0.0, 0.0, 0.0};
    double endLift_[3] = {0.0, 0.0, 0.0};
    // Per ray, the product of the other two sides' curvature factors: its
    // weight in the blend besides its squared distance.
    double weightPair_[3] = {0.0, 0.0, 0.0};
    // Per vertex: twice the signed area that it spans with its side (the
    // cross product of start - vertex and end - start), and its inverse.
    // And the vertex's projection on the side as a share of the profile
    // ((vertex - start) . (end - start) * alongScale).
    struct Ray {
        double across = 0.0;
        double inverse = 0.0;
        double foot = 0.0;
    };
    Ray rays_[3];
    // Of setCorners, for setCornerHeights: whether side i runs from vertex
    // i + 1 to vertex i + 2, and 1 / its length (0 for coinciding ends).
    bool forward_[3] = {false, false, false};
    double inverse_[3] = {0.0, 0.0, 0.0};
    int flagged_ = 0;        // vertices with bit 0x10 set
    bool complete_ = false;  // every edge has a profile
    bool plain_ = false;     // no vertex flagged and every profile of non-zero length
    void setWeightFactors();
    double liftAt(int i, double u) const;
    double heightAlong(const RayPoint& ray) const;
    double heightAtCarefully(double x, double y) const;
    double heightAtBySlopes(double x, double y) const;
    void profileAt(int i, double qx, double qy, double& zq, double& u) const;
    double blend(const double (&d2)[3], const double (&h)[3]) const;
};
