// The five fields of the input bar: showing the tool input state in them,
// typing into them, reading the typed text, combining the typed values into
// a point, and the locks with their frames.
#include <cmath>
#include <cstring>

#include "app/app_services.h"
#include "database/document_units.h"
#include "database/document_record.h"
#include "desktop/window.h"
#include "platform/alerts.h"
#include "app/input_bar_helpers.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"
#include "tools/input_wcontrol.h"
#include "tools/centerline_tool.h"
#include "tools/tool_input.h"
#include "database/tool_input_state.h"
#include "ui/controls/edit_field.h"

namespace {

// Serves as a tolerance in degrees when angles are compared, and in world units when a coordinate
// is tested for zero.
constexpr double kAngleEpsilon = 1e-8;
constexpr int kRefusedCharBeeps = 10;  // 300 ms

// The user origin offset: added to world coordinates for display.
Point2D userOriginOffset() {
    if (!currentDocument) return {};
    return {currentDocument->shift[0], currentDocument->shift[1]};
}

double normalisedDegrees(double a) {
    // fmod keeps the sign of its argument, so -30 stays -30 and becomes 330 by the addition. A
    // tiny negative angle can round to exactly 360 there, which is why angleIs has to allow for
    // it.
    a = std::fmod(a, 360.0);
    if (a < 0.0) a += 360.0;
    return a;
}

bool angleIs(double a, double target) {
    const double d = std::fabs(normalisedDegrees(a) - target);
    // The second test catches angles just below a full turn: 359.999999999 differs from 0 by
    // almost 360 and still counts as 0.
    return d <= kAngleEpsilon || std::fabs(d - 360.0) <= kAngleEpsilon;
}

bool isVertical(double a) { return angleIs(a, 90.0) || angleIs(a, 270.0); }
bool isHorizontal(double a) { return angleIs(a, 0.0) || angleIs(a, 180.0); }

double angleOf(Point2D v) {
    // A vector without length has no direction, and its angle is defined as 0.
    if (std::fabs(v.x) < kAngleEpsilon && std::fabs(v.y) < kAngleEpsilon) return 0.0;
    return safeAtan2(v.y, v.x) / kToolDegreesToRadians;
}

double tanDegrees(double a) { return std::tan(a * kToolDegreesToRadians); }

// The point the x and y values stand for, in world coordinates.
Point2D cartesianPoint(const ToolInputState& s) {
    Point2D p{s.valueX, s.valueY};
    // In relative mode the values are offsets from the reference point: 10 and 5 with the
    // reference at (100, 50) stand for (110, 55).
    if (s.relativeMode) {
        p.x += s.referencePoint.x;
        p.y += s.referencePoint.y;
    }
    return p;
}

// The lock word of a field.
std::int32_t* lockOf(ToolInputState& s, int field) {
    switch (field) {
    case kBarFieldX:
        return &s.lockX;
    case kBarFieldY:
        return &s.lockY;
    case kBarFieldZ:
        return &s.lockZ;
    case kBarFieldR:
        return &s.lockR;
    case kBarFieldA:
        return &s.lockA;
    default:
        // Callers must expect null for anything that is not one of the five fields.
        return nullptr;
    }
}

// The label a field's lock frame goes around, and the relative marker that
// stretches the frame while it shows.
struct FieldParts {
    int field;
    int label;
    int marker;
};
// A marker of 0 means that the field has none, as for z and a. Showing all fields and drawing or
// clearing the frames walk this table, so a field absent from it would be left out of all three.
constexpr FieldParts kFieldParts[] = {
    {kBarFieldX, kBarLabelX, kBarMarkerX}, {kBarFieldY, kBarLabelY, kBarMarkerY}, {kBarFieldZ, kBarLabelZ, 0},
    {kBarFieldR, kBarLabelR, kBarMarkerR}, {kBarFieldA, kBarLabelA, 0},
};

const FieldParts* partsOf(int field) {
    for (const FieldParts& p : kFieldParts)
        if (p.field == field) return &p;
    return nullptr;
}

// The range test relies on the five field numbers lying together, with x the lowest and a the
// highest.
bool isBarField(int field) { return field >= kBarFieldX && field <= kBarFieldA; }

// Tools that take heights with their points (1, 2) or build centrelines (3);
// every other tool is of class 0.
int toolInputClass(int tool) {
    // applyLockToggle only asks whether the class is nonzero, in which case the z lock is
    // independent of the others.
    switch (tool) {
    case 804:
    case 1100:
    case 8043:
    case 8044:
        return 1;
    case 1202:
    case 8031:
    case 8032:
    case 8033:
    case 8040:
    case 8041:
    case 8042:
    case 8121:
    case 8122:
    case 8123:
        return 2;
    case 810:
    case 811:
    case 812:
    case 820:
    case 821:
    case 822:
        return 3;
    default:
        return 0;
    }
}

}  // namespace

