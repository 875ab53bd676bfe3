#pragma once
// Cubic height profiles along the edges of the triangulated terrain network
// and the smooth height inside a triangle blended from three such profiles.
// The terrain model owns the vertices, edges and triangles; this is only the
// arithmetic.

#include <cstdint>

#include "geometry/records.h"

// What the profiles read of a terrain vertex: its point, its unit surface
// normal (z upward) and whether bit 0x10 of its flags word is set.
struct ProfileVertex {
    Point3D point;
    Point3D normal{0.0, 0.0, 1.0};
    bool flagBit4 = false;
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
