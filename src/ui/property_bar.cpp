/*
 * Sets the layer list, line-style list and colour button of a document window's bar from one of
 * three sources. refresh tries them in a fixed order: the 3D paper colour when the view is not the
 * plan, then the values the selected items share, then the defaults of the tool family's item
 * kind, looked up in kFamilies. Each source ends in the same setters, which take a real value or
 * the mixed mark and redraw the child. The free functions act on the current document's bar, and
 * refreshPropertyBar is also hooked into documentServices during static initialization.
 */
#include "ui/property_bar.h"

#include "app/tool_palette.h"
#include "database/document_record.h"
#include "database/document_services.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "database/selection_attributes.h"
#include "geometry/element_ref.h"
#include "planview/drawing_primitives.h"
#include "ui/controls/palette_controls.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/popup_list.h"

namespace {

// Travels in the same int as real layer ids, colours and line styles, so none of those can be
// shown if its own value is -1.
constexpr int kMixed = -1;
// The fixed layers a disabled layer list shows.
constexpr int kTerrainLayer = 112;
constexpr int kPointLayer = 113;
constexpr int kContourLayer = 114;
constexpr int kNoLayer = 0;

// What the bar shows while nothing is selected, by tool family: the item
// kind whose defaults hold the values (0 none), whether the layer list is
// enabled (else the fixed layer it shows, or mixed), and whether the
// line-style list and the colour button are enabled.
struct FamilyDisplay {
    ItemKind kind;
    bool layerEnabled;
    int fixedLayer;  // kNoLayer: mixed while disabled
    bool styleEnabled;
    bool colourEnabled;
};

// The index is the tool family number, so the order of rows matters. Family 5, for example,
// disables the layer list, shows layer 114 in it and takes the colour from the contour defaults. A
// new family needs a row here, a larger array size and a wider range check in refresh.
constexpr FamilyDisplay kFamilies[24] = {
    {0, false, kNoLayer, false, false},                       // no family
    {0, false, kNoLayer, false, true},                        // 1 selection: plan paper colour
    {Kind::SiteBoundary, false, kTerrainLayer, false, true},  // 2
    {Kind::SectionDrawing, true, kNoLayer, false, true},      // 3
    {Kind::Point, false, kPointLayer, false, true},           // 4
    {Kind::ContourLine, false, kContourLayer, false, true},   // 5
    {0, false, kNoLayer, false, false},                       // 6 scan label
    {0, false, kNoLayer, false, false},                       // 7 ridge
    {Kind::Plateau, false, kTerrainLayer, false, true},       // 8
    {Kind::HousePlot, false, kTerrainLayer, false, true},     // 9
    {Kind::Road, false, kTerrainLayer, false, true},          // 10
    {Kind::Path, false, kTerrainLayer, false, true},          // 11
    {Kind::Hotspot, true, kNoLayer, false, true},             // 12
    {Kind::BlockModel, false, kTerrainLayer, false, true},    // 13
    {Kind::BlockModel, false, kTerrainLayer, false, true},    // 14
    {Kind::Line, true, kNoLayer, true, true},                 // 15
    {Kind::Polyline, true, kNoLayer, true, true},             // 16
    {Kind::Arc, true, kNoLayer, true, true},                  // 17
    {Kind::Arc, true, kNoLayer, true, true},                  // 18
    {Kind::Spline, true, kNoLayer, true, true},               // 19
    {Kind::Freehand, true, kNoLayer, true, true},             // 20
    {Kind::Text, true, kNoLayer, false, true},                // 21
    {Kind::Hatch, true, kNoLayer, false, true},               // 22: the fill's own colour
    {Kind::Dimension, true, kNoLayer, false, true},           // 23
};

// The property block values of the kind's default record; false for a kind
// without one. The copy's buffers are released again.
bool defaultValues(ItemKind kind, PropertyBlock* out, int* shownColour) {
    if (kind == Kind::Hotspot) {
        PointItem hotspot;
        initItemFromDefaults(Kind::Hotspot, &hotspot.header, false);
        *out = hotspot.props;
        *shownColour = hotspot.props.colour;
        return true;
    }
    // p points into the item that record holds, so the values are copied out before record goes
    // out of scope.
    ElementRef record;
    if (!record.createOfKind(kind)) return false;
    ItemHeader* h = record.held();
    const PropertyBlock* p = h ? getItemPropPtr(h) : nullptr;
    if (!p) return false;
    *out = *p;
    *shownColour = barColourOf(*h, *p);
    return true;
}

}  // namespace

// The cast is unchecked: T must be the class the bar really made for that id. A missing child
// stays null, which the setters test for.
template <class T>
static T* childAs(const PropertyBar* bar, int id) {
    return static_cast<T*>(bar->findChild(id));
}

int PropertyBar::childAt(int x, int y) const {
    const int i = entryUnder(x, y, false);
    return i >= 0 ? entries[static_cast<std::size_t>(i)].id : 0;
}

PopupListWControl* PropertyBar::layerList() const { return childAs<PopupListWControl>(this, kBarLayer); }
PopupListWControl* PropertyBar::lineStyleList() const {
    return childAs<PopupListWControl>(this, kBarLineStyle);
}
PaletteWControl* PropertyBar::colourButton() const { return childAs<PaletteWControl>(this, kBarColour); }

