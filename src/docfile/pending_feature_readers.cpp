/*
 * Passes over nested site-feature records without decoding them. Each reader hands
 * skipNestedRecord the record types it accepts and returns the result unchanged, so the caller
 * learns of a failure while the item argument is never written.
 */
#include "docfile/pending_feature_readers.h"

#include "docfile/nested_skip.h"

// Placeholders: each passes over its record by length; the member is left alone.
bool readRoadItem(std::int32_t file, Handle buffer, RoadItem&) {
    return skipNestedRecord(file, buffer, {268, 68, 168});
}
bool readPathItem(std::int32_t file, Handle buffer, PathItem&) {
    return skipNestedRecord(file, buffer, {169, 69});
}
bool readBlockModelItem(std::int32_t file, Handle buffer, BlockModelItem&) {
    return skipNestedRecord(file, buffer, {70});
}
bool readPlateauItem(std::int32_t file, Handle buffer, PlateauItem&) {
    return skipNestedRecord(file, buffer, {272, 72, 172});
}
bool readHousePlotItem(std::int32_t file, Handle buffer, HousePlotItem&) {
    return skipNestedRecord(file, buffer, {71});
}
