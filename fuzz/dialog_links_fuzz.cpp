// Feeds arbitrary bytes to the link-table loader as a dialog's "ILNK"
// resource. Every input must load without reading outside the bytes, and
// every link and entry it makes must name controls within the table.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/dialog_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DialogLinkTable table;
    parseDialogLinks(std::span<const std::uint8_t>(data, size), table);
    const int count = table.controlCount();
    for (const DialogControlEntry& e : table.entries) {
        if (e.linkNumber < 0 || e.linkNumber > static_cast<int>(table.links.size())) std::abort();
        if (e.owner < 0 || e.owner > count) std::abort();
    }
    for (const DialogLink& l : table.links)
        if ((l.kind == LinkRecord::MenuCombo || l.kind == LinkRecord::UpDown) &&
            (l.value < 1 || l.value > count))
            std::abort();
    return 0;
}
