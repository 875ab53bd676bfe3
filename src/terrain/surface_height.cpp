/*
 * Forwards height queries to one installed source, held as a plain pointer that is not deleted
 * here, so the source must outlive its installation.
 */
#include "terrain/surface_height.h"

namespace {
SurfaceHeightSource* installedSource = nullptr;
}

SurfaceHeightSource* setSurfaceHeightSource(SurfaceHeightSource* source) {
    SurfaceHeightSource* previous = installedSource;
    installedSource = source;
    return previous;
}

bool terrainHeightAt(double x, double y, double& height) {
    return installedSource && installedSource->heightAt(x, y, height);
}
