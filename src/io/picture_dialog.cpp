/*
 * Keeps a working copy of a picture-export record in step with what the user enters in a modal
 * dialog, and writes the result to the caller's record on OK. runPictureDialog checks the record,
 * start fills the working copy from the last confirmed settings or from the caller's view size,
 * and the dialog opens if that copy is complete. pictureDialogProc turns window messages into
 * calls on the single PictureDialog object, whose change handlers read a field, apply it,
 * recompute scale and file size and redraw the dependent fields. A value that yields no file size
 * is rolled back with a beep. Text set by the code itself runs under showing_, so its change
 * notifications are not taken for typing. Pixel and length sizes may differ while the dialog is
 * open; store reconciles them.
 */
#include "io/picture_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/frame.h"
#include "database/document_units.h"
#include "app/preferences.h"
#include "database/document_record.h"
#include "desktop/controls.h"
#include "desktop/dialog.h"
#include "desktop/resources.h"
#include "platform/alerts.h"
#include "platform/units_length.h"

namespace dt = desktop;
namespace pd = picture_dialog;

PictureSettings lastPictureSettings;

namespace {

constexpr double kCmPerInch = 2.54;
// A pixel count on an axis must stay below this.
constexpr double kPixelLimit = 2147483646.0;
constexpr int kTextCm = 9040;
constexpr int kTextInch = 9041;
constexpr int kTextKBytes = 9074;
constexpr int kTextPixel = 9075;
constexpr int kTextMeshTitle = 9076;
constexpr int kTextContourTitle = 9077;
constexpr int kTextShadingTitle = 9078;
constexpr int kTextScreen = 9079;
constexpr int kMaxDialogDecimals = 2;
// Length unit codes of the document: metres, and the foot and inch units
// that open the dialog in inches.
constexpr LengthUnitType kUnitMetre = 3;
// Both ends belong to the range: startingUnit compares with >= and <=.
constexpr LengthUnitType kFirstFootInchUnit = 10, kLastFootInchUnit = 14;
// The unit code the field texts are formatted with: a plain number with the
// length decimals (the inch code would add an inch mark beside the unit text).
constexpr LengthUnitType kPlainNumber = 1;
// Field limits of the desired sizes.
constexpr double kMostPixels = 1000000.0;
// Applies to cm and inches alike, so changing between those two units needs no new limits.
constexpr double kMostLength = 30000.0;
// One whole unit for the size fields, and one percentage point for the scale field.
constexpr double kFieldStep = 1.0;
constexpr int kStepperRange = 100;
constexpr int kTextBytes = 256;

// Unit codes start at 1, so Cm, Inch and Pixel give 0, 1 and 2. The result is both the array index
// and the shift that turns the Cm bit into the unit's own bit: kViewCm << 2 is 0x4, kViewPixel.
// Check validUnit first, since another code would index outside the arrays.
int slot(PictureUnit unit) { return static_cast<int>(unit) - 1; }
bool validUnit(PictureUnit unit) { return unit >= PictureUnit::Cm && unit <= PictureUnit::Pixel; }

// The text of "Screen", loaded on first use.
const std::string& screenResolutionText() {
    // The same text is shown in the resolution field and matched against what is typed there.
    static const std::string text = dt::loadString(kTextScreen);
    return text;
}

// Halves round away from zero, so 2.5 gives 3. The value must fit an int; updateFileSize checks
// its pixel counts against kPixelLimit before converting them.
int roundToInt(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// ---------------------------------------------------------------------------
// PictureSettings

bool PictureSettings::setViewSize(PictureUnit unit, PictureSize size) {
    // A view size of 0 passes, which is why code that divides by a view size tests it for > 0
    // first.
    if (!validUnit(unit) || size.width < 0.0 || size.height < 0.0) return false;
    view_[slot(unit)] = size;
    valid_ |= kViewCm << slot(unit);
    return true;
}

// When it gives false, out keeps its old content. The dialog's helpers rely on this by presetting
// a default before the call.
bool PictureSettings::viewSize(PictureUnit unit, PictureSize& out) const {
    if (!validUnit(unit) || !has(kViewCm << slot(unit))) return false;
    out = view_[slot(unit)];
    return true;
}

bool PictureSettings::setDesiredSize(PictureUnit unit, PictureSize size) {
    // Written as !(x > 0.0) so that a NaN is refused too; x <= 0.0 would let it through.
    if (!validUnit(unit) || !(size.width > 0.0) || !(size.height > 0.0)) return false;
    desired_[slot(unit)] = size;
    valid_ |= kDesiredCm << slot(unit);
    return true;
}

bool PictureSettings::desiredSize(PictureUnit unit, PictureSize& out) const {
    if (!validUnit(unit) || !has(kDesiredCm << slot(unit))) return false;
    out = desired_[slot(unit)];
    return true;
}

bool PictureSettings::setScale(double scale) {
    if (!(scale > 0.0)) return false;
    scale_ = scale;
    valid_ |= kScale;
    return true;
}

bool PictureSettings::scale(double& out) const {
    if (!has(kScale)) return false;
    out = scale_;
    return true;
}

bool PictureSettings::setUnit(PictureUnit unit) {
    if (!validUnit(unit)) return false;
    unit_ = unit;
    valid_ |= kUnit;
    return true;
}

bool PictureSettings::unit(PictureUnit& out) const {
    if (!has(kUnit)) return false;
    out = unit_;
    return true;
}

bool PictureSettings::setScreenResolution(int x, int y) {
    // With both axes at least 1, a stored resolution can be used as a divisor.
    if (x < 1 || y < 1) return false;
    screenX_ = x;
    screenY_ = y;
    valid_ |= kScreenResolution;
    return true;
}

bool PictureSettings::screenResolution(int& x, int& y) const {
    if (!has(kScreenResolution)) return false;
    x = screenX_;
    y = screenY_;
    return true;
}

bool PictureSettings::setResolution(int x, int y) {
    if (x < 1 || y < 1) return false;
    resolutionX_ = x;
    resolutionY_ = y;
    valid_ |= kResolution;
    return true;
}

bool PictureSettings::resolution(int& x, int& y) const {
    if (!has(kResolution)) return false;
    x = resolutionX_;
    y = resolutionY_;
    return true;
}

bool PictureSettings::setFileSize(std::int32_t bytes) {
    // 0 is the callback's sign for a picture that cannot be written, so it must not become a valid
    // file size.
    if (bytes < 1) return false;
    fileSize_ = bytes;
    valid_ |= kFileSize;
    return true;
}

bool PictureSettings::fileSize(std::int32_t& out) const {
    if (!has(kFileSize)) return false;
    out = fileSize_;
    return true;
}

bool PictureSettings::setSizeCallback(PictureSizeCallback callback) {
    if (!callback) return false;
    callback_ = callback;
    valid_ |= kCallback;
    return true;
}

// ---------------------------------------------------------------------------
// The controller

namespace {

// The limits and step of a numeric field.
struct FieldLimits {
    double least = 0.0;
    double most = 0.0;
    double step = kFieldStep;
};

// Holds the state of the open dialog. Edits go to work_, and the caller's record is written in
// store alone. The expected order is setDialogUnits, start, the modal dialog with attach and
// initialise, then detach.
class PictureDialog {
public:
    bool start(PictureSettings& caller);
    void attach(dt::HWND dialog) { dialog_ = dialog; }
    void detach() {
        dialog_ = nullptr;
        caller_ = nullptr;
    }
    bool cancelled() const { return cancelled_; }
    void setCancelled(bool cancelled) { cancelled_ = cancelled; }
    void setDialogUnits(const UnitChoices& units) { units_ = units; }

    void initialise();
    void onHeightChanged();
    void onWidthChanged();
    void onScaleChanged();
    void onReset();
    void onUnitChosen();
    void onResolutionTyped();
    void onOk();
    void onStep(int stepper, bool up);
    bool showing() const { return showing_; }

private:
    PictureUnit unit() const;
    PictureSize view(PictureUnit unit) const;
    PictureSize desired(PictureUnit unit) const;
    // Fills work_ from the caller's view size in pixels and the screen resolution, when the last
    // settings do not fit this view.
    void buildFromCaller(const PictureSettings& caller);
    bool updateFileSize();
    bool updateScale();
    bool recomputeUnits();
    bool sameResolutionAsScreen() const;
    // Stores the size before testing it, so a caller that gets false has to put the earlier size
    // back.
    bool applyDesiredSize(PictureSize size);
    bool applyScale(double factor);
    bool applyLargestResolution(int largest);
    void setFieldLimits();
    FieldLimits limitsOf(int field) const;
    bool readField(int field, double& value) const;
    void showField(int control);
    void showFields(std::initializer_list<int> controls);
    void setText(int control, const std::string& text);
    std::string formatValue(double value, PictureUnit unit) const;
    std::string unitText(PictureUnit unit) const;
    void store();
    static void refuse() { beepTimes(1); }

    dt::HWND dialog_ = nullptr;
    // Not owned. Set by start and cleared by onOk and detach, so it does not outlive the call that
    // lent the record.
    PictureSettings* caller_ = nullptr;
    PictureSettings work_;
    UnitChoices units_;
    FieldLimits sizeLimits_;
    bool cancelled_ = false;
    // True while the code itself writes to a control; the dialog procedure then ignores
    // WM_COMMAND.
    bool showing_ = false;
};

// The dialog procedure is a plain function and finds its state here, so one picture dialog can run
// at a time.
PictureDialog pictureDialog;

PictureUnit PictureDialog::unit() const {
    PictureUnit u = PictureUnit::Cm;
    // The getter leaves u alone when no unit is set, which makes cm the fallback.
    work_.unit(u);
    return u;
}

PictureSize PictureDialog::view(PictureUnit u) const {
    PictureSize s;
    // An unset size stays 0 x 0, and callers notice it through their > 0 tests.
    work_.viewSize(u, s);
    return s;
}

PictureSize PictureDialog::desired(PictureUnit u) const {
    PictureSize s;
    work_.desiredSize(u, s);
    return s;
}

// The unit a first picture of the document starts in: inch for the foot and
// inch units, cm for every other (mm and points included, so that the
// dialog always opens).
PictureUnit startingUnit(LengthUnitType lengthUnit) {
    if (lengthUnit >= kFirstFootInchUnit && lengthUnit <= kLastFootInchUnit) return PictureUnit::Inch;
    return PictureUnit::Cm;
}

void PictureDialog::buildFromCaller(const PictureSettings& caller) {
    int sx = 0, sy = 0;
    PictureSize pixels;
    caller.screenResolution(sx, sy);
    caller.viewSize(PictureUnit::Pixel, pixels);
    work_.setScreenResolution(sx, sy);
    // Pixels divided by dots per inch: 960 pixels at 96 dpi are 10 inches, which the next step
    // turns into 25.4 cm.
    const PictureSize inches{pixels.width / sx, pixels.height / sy};
    const PictureSize cm{inches.width * kCmPerInch, inches.height * kCmPerInch};
    // The order must follow slot(): cm, inches, pixels.
    const PictureSize sizes[3] = {cm, inches, pixels};
    for (PictureUnit u : {PictureUnit::Cm, PictureUnit::Inch, PictureUnit::Pixel}) {
        work_.setViewSize(u, sizes[slot(u)]);
        // The desired size starts equal to the view, which is a scale of 1. A view size of 0 is
        // refused here and leaves the record incomplete, so start fails.
        work_.setDesiredSize(u, sizes[slot(u)]);
    }
    int lx = 0, ly = 0;
    PictureUnit lastUnit = PictureUnit::Cm;
    if (lastPictureSettings.has(PictureSettings::kViewPixel | PictureSettings::kScreenResolution) &&
        lastPictureSettings.screenResolution(lx, ly)) {
        work_.setResolution(lx, ly);
        if (lastPictureSettings.unit(lastUnit)) work_.setUnit(lastUnit);
    } else {
        work_.setResolution(sx, sy);
    }
    // Reached without a unit when no last settings supplied one. With no document open, metres are
    // assumed, which gives cm.
    if (!work_.has(PictureSettings::kUnit))
        work_.setUnit(startingUnit(currentDocument ? currentDocument->settings.unitWords[0] : kUnitMetre));
}

bool PictureDialog::start(PictureSettings& caller) {
    work_.clear();
    cancelled_ = false;
    PictureSize callerPixels, lastPixels;
    int cx = 0, cy = 0, lx = 0, ly = 0;
    caller.viewSize(PictureUnit::Pixel, callerPixels);
    caller.screenResolution(cx, cy);
    // Sizes are compared as whole pixels, so 959.7 and 960.2 count as the same view. Before
    // anything has been confirmed, viewSize gives false and the record is built afresh.
    const bool sameView = lastPictureSettings.viewSize(PictureUnit::Pixel, lastPixels) &&
                          lastPictureSettings.screenResolution(lx, ly) && lx == cx && ly == cy &&
                          roundToInt(lastPixels.width) == roundToInt(callerPixels.width) &&
                          roundToInt(lastPixels.height) == roundToInt(callerPixels.height);
    if (sameView)
        work_ = lastPictureSettings;
    else
        buildFromCaller(caller);
    // Needed after the copy above, because the last settings carry the callback of an earlier run.
    work_.setSizeCallback(caller.sizeCallback());
    // On a freshly built record, the scale and the file size are the two values complete() still
    // lacks. If either cannot be worked out, start gives false and the dialog does not open.
    updateScale();
    updateFileSize();
    caller_ = &caller;
    return work_.complete();
}

bool PictureDialog::sameResolutionAsScreen() const {
    int rx = 0, ry = 0, sx = 0, sy = 0;
    return work_.resolution(rx, ry) && work_.screenResolution(sx, sy) && rx == sx && ry == sy;
}

// Asks the callback for the size of the picture in whole pixels. In the pixel unit the desired
// pixels are used as they are; otherwise inches are multiplied by the resolution, so 10 inches at
// 300 dpi make 3000 pixels. On failure the earlier file size stays stored and valid, so callers
// must go by the return value and not by complete().
bool PictureDialog::updateFileSize() {
    double width = 0.0, height = 0.0;
    if (unit() == PictureUnit::Pixel) {
        const PictureSize pixels = desired(PictureUnit::Pixel);
        width = pixels.width;
        height = pixels.height;
    } else {
        int rx = 0, ry = 0;
        work_.resolution(rx, ry);
        const PictureSize inches = desired(PictureUnit::Inch);
        width = inches.width * rx;
        height = inches.height * ry;
    }
    // The negated form also rejects NaN, and the upper bound keeps the conversion to int in range.
    if (!(width > 0.0 && height > 0.0 && width < kPixelLimit && height < kPixelLimit)) return false;
    const PictureSizeCallback callback = work_.sizeCallback();
    if (!callback) return false;
    const std::int32_t bytes = callback(roundToInt(width), roundToInt(height));
    return bytes != 0 && work_.setFileSize(bytes);
}

// Height alone decides the scale, since the handlers keep the view's proportions: a desired height
// of 5 against a view height of 10 gives 0.5.
bool PictureDialog::updateScale() {
    const PictureSize v = view(unit()), d = desired(unit());
    if (!(v.height > 0.0) || d.height < 0.0) return false;
    return work_.setScale(d.height / v.height);
}

// Takes the size in the current unit as the master and derives the others. Cm and inches convert
// directly, but pixels are tied to them only while the resolution equals the screen's: at 96 dpi,
// 25.4 cm become 10 inches and 960 pixels. At any other resolution the side not being edited keeps
// its value until store.
bool PictureDialog::recomputeUnits() {
    int rx = 0, ry = 0;
    work_.resolution(rx, ry);
    const bool screen = sameResolutionAsScreen();
    PictureSize cm = desired(PictureUnit::Cm), inches = desired(PictureUnit::Inch);
    PictureSize pixels = desired(PictureUnit::Pixel);
    switch (unit()) {
    case PictureUnit::Cm:
        inches = {cm.width / kCmPerInch, cm.height / kCmPerInch};
        if (screen) pixels = {inches.width * rx, inches.height * ry};
        break;
    case PictureUnit::Inch:
        cm = {inches.width * kCmPerInch, inches.height * kCmPerInch};
        if (screen) pixels = {inches.width * rx, inches.height * ry};
        break;
    case PictureUnit::Pixel:
        if (screen) {
            inches = {pixels.width / rx, pixels.height / ry};
            cm = {inches.width * kCmPerInch, inches.height * kCmPerInch};
        }
        break;
    }
    const bool stored = work_.setDesiredSize(PictureUnit::Cm, cm) &&
                        work_.setDesiredSize(PictureUnit::Inch, inches) &&
                        work_.setDesiredSize(PictureUnit::Pixel, pixels);
    updateScale();
    // updateFileSize stands first so that it runs even when one of the sizes was refused.
    return updateFileSize() && stored;
}

// The desired size in the current unit, made consistent; false (the size
// kept all the same) when it cannot be written.
bool PictureDialog::applyDesiredSize(PictureSize size) {
    return work_.setDesiredSize(unit(), size) && recomputeUnits();
}

bool PictureDialog::applyScale(double factor) {
    // Works from the view size and not from the current desired size, so repeated scales do not
    // multiply: 50 followed by 50 percent is still half the view.
    const PictureSize v = view(unit());
    return applyDesiredSize({v.width * factor, v.height * factor});
}

// The resolution for a largest value typed or chosen: the screen resolution
// scaled so that its larger axis becomes that value.
bool PictureDialog::applyLargestResolution(int largest) {
    int sx = 0, sy = 0;
    work_.screenResolution(sx, sy);
    const double m = std::max(sx, sy);
    // With a screen of 120 x 96 dpi, a largest value of 300 gives 300 x 240. If the smaller axis
    // rounds to 0, setResolution refuses and nothing changes.
    if (!work_.setResolution(roundToInt(sx * largest / m), roundToInt(sy * largest / m))) return false;
    // Back at the screen resolution, pixels and lengths are tied again, so the pixel size is
    // brought up to date from the inches.
    if (sameResolutionAsScreen()) {
        const PictureSize inches = desired(PictureUnit::Inch);
        work_.setDesiredSize(PictureUnit::Pixel, {inches.width * sx, inches.height * sy});
    }
    // The new resolution is already stored at this point; on false the caller must restore the old
    // one.
    return updateFileSize();
}

// ---- fields -------------------------------------------------------------------------------

std::string PictureDialog::unitText(PictureUnit u) const {
    switch (u) {
    case PictureUnit::Cm:
        return dt::loadString(kTextCm);
    case PictureUnit::Inch:
        return dt::loadString(kTextInch);
    case PictureUnit::Pixel:
        return dt::loadString(kTextPixel);
    }
    return {};
}

std::string PictureDialog::formatValue(double value, PictureUnit u) const {
    char text[kUnitTextSize] = {};
    if (u == PictureUnit::Pixel)
        std::snprintf(text, sizeof text, "%d", roundToInt(value));
    else
        formatUnitValue(units_, value, text, sizeof text, kPlainNumber);
    return text;
}

void PictureDialog::setText(int control, const std::string& text) {
    // Setting the text of an edit control sends EN_CHANGE before the call returns. Without the
    // flag the handlers would treat the new text as typed and call each other in turn.
    showing_ = true;
    dt::SetDlgItemText(dialog_, control, text.c_str());
    showing_ = false;
}

std::string titleText() {
    const int kind = currentDocument ? currentDocument->viewKind : kMeshView;
    if (kind == kShadingView) return dt::loadString(kTextShadingTitle);
    if (kind == kContourView) return dt::loadString(kTextContourTitle);
    return dt::loadString(kTextMeshTitle);
}

void PictureDialog::showField(int control) {
    const PictureUnit u = unit();
    const PictureSize v = view(u), d = desired(u);
    char text[kTextBytes] = {};
    switch (control) {
    case pd::kViewHeight:
    case pd::kViewWidth:
        setText(control, formatValue(control == pd::kViewHeight ? v.height : v.width, u) + " " + unitText(u));
        break;
    case pd::kHeight:
        setText(control, formatValue(d.height, u));
        break;
    case pd::kWidth:
        setText(control, formatValue(d.width, u));
        break;
    case pd::kHeightUnit:
    case pd::kWidthUnit:
        setText(control, unitText(u));
        break;
    case pd::kScale: {
        double scale = 0.0;
        work_.scale(scale);
        // The scale is held as a factor and shown as a percentage, 0.5 as 50. Cm is passed just to
        // get the format with decimals.
        setText(control, formatValue(scale * 100.0, PictureUnit::Cm));
        break;
    }
    case pd::kUnitList:
        showing_ = true;
        // The list index equals slot() because initialise adds the entries in that order.
        dt::SendDlgItemMessage(dialog_, control, dt::CB_SETCURSEL, static_cast<dt::WPARAM>(slot(u)), 0);
        showing_ = false;
        break;
    case pd::kResolution: {
        int rx = 0, ry = 0;
        work_.resolution(rx, ry);
        // In the pixel unit the resolution does not affect the file size, so the field shows the
        // screen text whatever value is stored.
        if (u == PictureUnit::Pixel || sameResolutionAsScreen())
            setText(control, screenResolutionText());
        else
            setText(control, std::to_string(std::max(rx, ry)));
        break;
    }
    case pd::kFileSize: {
        std::int32_t bytes = 0;
        work_.fileSize(bytes);
        // Rounded to the nearest KB: 1536 bytes show as 2, and fewer than 512 bytes show as 0.
        std::snprintf(text, sizeof text, "%d %s", roundToInt(bytes / 1024.0),
                      dt::loadString(kTextKBytes).c_str());
        setText(control, text);
        break;
    }
    case pd::kTitle:
        setText(control, titleText());
        break;
    default:
        break;
    }
}

void PictureDialog::showFields(std::initializer_list<int> controls) {
    for (int control : controls) showField(control);
}

// The smallest length is one unit of the last decimal shown: 0.01 with two decimals, 1 with none.
// Must run again when the unit changes between pixels and a length.
void PictureDialog::setFieldLimits() {
    if (unit() == PictureUnit::Pixel)
        sizeLimits_ = {1.0, kMostPixels, kFieldStep};
    else
        sizeLimits_ = {std::pow(10.0, -units_.lengthDecimals), kMostLength, kFieldStep};
}

FieldLimits PictureDialog::limitsOf(int field) const {
    // The scale's limits do not depend on the unit, so they are not kept in sizeLimits_.
    if (field == pd::kScale) return {std::pow(10.0, -units_.lengthDecimals), kMostPixels * 100.0, kFieldStep};
    return sizeLimits_;
}

// The number at the start of the field's text; false when there is none or
// it lies outside the field's limits.
bool PictureDialog::readField(int field, double& value) const {
    char text[kTextBytes] = {};
    dt::GetDlgItemText(dialog_, field, text, sizeof text);
    value = 0.0;
    if (scanDecimalNumber(text, &value) == 0) return false;
    const FieldLimits limits = limitsOf(field);
    // An out-of-range number stays in value although the result is false. The change handlers use
    // this to tell a number that is too large from a field that is empty or still at 0.
    return value >= limits.least && value <= limits.most;
}

// ---- the dialog's events ------------------------------------------------------------------

void PictureDialog::initialise() {
    // Relies on the unit set by start and on the decimals from setDialogUnits.
    setFieldLimits();
    showing_ = true;
    for (PictureUnit u : {PictureUnit::Cm, PictureUnit::Inch, PictureUnit::Pixel}) {
        const std::string text = unitText(u);
        // The order of these entries matters: onUnitChosen takes the index plus 1 as the unit
        // code.
        dt::SendDlgItemMessage(dialog_, pd::kUnitList, dt::CB_ADDSTRING, 0,
                               reinterpret_cast<dt::LPARAM>(text.c_str()));
    }
    // The scroll bars serve as pairs of up and down arrows. Their position is set to the middle
    // once and not read afterwards; the values live in the fields.
    for (int stepper : {pd::kHeightStep, pd::kWidthStep, pd::kScaleStep}) {
        dt::HWND bar = dt::GetDlgItem(dialog_, stepper);
        dt::SetScrollRange(bar, dt::SB_CTL, 0, kStepperRange, false);
        dt::SetScrollPos(bar, dt::SB_CTL, kStepperRange / 2, false);
    }
    showing_ = false;
    showFields({pd::kTitle, pd::kViewWidth, pd::kViewHeight, pd::kWidth, pd::kHeight, pd::kWidthUnit,
                pd::kHeightUnit, pd::kScale, pd::kResolution, pd::kUnitList, pd::kFileSize});
    dt::EnableWindow(dt::GetDlgItem(dialog_, pd::kResolution), unit() != PictureUnit::Pixel);
}

// Takes a typed height and sets the width by the view's proportions. With a view 20 wide and 10
// high, a height of 5 gives a width of 10.
void PictureDialog::onHeightChanged() {
    double height = 0.0;
    const bool typed = readField(pd::kHeight, height);
    // An empty field or a lone 0 is usually a number still being typed, so it is passed over
    // without a beep. A positive number outside the limits goes on and is refused.
    if (!typed && height <= 0.0) return;
    const PictureUnit u = unit();
    const PictureSize v = view(u), before = desired(u);
    bool refused = !typed || !(v.height > 0.0) || !applyDesiredSize({height / v.height * v.width, height});
    // applyDesiredSize keeps a size it could not use, so the earlier one is applied again, which
    // also brings back its scale and file size.
    if (refused) applyDesiredSize(before);
    // The height field is left out while its value is accepted, because rewriting it would disturb
    // the text and the caret during typing. Only a refusal rewrites it.
    showFields({pd::kWidth, pd::kScale, pd::kFileSize});
    if (refused) {
        showField(pd::kHeight);
        refuse();
    }
}

// The mirror of onHeightChanged: the width leads and the height follows from the view's
// proportions.
void PictureDialog::onWidthChanged() {
    double width = 0.0;
    const bool typed = readField(pd::kWidth, width);
    if (!typed && width <= 0.0) return;
    const PictureUnit u = unit();
    const PictureSize v = view(u), before = desired(u);
    bool refused = !typed || !(v.width > 0.0) || !applyDesiredSize({width, width / v.width * v.height});
    if (refused) applyDesiredSize(before);
    showFields({pd::kHeight, pd::kScale, pd::kFileSize});
    if (refused) {
        showField(pd::kWidth);
        refuse();
    }
}

void PictureDialog::onScaleChanged() {
    double percent = 0.0;
    const bool typed = readField(pd::kScale, percent);
    if (!typed && percent <= 0.0) return;
    double before = 0.0;
    work_.scale(before);
    // The field holds a percentage and the record a factor, so 50 becomes 0.5. The earlier factor
    // was read beforehand, as applyScale overwrites it even when it fails.
    const bool refused = !typed || !applyScale(percent * 0.01);
    if (refused) applyScale(before);
    showFields({pd::kWidth, pd::kHeight, pd::kFileSize});
    if (refused) {
        showField(pd::kScale);
        refuse();
    }
}

// Returns the desired sizes of all three units to the view and keeps the unit and the resolution.
void PictureDialog::onReset() {
    for (PictureUnit u : {PictureUnit::Cm, PictureUnit::Inch, PictureUnit::Pixel})
        work_.setDesiredSize(u, view(u));
    updateScale();
    updateFileSize();
    showFields({pd::kWidth, pd::kHeight, pd::kScale, pd::kFileSize});
}

void PictureDialog::onUnitChosen() {
    const auto entry = static_cast<int>(dt::SendDlgItemMessage(dialog_, pd::kUnitList, dt::CB_GETCURSEL, 0, 0));
    // With nothing selected the list gives -1, which becomes unit code 0 and fails validUnit.
    const auto chosen = static_cast<PictureUnit>(entry + 1);
    const PictureUnit before = unit();
    if (validUnit(chosen) && chosen != before) {
        // No size is converted here: the record holds a desired size for every unit, and the new
        // unit just selects another one. Scale and file size depend on that choice and are worked
        // out again.
        work_.setUnit(chosen);
        updateScale();
        if (updateFileSize()) {
            // Cm and inches share their limits, so new ones are needed only when pixels are on one
            // side of the change.
            if ((chosen == PictureUnit::Pixel) != (before == PictureUnit::Pixel)) setFieldLimits();
            showFields({pd::kViewHeight, pd::kViewWidth, pd::kHeight, pd::kWidth, pd::kHeightUnit,
                        pd::kWidthUnit, pd::kFileSize, pd::kScale, pd::kResolution});
            dt::EnableWindow(dt::GetDlgItem(dialog_, pd::kResolution), chosen != PictureUnit::Pixel);
        } else {
            // The new unit gives no file size, so the old one returns and its scale and file size
            // are computed again.
            work_.setUnit(before);
            updateScale();
            updateFileSize();
            refuse();
        }
    }
    // Runs in every case, so a refused choice also jumps back in the list.
    showField(pd::kUnitList);
}

// A case-blind match of text with the beginning of "Screen", one character
// at least.
bool startsScreenText(const std::string& text) {
    const std::string& screen = screenResolutionText();
    // The length test keeps the loop inside the screen text.
    if (text.empty() || text.size() > screen.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(screen[i])))
            return false;
    return true;
}

// A whole number above 0 and nothing else; 0 otherwise.
int wholeNumberOf(const std::string& text) {
    // Nine digits at most, so that stoi cannot overflow an int. Text such as "300 dpi" gives 0
    // because of the letters and the space.
    if (text.empty() || text.size() > 9) return 0;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::stoi(text);
}

void PictureDialog::onResolutionTyped() {
    char text[kTextBytes] = {};
    dt::GetDlgItemText(dialog_, pd::kResolution, text, sizeof text);
    int sx = 0, sy = 0, rx = 0, ry = 0;
    work_.screenResolution(sx, sy);
    work_.resolution(rx, ry);
    int largest = wholeNumberOf(text);
    if (largest == 0 && startsScreenText(text)) largest = std::max(sx, sy);
    // Anything that is neither a number nor the start of the screen text counts as unfinished
    // typing and changes nothing.
    if (largest == 0) return;
    const bool refused = !applyLargestResolution(largest);
    // The larger axis is enough to restore the old resolution, since both axes are scaled from the
    // screen's in proportion.
    if (refused) applyLargestResolution(std::max(rx, ry));
    showField(pd::kFileSize);
    if (refused) {
        showField(pd::kResolution);
        refuse();
    }
}

// An up or down step of a field's stepper: the field's value moves by its
// step, within its limits, and is taken as if typed.
void PictureDialog::onStep(int stepper, bool up) {
    const int field = stepper == pd::kHeightStep  ? pd::kHeight
                      : stepper == pd::kWidthStep ? pd::kWidth
                                                  : pd::kScale;
    const FieldLimits limits = limitsOf(field);
    double value = 0.0;
    char text[kTextBytes] = {};
    dt::GetDlgItemText(dialog_, field, text, sizeof text);
    scanDecimalNumber(text, &value);
    // A step past a limit stops at it: with two decimals, 0.5 stepped down by 1 would be -0.5 and
    // becomes 0.01.
    value = std::clamp(value + (up ? limits.step : -limits.step), limits.least, limits.most);
    // setText suppresses the change notification, so the matching handler has to be called
    // directly below.
    setText(field, formatValue(value, field == pd::kScale ? PictureUnit::Cm : unit()));
    if (field == pd::kHeight)
        onHeightChanged();
    else if (field == pd::kWidth)
        onWidthChanged();
    else
        onScaleChanged();
}

void PictureDialog::store() {
    // Keeps the dialog's own state, before the sizes below are reconciled, so that reopening it
    // shows the same values.
    lastPictureSettings = work_;
    if (!caller_) return;
    if (!work_.complete()) {
        caller_->clear();
        return;
    }
    PictureSettings out = work_;
    int rx = 0, ry = 0;
    out.resolution(rx, ry);
    const PictureUnit u = unit();
    PictureSize inches = desired(PictureUnit::Inch), pixels = desired(PictureUnit::Pixel);
    // The current unit leads. In pixels, the lengths follow from the resolution: 3000 pixels at
    // 300 dpi are 10 inches. Otherwise the pixel size follows from the inches in the same way.
    if (u == PictureUnit::Pixel) {
        inches = {pixels.width / rx, pixels.height / ry};
        out.setDesiredSize(PictureUnit::Inch, inches);
        out.setDesiredSize(PictureUnit::Cm, {inches.width * kCmPerInch, inches.height * kCmPerInch});
    } else {
        out.setDesiredSize(PictureUnit::Pixel, {inches.width * rx, inches.height * ry});
    }
    // For a length unit the scale compares cm with cm. Comparing pixels would mix in the ratio of
    // the chosen resolution to the screen's.
    const PictureUnit scaleUnit = u == PictureUnit::Pixel ? PictureUnit::Pixel : PictureUnit::Cm;
    PictureSize d, v;
    out.desiredSize(scaleUnit, d);
    out.viewSize(scaleUnit, v);
    if (v.height > 0.0) out.setScale(d.height / v.height);
    *caller_ = out;
}

// The dialog stays open after a refusal. On success the record is stored before EndDialog, whose
// result 1 tells runPictureDialog that the user confirmed.
void PictureDialog::onOk() {
    if (!work_.complete()) {
        refuse();
        return;
    }
    store();
    caller_ = nullptr;
    dt::EndDialog(dialog_, 1);
}

}  // namespace

// Returns 1 for messages it has dealt with and 0 to leave them to the default handling.
dt::LRESULT pictureDialogProc(dt::HWND dialog, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    if (message == dt::WM_INITDIALOG) {
        pictureDialog.attach(dialog);
        pictureDialog.initialise();
        return 1;
    }
    if (message == dt::WM_VSCROLL) {
        const unsigned code = dt::LOWORD(wParam);
        // Only the arrow clicks count; dragging, paging and the end-of-scroll message are ignored.
        if (code != dt::SB_LINEUP && code != dt::SB_LINEDOWN) return 0;
        const int stepper = dt::GetDlgCtrlID(reinterpret_cast<dt::HWND>(lParam));
        if (stepper != pd::kHeightStep && stepper != pd::kWidthStep && stepper != pd::kScaleStep) return 0;
        pictureDialog.onStep(stepper, code == dt::SB_LINEUP);
        return 1;
    }
    // Drops the notifications caused by setText and showField, which arrive while those calls are
    // still running.
    if (message != dt::WM_COMMAND || pictureDialog.showing()) return 0;
    const int id = static_cast<int>(dt::LOWORD(wParam));
    const unsigned notification = dt::HIWORD(wParam);
    const bool changed = notification == dt::EN_CHANGE;
    if (id == pd::kHeight && changed) pictureDialog.onHeightChanged();
    if (id == pd::kWidth && changed) pictureDialog.onWidthChanged();
    if (id == pd::kScale && changed) pictureDialog.onScaleChanged();
    if (id == pd::kResolution && changed) pictureDialog.onResolutionTyped();
    if (id == pd::kUnitList && notification == dt::CBN_SELCHANGE) pictureDialog.onUnitChosen();
    // The buttons below react to clicks alone; other notifications of the same controls end here.
    if (notification != dt::BN_CLICKED) return 1;
    if (id == pd::kReset) pictureDialog.onReset();
    // IDOK and IDCANCEL also arrive when the user presses Enter or Esc, without a click on a
    // button.
    if (id == pd::kOk || id == dt::IDOK) pictureDialog.onOk();
    if (id == pd::kCancel || id == dt::IDCANCEL) {
        pictureDialog.setCancelled(true);
        dt::EndDialog(dialog, 0);
    }
    return 1;
}

namespace {

// The document's length decimals for the dialog: those for dialog boxes, at
// most 2.
UnitChoices dialogUnits() {
    UnitChoices units = currentDocumentUnitChoices();
    // A preference outside 0 to 2 is pulled to the nearer end, and the result also sets the
    // smallest length and scale the fields accept.
    units.lengthDecimals = std::clamp(preferences.i32(pref::DialogDecimals), 0, kMaxDialogDecimals);
    return units;
}

}  // namespace

bool runPictureDialog(PictureSettings& settings) {
    // buildFromCaller divides by the screen resolution and ignores the getters' results, so these
    // values must be present before start.
    if (!settings.has(PictureSettings::kViewPixel | PictureSettings::kScreenResolution |
                      PictureSettings::kCallback))
        return false;
    // Must come before the dialog opens, as initialise formats the fields and sets their limits
    // with these units.
    pictureDialog.setDialogUnits(dialogUnits());
    if (!pictureDialog.start(settings)) {
        pictureDialog.detach();
        return false;
    }
    // Modal: the call returns after EndDialog, so settings stays valid for as long as the dialog
    // points to it.
    const std::intptr_t result = dt::DialogBoxParam(nullptr, pd::kTemplate, frameWindow, pictureDialogProc, 0);
    // A dialog that could not be created does not return 1 and therefore counts as not confirmed.
    const bool confirmed = result == 1 && !pictureDialog.cancelled();
    pictureDialog.detach();
    return confirmed;
}
