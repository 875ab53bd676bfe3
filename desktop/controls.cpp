/*
 * Registers the standard control classes from one table of name, window procedure and class style;
 * registerLayerClass skips names already known, so a repeated call adds only what is missing.
 */
#include "desktop/controls.h"

#include "desktop/control_look.h"
#include "desktop/controls_internal.h"

namespace desktop {

void registerStandardControls() {
    struct Entry {
        const char* name;
        WNDPROC proc;
        UINT style;
    };
    const Entry entries[] = {
        {"BUTTON", buttonProc, 0},
        {"STATIC", staticProc, 0},
        {"EDIT", editProc, 0},
        {"LISTBOX", listBoxProc, CS_DBLCLKS},
        {"COMBOBOX", comboBoxProc, CS_DBLCLKS},
        {"SCROLLBAR", scrollBarProc, 0},
    };
    for (const Entry& e : entries) registerLayerClass(e.name, e.proc, e.style);
}

}  // namespace desktop
