/*
 * Chooses which contours carry elevation labels, finds where the text fits and inserts it.
 * countLabelLevels gives the first index level, the spacing and the count, which the caller hands
 * to placeContourLabels for each line. That function measures the widest label, tests the level
 * and lets LabelRunWalk gather visible stretches into runs of accumulated length. midRunPoint
 * picks the middle of a run and placeLabelAt creates the text there. The contour is broken around
 * its labels only after the whole walk, so the walk sees the line without those gaps.
 */
#include "contours/contour_labels.h"

#include <cmath>
#include <cstring>

#include "database/document_units.h"
#include "contours/contour_math.h"
#include "contours/contour_set.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/point_contour_ops.h"
#include "database/site_boundary.h"
#include "database/view_mapping.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"

namespace {

constexpr double kTol = 1e-8;
// Bounds the quotient before levels are counted, so that a tiny interval over a tall site is
// refused.
constexpr double kMaxLevels = 1000000.0;
constexpr int kAlignCentreMiddle = 257;
constexpr std::int32_t kFontCentre = 2;
constexpr double kDegreesPerRadian = 57.29577951307855;
constexpr const char* kWidestLabel = "0000000.00";

// The pen, font height and face of a label: the template's, or the
// document's contour label defaults.
void applyLabelStyle(DBText& text, const DBText* textTemplate) {
    text.font.alignment = kFontCentre;
    if (textTemplate) {
        text.props.colour = textTemplate->props.colour;
        text.font.height = textTemplate->font.height;
        std::memcpy(text.font.face, textTemplate->font.face, sizeof text.font.face - 1);
    } else if (const DocumentRecord* doc = currentDocument) {
        const ContourLabelDefaults& d = doc->contourLabelDefaults;
        text.props.colour = d.colour;
        text.font.height = d.fontHeight;
        // A document without a face name leaves the face that the item defaults gave.
        if (d.face[0]) std::memcpy(text.font.face, d.face, sizeof text.font.face - 1);
    }
    // The copies stop one byte short of the buffer, and this terminates a name that fills it.
    text.font.face[sizeof text.font.face - 1] = '\0';
}

// The width of the widest label text: the shortest stretch that holds a
// label is longer than this.
double widestLabelWidth(const DBText* textTemplate) {
    // The probe is laid out for its width and not inserted. Text and style must be set before
    // layout, since the width follows from them.
    DBText probe;
    initItemFromDefaults(Kind::Text, &probe.header, false);
    probe.text.assign(kWidestLabel);
    applyLabelStyle(probe, textTemplate);
    probe.layout(false);
    return probe.box.width;
}

bool isClosedLine(const ContourLine& item) {
    const ContourPiece* first = item.pieces.elementAt(0);
    const ContourPiece* last = item.pieces.elementAt(item.pieceCount - 1);
    return first && last && std::fabs(first->start.x - last->end.x) < kTol &&
           std::fabs(first->start.y - last->end.y) < kTol;
}

// Walks the visible stretches of a contour, collecting each run of them and
// labelling it when it ends.  On a closed line the run that begins at the
// very start is kept aside (the wrap run) and joined to the run that ends
// the line.
class LabelRunWalk {
public:
    LabelRunWalk(ContourLine* item, double minLength, const DBText* textTemplate)
        : item_(item), minLength_(minLength), template_(textTemplate), closed_(isClosedLine(*item)) {}

    // The open run carries over from one piece to the next, so a stretch that crosses piece ends
    // gets one label and not one per piece.
    int run() {
        for (std::int32_t i = 0; i < item_->pieceCount; ++i) {
            ContourPiece piece;
            getContourPiece(item_, i, piece);
            const double chord = std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y);
            ContourVertex previous;
            getContourPieceVertex(&piece, 0, previous);
            for (int k = 1; k < piece.vertexCount; ++k) {
                ContourVertex v;
                getContourPieceVertex(&piece, k, v);
                // The flags of the vertex that ends a stretch tell whether the stretch is visible,
                // so the test is on v and not on previous.
                if (v.flags & ContourVertexFlag::AllSet)
                    visibleStretch(i, k, previous.t, v.t, chord);
                else
                    hiddenStretch();
                previous = v;
            }
        }
        finish();
        return placed_;
    }

private:
    void visibleStretch(std::int32_t piece, int k, double t0, double t1, double chord) {
        if (!open_) {
            open_ = true;
            running_ = 0.0;
            inWrap_ = closed_ && piece == 0 && k == 1;
            if (!inWrap_) current_.append(LabelRunSample{piece, t0, 0.0});
        }
        // A stretch from 0.25 to 0.75 on a chord of 20 adds 10 to the run.
        running_ += (t1 - t0) * chord;
        (inWrap_ ? wrap_ : current_).append(LabelRunSample{piece, t1, running_});
    }

    // Labels the run that ends here, except the wrap run, whose other half may still come at the
    // end of the line; finish deals with that one.
    void hiddenStretch() {
        if (open_ && !inWrap_ && !current_.empty()) label(current_);
        current_.clear();
        open_ = false;
        inWrap_ = false;
    }

    // A non-empty current_ here is a run that was still open at the line's end. If the closed line
    // is visible all round, wrap_ alone holds it.
    void finish() {
        if (!wrap_.empty() && !current_.empty()) {
            const double total = current_.at(current_.count() - 1).length;
            for (std::int32_t i = 1; i < wrap_.count(); ++i) {
                LabelRunSample s = wrap_.at(i);
                s.length += total;
                current_.append(s);
            }
            label(current_);
        } else if (!wrap_.empty()) {
            label(wrap_);
        } else if (!current_.empty()) {
            label(current_);
        }
    }

