// Feeds arbitrary bytes to the link-table loader as a dialog's "ILNK"
// resource. Every input must load without reading outside the bytes, and
// every link and entry it makes must name controls within the table.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/dialog_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One table for the run: the loader empties it first, and its storage,
    // kept from input to input, spares a fresh allocation of up to 65535
    // entries (3 MB) for every input.
    static DialogLinkTable table;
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
    // What the input made is released before the next (the storage stays).
    table.entries.clear();
    table.links.clear();
    return 0;
}