// ---- Showing ----------------------------------------------------------------------

void InputWControl::showField(int field, bool force) {
    const ToolInputState* s = currentToolInputState();
    EditWControl* edit = editChild(field);
    if (!s || !edit) return;
    const UnitChoices units = currentDocumentUnitChoices();
    const Point2D offset = userOriginOffset();
    // Without polar relative mode, r and a are not read from their stored values but derived from
    // the shown point. With a shift of (10, 0), world values 20 and 40 show as the point (30, 40),
    // hence r = 50 and a is about 53.13 degrees.
    Point2D user = cartesianPoint(*s);
    user.x += offset.x;
    user.y += offset.y;
    char text[kUnitTextSize] = {};
    switch (field) {
    case kBarFieldX:
        formatLength(units, s->relativeMode ? s->valueX : offset.x + s->valueX, text, sizeof text,
                     units.lengthUnitType, -1);
        break;
    case kBarFieldY:
        formatLength(units, s->relativeMode ? s->valueY : offset.y + s->valueY, text, sizeof text,
                     units.lengthUnitType, -1);
        break;
    case kBarFieldZ:
        formatLength(units, s->valueZ, text, sizeof text, units.lengthUnitType, -1);
        break;
    case kBarFieldR:
        formatLength(units, s->polarRelativeMode ? s->valueR : std::hypot(user.x, user.y), text, sizeof text,
                     units.lengthUnitType, -1);
        break;
    case kBarFieldA:
        formatAngle(units, s->polarRelativeMode ? s->valueA : angleOf(user), text, sizeof text, units.angleType,
                    -1, false);
        break;
    default:
        return;
    }
    edit->setText(text, force);
}

void InputWControl::showAllFields() {
    for (const FieldParts& p : kFieldParts) showField(p.field, false);
}

// ---- Reading typed text -------------------------------------------------------

void InputWControl::takeFieldText(int field, FieldTake how) {
    EditWControl* edit = editChild(field);
    if (!edit) return;
    char text[kFieldTextSize] = {};
    edit->getText(text, sizeof text);
    takeFieldTextInto(field, how, text);
}

void InputWControl::takeFieldTextInto(int field, FieldTake how, const char* text) {
    ToolInputState* s = currentToolInputState();
    if (!s || !isBarField(field)) return;
    const UnitChoices units = currentDocumentUnitChoices();
    double number = 0.0;
    if (field == kBarFieldA)
        parseAngleText(&number, text, units.angleType);
    else
        parseLengthText(&number, text, units.lengthUnitType);
    // The same three operations serve all five fields: replacing the value, or stepping it up or
    // down by the number read.
    auto apply = [how, number](double& value) {
        if (how == FieldTake::set)
            value = number;
        else if (how == FieldTake::add)
            value += number;
        else
            value -= number;
    };
    const Point2D offset = userOriginOffset();
    switch (field) {
    case kBarFieldX:
        apply(s->valueX);
        // Only a replaced value contains the user origin and must lose it again. With an offset of
        // 10, typing 35 stores 25; a step of 5 is a difference and goes onto the stored value
        // unchanged.
        if (how == FieldTake::set && !s->relativeMode) s->valueX -= offset.x;
        return;
    case kBarFieldY:
        apply(s->valueY);
        if (how == FieldTake::set && !s->relativeMode) s->valueY -= offset.y;
        return;
    case kBarFieldZ:
        apply(s->valueZ);
        s->typedZHeld = 1;
        return;
    default:
        break;
    }
    if (s->polarRelativeMode) {
        // In polar relative mode the stored values are the shown ones, so no conversion is needed.
        apply(field == kBarFieldR ? s->valueR : s->valueA);
        return;
    }
    // r and a about the user origin: the shown point turned into distance
    // and angle, one of them changed, and the point taken back to the world.
    Point2D user = cartesianPoint(*s);
    user.x += offset.x;
    user.y += offset.y;
    double distance = std::hypot(user.x, user.y);
    double angle = angleOf(user);
    // Only one of the pair changes and the other keeps its shown value. With a shift of (10, 0)
    // and the world point (20, 40), r shows 50; typing 100 doubles the user point to (60, 80),
    // which is (50, 80) in the world.
    apply(field == kBarFieldR ? distance : angle);
    const double t = angle * kToolDegreesToRadians;
    const Point2D world{distance * std::cos(t) - offset.x, distance * std::sin(t) - offset.y};
    // The values kept are about the world origin, not the numbers just shown, because
    // resolveTypedPoint measures from there when polar relative mode is off.
    s->valueR = std::hypot(world.x, world.y);
    s->valueA = angleOf(world);
}

