// Placeholders for the readers of the site-feature item records (roads
// 268/68/168, paths 169/69, block models 70, plateaus 272/72/172, house
// plots 71) that the block reader calls for the members of a block.  Until
// they are built each one passes over the nested record by its total length
// (after checking that one of its types stands next), so the read goes on,
// and leaves the member as it is: a zero-filled free slot.
#pragma once

#include <cstdint>

#include "database/feature_records.h"
#include "platform/memory.h"

// Placeholder: passes over one road record; the member stays a free slot.
bool readRoadItem(std::int32_t file, Handle recordBuffer, RoadItem& item);
// Placeholder: passes over one path record; the member stays a free slot.
bool readPathItem(std::int32_t file, Handle recordBuffer, PathItem& item);
// Placeholder: passes over one block-model record; the member stays a free slot.
bool readBlockModelItem(std::int32_t file, Handle recordBuffer, BlockModelItem& item);
// Placeholder: passes over one plateau record; the member stays a free slot.
bool readPlateauItem(std::int32_t file, Handle recordBuffer, PlateauItem& item);
// Placeholder: passes over one house-plot record; the member stays a free slot.
bool readHousePlotItem(std::int32_t file, Handle recordBuffer, HousePlotItem& item);