    void label(const LabelRunArray& run) {
        // A run that is too short gives piece -1 and a failed insertion a negative index; neither
        // is counted.
        double t = 0.5;
        const std::int32_t piece = midRunPoint(run, minLength_, t);
        if (piece != -1 && placeLabelAt(item_, piece, t, template_) >= 0) ++placed_;
    }

    ContourLine* item_;
    double minLength_;
    const DBText* template_;
    bool closed_;
    bool open_ = false;
    bool inWrap_ = false;
    double running_ = 0.0;
    LabelRunArray current_;
    LabelRunArray wrap_;
    int placed_ = 0;
};

}  // namespace

// A contour interval of 2 with a label step of 5 gives labels every 10 units of height. Both
// outputs are zeroed first, so they are defined on the early returns too.
int countLabelLevels(double& first, double& labelInterval) {
    const DocumentRecord* doc = currentDocument;
    first = 0.0;
    labelInterval = 0.0;
    if (!doc || doc->settings.contourLabelStep < 1) return 0;
    labelInterval = contourInterval() * doc->settings.contourLabelStep;
    double x0, y0, x1, y1, minZ, maxZ;
    if (!siteExtentWithElevations(x0, y0, x1, y1, minZ, maxZ)) return 0;
    // The comparisons are written negated so that a NaN from the elevations fails them and gives
    // 0.
    if (!(labelInterval > 0.0) || !std::isfinite(labelInterval) ||
        !(std::fabs(maxZ - minZ) / labelInterval <= kMaxLevels))
        return 0;
    return gridStepRange(minZ, maxZ, labelInterval, first);
}

// With first 100 and interval 10, height 130 is step 3 and passes when count is above 3. The
// ceiling test catches a quotient rounded to just under a whole number, such as 2.9999999999. An
// interval of 0 makes the quotient infinite or NaN, which fails both tests.
bool isIndexContour(double z, double first, double labelInterval, int count) {
    const double e = (z - first) / labelInterval;
    if (std::fabs(std::floor(e) - e) < kTol) return std::trunc(std::floor(e)) < count;
    if (std::fabs(std::ceil(e) - e) < kTol) return std::trunc(std::ceil(e)) < count;
    return false;
}

// Take samples (piece 0, t 0.2, length 0), (0, 1, 8) and (1, 0.5, 20). Half the length is 10,
// reached in the third sample; its piece differs from the one before, so t runs from 0 and becomes
// 0.5 * (10 - 8) / (20 - 8), about 0.083 on piece 1.
std::int32_t midRunPoint(const LabelRunArray& run, double minLength, double& t) {
    t = 0.5;
    if (run.empty()) return -1;
    const double total = run.at(run.count() - 1).length;
    if (!(total > minLength)) return -1;
    const double half = total / 2.0;
    std::int32_t i = 0;
    while (i < run.count() && !(run.at(i).length > half)) ++i;
    if (i == run.count()) return -1;
    const LabelRunSample& s = run.at(i);
    double ta = 0.0, lenBefore = 0.0;
    if (i > 0) {
        const LabelRunSample& p = run.at(i - 1);
        lenBefore = p.length;
        if (p.piece == s.piece) ta = p.t;
    }
    // The divisor is positive: the search stopped at the first length above half, so the length
    // before it is at most half.
    t = ta + (s.t - ta) * (half - lenBefore) / (s.length - lenBefore);
    return s.piece;
}

long placeLabelAt(ContourLine* item, std::int32_t pieceIndex, double t, const DBText* textTemplate) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !item || pieceIndex < 0 || pieceIndex >= item->pieceCount) return -1;
    ContourPiece piece;
    getContourPiece(item, pieceIndex, piece);
    const Point2D at = cubicPointAt(piece, t);
    const Point3D d = cubicDirectionAt(piece.start, piece.startTangent, piece.end, piece.endTangent, t);
    double angle = safeAtan2(d.y, d.x);
    // Brings the angle from the negative half turn into the range 0 to 2 pi before it is converted
    // to degrees.
    if (angle < 0.0) angle += kTwoPi;

    DBText label;
    initItemFromDefaults(Kind::Text, &label.header, false);
    label.props.layerId = kContourLayer;
    char text[64] = {};
    formatLength(item->level, text, sizeof text, currentDocumentUnitChoices().lengthUnitType, -1);
    label.text.assign(text);
    label.box.setReference(at.x, at.y, label.box.width, label.box.height, kAlignCentreMiddle);
    label.box.setAngleDegrees(angle * kDegreesPerRadian);
    applyLabelStyle(label, textTemplate);
    // Owner kind and link id tie the text to its contour, so the contour must have its link id
    // before this is called.
    label.header.ownerKind = Kind::ContourLine;
    label.header.linkId = item->header.linkId;
    // Labels stay in place while hidden, so that showing them again needs no
    // new placement.
    if (doc->settings.showContourLabels == 0) label.props.flags |= ItemFlag::Hidden;
    // Layout comes last because it depends on the text, the style and the box set above.
    label.layout(false);
    return insertItem(Kind::Text, &label.header);
}

int placeContourLabels(ContourLine* item, double first, double labelInterval, int count,
                       const DBText* textTemplate) {
    if (!item || !currentDocument) return 0;
    const double minLength = widestLabelWidth(textTemplate);
    if (!item->smooth || !isIndexContour(item->level, first, labelInterval, count)) return 0;
    // Must precede the walk, because every label copies this id from the item.
    assignLinkId(item->header.linkId);
    const int placed = LabelRunWalk(item, minLength, textTemplate).run();
    if (placed > 0) breakContourAtLabels(item);
    return placed;
}