void InputWControl::commitActiveField() {
    ToolInputState* s = currentToolInputState();
    if (!s || !isBarField(s->typingField)) return;
    takeFieldText(s->typingField, FieldTake::set);
    // resolveTypedPoint chooses its way of combining the values by this field, so a commit has to
    // come before acceptTypedValue.
    lastFieldTyped_ = s->typingField;
}

// ---- Combining the typed values ---------------------------------------------------

int InputWControl::framedField() const {
    const ToolInputState* s = currentToolInputState();
    // kAllFields stands for no framed field here. The z lock is left out because z takes no part
    // in combining the plane values.
    if (!s) return kAllFields;
    if (s->lockX) return kBarFieldX;
    if (s->lockY) return kBarFieldY;
    if (s->lockR) return kBarFieldR;
    if (s->lockA) return kBarFieldA;
    return kAllFields;
}

void InputWControl::resolveTypedPoint() {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    const int typed = lastFieldTyped_;
    // Distance and angle count from the reference point in polar relative mode and from the world
    // origin otherwise.
    const Point2D origin = s->polarRelativeMode ? s->referencePoint : Point2D{};
    Point2D p{};
    // The a field is shown again once the point is stored, since without
    // polar relative mode it shows the direction of the point itself.
    bool showA = false;
    // A second pass happens only after a lock on x or y has been dropped. Each repeat therefore
    // has one lock less, and the loop comes to an end.
    for (;;) {
        const int framed = framedField();
        // When a coordinate was typed, x and y lead and r and a are derived from them. A typed z
        // moves nothing in the plane.
        if (typed == kBarFieldX || typed == kBarFieldY || typed == kBarFieldZ) {
            p = cartesianPoint(*s);
            Point2D v{p.x - origin.x, p.y - origin.y};
            // A locked angle makes the other coordinate follow: with a at 30 degrees, an x offset
            // of 100 gives a y offset of about 57.74. The vertical and horizontal cases are kept
            // apart because the tangent is unbounded or zero there.
            if (framed == kBarFieldA) {
                const double a = s->valueA;
                if (typed == kBarFieldX && !isVertical(a)) {
                    v.y = tanDegrees(a) * v.x;
                } else if (typed == kBarFieldY) {
                    if (isVertical(a))
                        v.x = 0.0;
                    else if (!isHorizontal(a))
                        v.x = v.y / tanDegrees(a);
                }
            }
            p = {origin.x + v.x, origin.y + v.y};
            // The angle can change even while locked: at 30 degrees, an x offset of -100 puts the
            // point on the opposite side of the origin, so the a field needs showing again.
            const double before = s->valueA;
            s->valueR = std::hypot(v.x, v.y);
            s->valueA = angleOf(v);
            if (std::fabs(s->valueA - before) > kAngleEpsilon) showA = true;
            break;
        }
        if (typed == kBarFieldA && (framed == kBarFieldX || framed == kBarFieldY)) {
            const bool xFixed = framed == kBarFieldX;
            const Point2D fixed = cartesianPoint(*s);
            Point2D v{fixed.x - origin.x, fixed.y - origin.y};
            double a = normalisedDegrees(s->valueA);
            // This is the coordinate that must not move; the typed angle decides the other one.
            const double along = xFixed ? v.x : v.y;
            // A fixed coordinate level with the origin leaves no length to project, so the other
            // offset becomes zero too and the point falls on the origin.
            if (std::fabs(along) < kAngleEpsilon) {
                (xFixed ? v.y : v.x) = 0.0;
            } else if (xFixed ? isVertical(a) : (isHorizontal(a) || angleIs(a, 360.0))) {
                // The angle runs parallel to the fixed coordinate and can never
                // meet it: that lock goes and the values combine again.
                (xFixed ? s->lockX : s->lockY) = 0;
                drawLockFrame(framed, false);
                continue;
            } else if (xFixed) {
                // The angle is turned by half a turn where it points away from the fixed x. With
                // an x offset of -50, 30 degrees becomes 210 and y is about -28.87; with +50, 120
                // becomes 300 and y is about -86.6.
                if (v.x < 0.0 && (a < 90.0 || a > 270.0))
                    a = normalisedDegrees(a + 180.0);
                else if (v.x > 0.0 && a > 90.0 && a < 180.0)
                    a += 180.0;
                else if (v.x > 0.0 && a >= 180.0 && a < 270.0)
                    a -= 180.0;
                v.y = tanDegrees(a) * v.x;
            } else {
                // The same for a fixed y, where the half planes above and below the origin decide:
                // a y offset of -50 with 45 degrees becomes 225 and gives x = -50.
                if (v.y < 0.0 && a > 0.0 && a < 180.0)
                    a += 180.0;
                else if (v.y > 0.0 && a > 180.0 && a < 360.0)
                    a -= 180.0;
                // At a vertical angle the offset is exactly zero, so the huge tangent is not
                // needed.
                v.x = isVertical(a) ? 0.0 : v.y / tanDegrees(a);
            }
            p = {origin.x + v.x, origin.y + v.y};
            s->valueR = std::hypot(v.x, v.y);
            // Both a half turn and plain normalising count as a change: a typed 390 is stored and
            // shown as 30.
            if (std::fabs(a - s->valueA) > kAngleEpsilon) {
                s->valueA = a;
                showA = true;
            }
            break;
        }
        // What remains is the plain polar case: r and a alone give the point.
        const double t = s->valueA * kToolDegreesToRadians;
        p = {origin.x + s->valueR * std::cos(t), origin.y + s->valueR * std::sin(t)};
        if (typed == kBarFieldR && framed == kBarFieldR && s->valueR < 0.0) {
            // The point above was already taken with the old angle: an r of -10 at 30 degrees lies
            // in the direction of 210, and a is now set to that direction. Turning it earlier
            // would have put the point on the other side.
            s->valueA = s->valueA >= 180.0 ? s->valueA - 180.0 : s->valueA + 180.0;
            showA = true;
        }
        break;
    }
    storeCartesianValues(p);
    if (showA) showField(kBarFieldA, true);
    applyCenterlineConstraint(*s, p);
    s->constrainedPoint = p;
    s->cursorPoint = p;
}

