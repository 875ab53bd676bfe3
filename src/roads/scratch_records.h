// Working records of the road builder that own their buffers for one scope:
// a polyline (kind 9) and road, path and plateau records filled from the
// document's defaults.  The buffers go with the scope, on every way out.
#pragma once

#include "records/feature_records.h"
#include "database/item_defaults.h"
#include "records/item_records.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"

struct ScratchPolyline {
    VertexListItem record{};
    ScratchPolyline() {
        record.header.kind = Kind::Polyline;
        initVertexList(&record);
    }
    ~ScratchPolyline() { freeVertexList(&record); }
    ScratchPolyline(const ScratchPolyline&) = delete;
    ScratchPolyline& operator=(const ScratchPolyline&) = delete;
};

template <class Item, ItemKind kKind, void (*kFree)(Item*)>
struct ScratchFeature {
    Item record{};
    ScratchFeature() { initItemFromDefaults(kKind, &record.header, false); }
    ~ScratchFeature() { kFree(&record); }
    ScratchFeature(const ScratchFeature&) = delete;
    ScratchFeature& operator=(const ScratchFeature&) = delete;
};

using ScratchRoad = ScratchFeature<RoadItem, Kind::Road, freeRoadRecord>;
using ScratchPath = ScratchFeature<PathItem, Kind::Path, freePathRecord>;
using ScratchPlateau = ScratchFeature<PlateauItem, Kind::Plateau, freePlateauRecord>;
