// Set-up and release of a document's item tables and default records.
#pragma once

#include "records/contour_line.h"
#include "records/item_records.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

// Records every new Handle table has room for.
inline constexpr int kInitialTableRecords = 100;
// Bytes a new document's project notes have room for.
inline constexpr int kProjectNotesCapacity = 255;

// Sets up the tables and default records of the current document: every
// table empty with next id 1 and room for 100 records, the defaults of every
// kind, the boundary index -1, the feedback and paste blocks with empty
// member lists, empty project notes.  Called once for a new document before anything is inserted.
// The terrain model is made new unless the document holds one already (a
// renewal that keeps it).
void initDocumentDatabase();
// Releases everything initDocumentDatabase and later edits allocated for the
// current document.  Called once when the document closes.
void releaseDocumentDatabase();
// Makes the current document a new, empty one again, as
// releaseDocumentDatabase followed by initDocumentDatabase, but a table
// whose storage has the new size keeps it, made new in place (its records'
// buffers released, its slots as a new table's), rather than freeing and
// allocating it again; a growable table (points, texts, contour lines) also
// keeps more room than a new one has, up to a few hundred kilobytes: for
// callers that empty one document over and over (the fuzz targets).  The
// terrain model is made new in place (see TerrainModel::renew); with
// keepTerrain it stays as it is: for a caller that knows nothing touched it
// since it was made.
void renewDocumentDatabase(bool keepTerrain);
// Releases the owned buffers of one record by its kind, leaving the record
// in place (texts: string and line list; vertex-list items: vertices;
// blocks: members and lists; hatches: point lists; dimensions: their text's
// string and line list; section drawings: member lists; roads, paths, block
// models, plateaus, house plots, contour lines and site boundaries: their
// buffers; other kinds: nothing).
void releaseItemBuffers(ItemHeader* record);

// Byte size of one slot of the lane and crossing tables: an in-memory
// DBLane or DBCrossing.  Every slot the storage has room for holds a
// constructed record; a new document's 100 slots hold empty lanes and
// crossings (kind 32 or 33, default header and property block, no list
// storage), and releasing the document destroys every slot before the
// storage is disposed.
inline constexpr int kLaneSlotBytes = static_cast<int>(sizeof(DBLane));
inline constexpr int kCrossingSlotBytes = static_cast<int>(sizeof(DBCrossing));