void InputWControl::acceptTypedValue() {
    // The point is resolved before the event goes out, so a tool that reads the cursor point in
    // response finds the typed one.
    resolveTypedPoint();
    inputBarPostEvent(9);
}

// ---- Typing --------------------------------------------------------------------------

bool InputWControl::fieldContradictsLocks(int field) const {
    const ToolInputState* s = currentToolInputState();
    if (!s) return false;
    switch (field) {
    case kBarFieldX:
        // A locked r rules out typing x or y, and a locked vertical angle already fixes x, as a
        // horizontal one fixes y. The z and a fields contradict no lock, since a typed angle can
        // be combined with a fixed coordinate.
        return s->lockR || (s->lockA && isVertical(s->valueA));
    case kBarFieldY:
        return s->lockR || (s->lockA && isHorizontal(s->valueA));
    case kBarFieldR:
        return s->lockX || s->lockY;
    default:
        return false;
    }
}

void InputWControl::clearContradictingLocks(int field) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    // A frame is erased only where a lock was really set, so the calls below need not test the
    // locks first.
    auto unlock = [this, s](int f) {
        std::int32_t* lock = lockOf(*s, f);
        if (lock && *lock) {
            *lock = 0;
            drawLockFrame(f, false);
        }
    };
    if (field == kBarFieldX || field == kBarFieldY) unlock(kBarFieldR);
    if (field == kBarFieldX && isVertical(s->valueA)) unlock(kBarFieldA);
    if (field == kBarFieldY && isHorizontal(s->valueA)) unlock(kBarFieldA);
    if (field == kBarFieldR) {
        unlock(kBarFieldX);
        unlock(kBarFieldY);
    }
    // The field's own lock goes as well, because its value is about to be typed.
    unlock(field);
}

void InputWControl::activateField(int field) {
    ToolInputState* s = currentToolInputState();
    EditWControl* edit = editChild(field);
    if (!s || !edit || !isBarField(field)) return;
    // Plain activation is not an offer; offerField sets the flag again after this call.
    fieldOffered_ = false;
    s->typingField = field;
    // The locks are cleared before editing begins, so the value typed next is combined without a
    // lock that contradicts it.
    clearContradictingLocks(field);
    edit->beginEdit(true);
    edit->selectAll();
}

