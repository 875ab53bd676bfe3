#include "io/pending_exchange.h"

#include "io/export_dispatcher.h"
#include "io/import_messages.h"

namespace {

// "\"%s\" was not saved: this version cannot write files of this type yet."
constexpr int kTextWriterNotBuilt = 8115;

// The message of a writer that is not built yet; it replaces the dispatcher's
// "Disk is full." for this failure.
bool refuseExport() {
    alertImportProblem(kTextWriterNotBuilt, exportTargetName());
    noteExportFailureShown();
    return false;
}

}  // namespace

// Stand-in: the 3D site model cannot be written into a drawing yet.
bool export3DModel() { return refuseExport(); }
