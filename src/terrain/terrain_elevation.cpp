#include "terrain/terrain_elevation.h"

#include "database/document_record.h"
#include "database/feature_heights.h"
#include "terrain/terrain_model.h"

bool getElevationAt(double x, double y, double& elevation) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->terrain) return false;
    elevation = doc->terrain->heightAt(x, y);
    return true;
}

void surfaceElevationAt(Point3D& point, int designed, int, Point3D* normal) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->terrain) return;
    point.z = doc->terrain->heightAt(point.x, point.y);
    if (normal) *normal = doc->terrain->normalAt(point.x, point.y);
    if (designed) designedHeightAt(point);
}