void InputWControl::offerField(int field) {
    activateField(field);
    const ToolInputState* s = currentToolInputState();
    // The flag is set only if the activation took hold; it returns early when the field has no
    // edit control.
    fieldOffered_ = s && s->typingField == field;
}

void InputWControl::selectFieldByKey(int field) {
    ToolInputState* s = currentToolInputState();
    if (!s || !isBarField(field)) return;
    if (!isBarField(s->typingField)) {
        activateField(field);
        return;
    }
    // The field is noted before its value is accepted, so the choice below does not depend on what
    // accepting does to typingField.
    const int typing = s->typingField;
    if (typing == field && fieldOffered_) {
        // The user answers the tool's offer with the field's hot key: typing
        // goes on in it, its value selected to be typed over.
        fieldOffered_ = false;
        if (EditWControl* edit = editChild(field)) edit->selectAll();
        return;
    }
    // The typed text is stored and sent off first. Then the same key pressed again ends the
    // typing, while another field's key moves on to that field.
    commitActiveField();
    acceptTypedValue();
    if (typing == field)
        returnFocusToView();
    else
        activateField(field);
}

void InputWControl::returnFocusToView() {
    fieldOffered_ = false;
    // The typing field is reset before the edit ends and the focus moves, so code run by either
    // step already finds that nothing is being typed.
    if (ToolInputState* s = currentToolInputState()) s->typingField = kNoTypingField;
    // The kind is tested first because the cast to an edit control is unchecked.
    if (activeKind == kKindEdit && activeChild) static_cast<EditWControl*>(activeChild)->endEdit(nullptr);
    if (desktop::HWND view = currentDocumentWindow()) desktop::SetFocus(view);
}

void InputWControl::shiftPointHistory() {
    if (ToolInputState* s = currentToolInputState()) shiftInputPoints(*s);
}

void InputWControl::leaveAngleField() {
    const ToolInputState* s = currentToolInputState();
    if (s && s->typingField == kBarFieldA) returnFocusToView();
}

void InputWControl::stepFieldValue(EditWControl& edit, int field, FieldTake how) {
    // The text is read as a step, not as a value: with x at 100, typing 20 and then a plus gives
    // 120. The sum is shown and selected, so the next number typed replaces it.
    takeFieldText(field, how);
    lastFieldTyped_ = field;
    acceptTypedValue();
    showField(field, true);
    edit.selectAll();
}

void InputWControl::typeChar(int c) {
    ToolInputState* s = currentToolInputState();
    if (!s || !isBarField(s->typingField)) return;
    fieldOffered_ = false;
    const int field = s->typingField;
    EditWControl* edit = editChild(field);
    if (!edit) return;
    char text[kFieldTextSize] = {};
    edit->getText(text, sizeof text);
    const int length = static_cast<int>(std::strlen(text));
    int start = 0, end = 0;
    edit->getSelection(&start, &end);
    const bool selection = start != end;
    // The cast makes both sides comparable where char is signed and the decimal character lies
    // above 127.
    if (c == static_cast<unsigned char>(decimalCharacter)) {
        for (int i = 0; i < length; ++i) {
            // A separator inside the selection does not count, as the new one replaces it. In 12.5
            // a second separator is refused unless the selection covers the first.
            if (text[i] != decimalCharacter || (selection && i >= start && i < end)) continue;
            beepTimes(kRefusedCharBeeps);
            return;
        }
        edit->sendChar(static_cast<char>(c));
        return;
    }
    if (c == '+' || c == '-') {
        const bool signed0 = length > 0 && (text[0] == '+' || text[0] == '-');
        // A sign belongs to the number when it is typed at the very start of unsigned text, which
        // includes an empty field, or over a fully selected value.
        const bool caretAtStart = !selection && end == 0 && !signed0;
        const bool wholeFromStart = selection && start == 0 && end == length;
        if (caretAtStart || wholeFromStart) {
            edit->sendChar(static_cast<char>(c));
        } else if (end == length && (!selection || start != 0)) {
            // Behind the number the sign is a command to step the value. In the middle of the
            // text, or before an existing sign, it means neither and is refused.
            stepFieldValue(*edit, field, c == '+' ? FieldTake::add : FieldTake::subtract);
        } else {
            beepTimes(kRefusedCharBeeps);
        }
        return;
    }
    // Other characters that the field does not take are dropped without a beep.
    if (isNumericInputChar(c, currentDocumentUnitChoices().metricFlag != 0, field,
                           currentDocumentUnitChoices().angleType))
        edit->sendChar(static_cast<char>(c));
}

