#include "contours/pending_section_compute.h"

// Placeholder: the section computation does not exist yet.
std::vector<Point2D> SectionProfile(Point3D, Point3D, std::int32_t, char, Point3D, SectionDrawingItem&) {
    return {};
}

// Placeholder: the section path of the boundary graph does not exist yet.
void fillSectionArea(FillGraph, int) {}
