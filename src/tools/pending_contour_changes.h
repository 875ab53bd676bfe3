// Placeholder for the changed-contour list's snapshot, which the contour
// drawing takes after it rebuilt the contour items.
#pragma once

// Placeholder for snapshotContourChanges: would re-stamp the document's
// changed-contour list for the current operation. Does nothing.
void snapshotContourChanges();