// ---- Locks -------------------------------------------------------------------------

void InputWControl::drawLockFrame(int field, bool on) {
    const FieldParts* parts = partsOf(field);
    if (!parts || !window) return;
    const WControl* label = findChild(parts->label);
    if (!label) return;
    RectI r = label->rect;
    if (parts->marker) {
        const WControl* marker = findChild(parts->marker);
        // The frame is widened to the left to take in the marker. Erasing computes the same
        // rectangle, so it covers the drawn frame only while the marker's visibility is unchanged.
        if (marker && marker->visible) r.left = marker->rect.left;
    }
    beginDraw();
    selectPen(on ? kPenBlack : -5, 1, kPenSolid);
    frameRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    endDraw();
}

void InputWControl::drawLockFrames() {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    for (const FieldParts& p : kFieldParts) {
        const std::int32_t* lock = lockOf(*s, p.field);
        if (lock && *lock) drawLockFrame(p.field, true);
    }
}

void InputWControl::clearLockFrames() {
    for (const FieldParts& p : kFieldParts) drawLockFrame(p.field, false);
}

void InputWControl::applyLockToggle(int field) {
    ToolInputState* s = currentToolInputState();
    std::int32_t* lock = s ? lockOf(*s, field) : nullptr;
    if (!lock) return;
    const bool threeD = toolInputClass(s->currentTool) != 0;
    // The new state is read before the locks are reset below, since that reset also clears the
    // very lock being toggled.
    const int flipped = *lock ? 0 : 1;
    // In tools that work with heights the z lock stands beside a lock in the plane, so toggling it
    // leaves the others alone.
    if (threeD && field == kBarFieldZ) {
        s->lockZ = flipped;
    } else {
        // At most one of x, y, r and a stays locked: with x locked, toggling a releases x and
        // locks a. For tools of class 0 the z lock joins this group.
        s->lockX = s->lockY = s->lockR = s->lockA = 0;
        if (!threeD) s->lockZ = 0;
        *lock = flipped;
    }
    // Erasing covers every field and has to come first, or it would wipe out the frame just drawn.
    clearLockFrames();
    drawLockFrames();
    // A locked value is no longer open to typing, so editing that same field ends.
    if (flipped && s->typingField == field) returnFocusToView();
}

void InputWControl::toggleLock(int field, bool takeOver) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    if (takeOver && isBarField(s->typingField)) {
        // The text still being typed is taken over first, so the lock holds the new value and the
        // angle tests below see the new angle.
        commitActiveField();
        acceptTypedValue();
    }
    if (field == kAllFields) {
        s->lockX = s->lockY = s->lockZ = s->lockR = s->lockA = 0;
        clearLockFrames();
        return;
    }
    if (!isBarField(field)) return;
    // The field being edited would contradict the new lock: typing ends.
    const int editing = s->typingField;
    const std::int32_t* lock = lockOf(*s, field);
    // Only setting a lock can contradict the edit; releasing one never ends the typing for that
    // reason.
    const bool locking = lock && !*lock;
    bool contradicts = false;
    if (locking) {
        if (field == kBarFieldR) contradicts = editing == kBarFieldX || editing == kBarFieldY;
        if (field == kBarFieldA)
            contradicts = (editing == kBarFieldX && isVertical(s->valueA)) ||
                          (editing == kBarFieldY && isHorizontal(s->valueA));
        if (field == kBarFieldX || field == kBarFieldY) contradicts = editing == kBarFieldR;
    }
    if (contradicts) returnFocusToView();
    applyLockToggle(field);
}

// A lock toggled by the user (a label click or Alt with a hot key): locks of
// r and a measure from the reference point, so they switch polar relative
// mode on for as long as they hold.
void InputWControl::toggleLockByUser(int field) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    // The state is compared before and after because toggling x or y also releases a lock on r or
    // a. Moving the lock from r to a changes nothing here, and polar mode is restored only when
    // neither is left.
    const bool polarWasLocked = s->lockR || s->lockA;
    toggleLock(field, true);
    const bool polarLocked = s->lockR || s->lockA;
    if (polarLocked && !polarWasLocked && !s->polarRelativeMode)
        setPolarMode(true);
    else if (!polarLocked && polarWasLocked)
        restorePolarMode();
}
