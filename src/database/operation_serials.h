// Operation serials: every edit of a document is one operation with its own
// number, and every record carries the serial of the last operation that
// created, deleted or replaced it.  The records are the undo journal: Undo
// flips the state sign of every record stamped with the current serial
// (deleting what the operation created, bringing back what it deleted), and
// a second Undo flips them back.  A failing operation rolls itself back, for
// good.
#pragma once

// Begins a new operation: the current serial rises by one, the document
// counts as modified; the new serial.
int newOperationSerial();

// An operation that turned out to change nothing gives its serial back: the
// current serial is the one before it again, and what Undo would do is what
// it would have done had the operation never begun (the operation before it
// is undone, or nothing when that one was rolled back).
void takeBackOperationSerial();

// Used once while a new document is set up: every record's serial becomes
// 0, the current serial 1 and the next link id one more than the largest
// link id in use (1 when none).
void renumberOperationSerials();

// Edit > Undo: undoes the operation with the current serial; given again it
// redoes it.  Only in the plan view, and not after the operation was rolled
// back (there is nothing left to undo).
void undoRedoLastOperation();

// Takes back the running operation when it fails or is cancelled: what it
// created is freed (serial 0), what it deleted comes back.  Only in the plan
// view; the current serial stays.
void rollbackOperation();

struct DocumentRecord;

// The contour levels of the document are about to be found again: the
// first time within an operation begun since the last one, they are kept
// (moved, not copied) for its Undo and Redo, and the document's set is left
// to be cleared by the caller.
void keepContourLevelsForUndo(DocumentRecord& doc);

// The contour levels kept for an Undo belong to the document as it was
// before a change of the whole drawing that is no operation of its own
// (the heights shifted): they are forgotten, and that Undo leaves the
// document's levels as they are.
void forgetKeptContourLevels(DocumentRecord& doc);
