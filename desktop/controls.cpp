#include "desktop/controls.h"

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
    for (const Entry& e : entries) {
        WNDCLASS known;
        if (GetClassInfo(e.name, &known)) continue;
        WNDCLASS wc;
        wc.style = e.style;
        wc.lpfnWndProc = e.proc;
        wc.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
        wc.lpszClassName = e.name;
        RegisterClass(&wc);
    }
}

}  // namespace desktop
