// The working records of a tool for the document it works in (see
// ToolWorkSets): each tool that keeps records between the events of a
// construction takes them from here, so that a construction left unfinished
// in one document survives the same tool's use in another.
#pragma once

#include "database/document_record.h"

// The current document's set of the tool's records, made empty on first
// use; Work is a type of the tool's own (the type names the set). Without a
// document a set of its own stands in, which no document shares.
template <class Work>
Work& documentToolWork() {
    if (currentDocument) return currentDocument->toolWork.get<Work>();
    static Work detached;
    return detached;
}
