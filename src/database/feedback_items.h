// The document's temporary highlight block (its feedback block): the copies
// of the items a tool shows as rubber-band or pick feedback, drawn in XOR.
#pragma once

#include <array>
#include <type_traits>

#include "records/item_records.h"

// Replaces the members of the current document's feedback block with copies
// of the first `count` records (in argument order) and shows them: the old
// contents are erased by drawing them in XOR, the block is emptied and
// refilled, and drawn again in XOR (so two calls with the same records leave
// them shown once).  A count of 0 also resets the feedback draw range to the
// whole item (0, -1) and leaves the block empty.
void setFeedbackItemArray(int count, const ItemHeader* const* records);

// setFeedbackItems (count, records...): each record is an ItemHeader or an
// item record that opens with one (`header`).  Null records are skipped; a
// count above the number of records given counts only those.
template <class... Records>
void setFeedbackItems(int count, const Records*... records) {
    [[maybe_unused]] auto headerOf = [](const auto* r) -> const ItemHeader* {
        using R = std::remove_cv_t<std::remove_pointer_t<decltype(r)>>;
        if constexpr (std::is_same_v<R, ItemHeader>)
            return r;
        else
            return r ? &r->header : nullptr;
    };
    const std::array<const ItemHeader*, sizeof...(Records)> items{headerOf(records)...};
    const int given = static_cast<int>(sizeof...(Records));
    setFeedbackItemArray(count < given ? count : given, items.data());
}
