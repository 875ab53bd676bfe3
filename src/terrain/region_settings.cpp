/*
 * Gives the selected boundary records a new colour in two steps: those with another colour are
 * retired, then each is replaced by a recoloured copy. The list of retired indices links the
 * steps, so retiring must come first.
 */
#include "terrain/region_settings.h"

#include "database/item_replacement.h"
#include "database/view_buffers.h"

namespace {

constexpr std::uint32_t kColourChanged = 0x80;
constexpr std::uint32_t kShapeChanged = 0x40;

}  // namespace

void applyRegionSettings(TerrainModel*, const CommonSettings& settings) {
    using namespace item_replacement;
    DocumentRecord* doc = currentDocument;
    // Without the colourEqual flag the settings carry no colour to apply.
    if (!doc || !settings.colourEqual) return;
    const std::int32_t colour = settings.colour;
    const std::vector<int> retired = retireSelected(ItemTable::Boundaries, doc->currentSerial, Protocol{},
                                                    [colour](const ItemHeader& h) {
                                                        const PropertyBlock* p = getItemPropPtr(&h);
                                                        return p && p->colour != colour;
                                                    });
    const std::vector<int> replaced =
        replaceRetired(Kind::SiteBoundary, retired, Protocol{}, [colour](ItemHeader& h) {
            if (PropertyBlock* p = getItemPropPtr(&h)) {
                p->colour = colour;
                p->flags = (p->flags | kColourChanged) & ~kShapeChanged;
            }
        });
    // The 3D view is invalidated only when a record was really replaced.
    if (!replaced.empty()) set3DViewValid(kView3DInvalid);
}