void PropertyBar::enableOne(int id, bool on) {
    WControl* c = findChild(id);
    // A child already in the wanted state is left alone, which spares a redraw on repeated
    // refreshes.
    if (!c || (c->enabled != 0) == on) return;
    if (on)
        c->enable(false);
    else
        c->disable(false);
    redrawChild(true, id);
}

// In the mixed state the button keeps its last colour value and only its highlight changes. With
// redrawNow false the caller has to redraw the button.
void PropertyBar::setColor(int value, bool redrawNow) {
    PaletteWControl* c = colourButton();
    if (!c) return;
    if (value == kMixed) {
        c->highlight(false);
    } else {
        c->colour = value;
        c->unhighlight();
    }
    if (redrawNow) redrawChild(true, kBarColour);
}

void PropertyBar::setLineStyle(int value) {
    PopupListWControl* list = lineStyleList();
    if (!list) return;
    if (value == -1 || value == -2) {
        list->highlight(false);
    } else {
        list->unhighlight();
        // Styles count from 0 and rows from 1. With five rows, style 4 selects row 5, while style
        // 5 fails the test and the old row stays, though no longer marked as mixed.
        if (value >= 0 && value + 1 <= list->rowCount()) list->selectedRow = value + 1;
    }
    redrawChild(true, kBarLineStyle);
}

void PropertyBar::setLayer(int layerId) {
    PopupListWControl* list = layerList();
    if (!list) return;
    if (layerId == kMixed)
        list->highlight(false);
    else
        list->selectKey(layerId);
    redrawChild(true, kBarLayer);
}

void PropertyBar::setButton(int id, bool on) {
    ChildEntry e;
    auto* button = static_cast<StateButtonWControl*>(findChild(id, &e));
    // The kind is checked before selected is written, because the cast above would accept a child
    // of another class. The entry is read only once the child was found.
    if (!button || e.kind != kKindStateButton) return;
    button->selected = on ? 1 : 0;
    redrawChild(true, id);
}

// Only the rows are replaced here; choosing the row to show and redrawing the list are left to
// setLayer.
void PropertyBar::fillLayerList() {
    PopupListWControl* list = layerList();
    if (!list || !currentDocument) return;
    list->clearRows();
    for (int i = 0; i < currentDocument->layers.count; ++i) {
        LayerRecord layer;
        if (!getLayerAt(&layer, i)) continue;
        // The length is bounded by the array, so a name that fills it without a terminating zero
        // is still read correctly.
        list->appendRow(layer.id, std::string(layer.name, strnlen(layer.name, sizeof layer.name)));
    }
}

// toolFamily indexes the table unchecked and must be 0 to 23; refresh ensures this.
void PropertyBar::showDefaultsOf(int toolFamily) {
    const FamilyDisplay& f = kFamilies[toolFamily];
    enableLayerList(f.layerEnabled);
    enableLineStyle(f.styleEnabled);
    enableColor(f.colourEnabled);
    PropertyBlock props;
    int colour = 0;
    // props and colour hold usable values only when this is true, so each use below tests it
    // first.
    const bool hasDefaults = f.kind != 0 && defaultValues(f.kind, &props, &colour);
    if (f.layerEnabled && hasDefaults)
        setLayer(props.layerId);
    else
        setLayer(f.fixedLayer != kNoLayer ? f.fixedLayer : kMixed);
    setLineStyle(f.styleEnabled && hasDefaults ? props.lineStyle : kMixed);
    // Family 1 has no item kind and would otherwise show a mixed colour; its button stands for the
    // plan paper instead.
    if (toolFamily == 1)
        setColor(documentPaper(currentDocument)->plan, true);
    else
        setColor(f.colourEnabled && hasDefaults ? colour : kMixed, true);
}

void PropertyBar::refresh(int toolFamily) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    // Tested before the selection, so selected items do not affect the bar outside the plan view.
    // The two disabled lists keep the values they last showed.
    if (doc->viewKind != kPlanView) {
        enableLayerList(false);
        enableLineStyle(false);
        enableColor(true);
        setColor(documentPaper(doc)->view3D, true);
        return;
    }
    CommonSettings common;
    bool noSiteFeature = true, styleApplies = true, always = false;
    // On success noSiteFeature decides whether the layer list is enabled and always does the same
    // for the colour button. Each value the items do not share is shown as mixed.
    if (commonSettingsOfSelection(common, noSiteFeature, styleApplies, always)) {
        enableLayerList(noSiteFeature);
        enableLineStyle(styleApplies);
        enableColor(always);
        setColor(common.colourEqual ? common.colour : kMixed, true);
        setLayer(common.layerEqual ? common.layer : kMixed);
        setLineStyle(styleApplies && common.lineStyleEqual ? common.lineStyle : kMixed);
        return;
    }
    // Keeps the table index in range. For any other family, 0 included, the bar goes on showing
    // what it showed before.
    if (toolFamily < 1 || toolFamily > 23) return;
    showDefaultsOf(toolFamily);
}

// Null both without a document and for a document that has no bar yet, so callers need just one
// test.
PropertyBar* currentPropertyBar() { return currentDocument ? currentDocument->propertyBar : nullptr; }

// The document model asks for this through its services.
[[maybe_unused]] static const bool propertyBarServiceSet =
    (documentServices.refreshPropertyBar = &refreshPropertyBar, true);

void refreshPropertyBar() {
    if (PropertyBar* bar = currentPropertyBar()) bar->refresh(currentToolFamily());
}

void setPropertyBarButton(int id, bool on) {
    if (PropertyBar* bar = currentPropertyBar()) bar->setButton(id, on);
}
