// Factory default records of every item kind, new records filled from the
// current document's defaults, item settings taken over as new defaults,
// and item ids.
#pragma once

#include "records/item_records.h"
#include "geometry/dimension_helpers.h"

// True when the string table's default-units switch (text 9063) reads 1:
// the factory defaults then take the values derived from imperial units.
bool factoryDefaultsImperial();

// Writes the factory default of the kind into the record (the struct of the
// kind: PointItem for 1 and 34, DBText for 6, DimensionRecord for 15,
// ContourLine for 28, LaneSegmentDefault, LaneDefault and CrossingDefault for
// 31 to 33, and so on).  Any other kind leaves the record unchanged.
void setFactoryDefaults(ItemHeader* record, ItemKind kind);
// The compact dimension default (expanded into the dimension record by
// setFactoryDefaults for kind 15).
void setFactoryDimensionDefaults(DimensionDefaults* compact);
// The same for the unit system given rather than the string table's.
void setFactoryDefaults(ItemHeader* record, ItemKind kind, bool imperial);
void setFactoryDimensionDefaults(DimensionDefaults* compact, bool imperial);

// Fills a new record of the kind from the current document's default record
// and gives it its own empty buffers; with assignId it also gets the next
// item id of its kind (after the copy, before the buffers are made).  Text
// and dimension records must be constructed (or zero-filled) storage;
// contour lines constructed ones.
void initItemFromDefaults(ItemKind kind, ItemHeader* record, bool assignId);

// Makes the settings of the item the current document's defaults for its kind.
void setDefaultsFromItem(const ItemHeader* record);

// Gives the record the current value of its kind's next-id counter as item
// id and increments the counter; returns that value.  Kinds without a
// counter (3, 7, 16, 18 to 21, 29, 34) are left alone and give 0.
std::int32_t assignItemId(ItemHeader* record);
