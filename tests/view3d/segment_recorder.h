// Records the device segments that the hidden-line drawing hands to the
// drawing target, for the tests of the horizon and of the preview.
#pragma once

#include <algorithm>
#include <ostream>
#include <vector>

#include "desktop/types.h"
#include "view3d/horizon.h"

struct RecordedSegment {
    desktop::Point from, to;
    friend bool operator==(const RecordedSegment&, const RecordedSegment&) = default;
    friend std::ostream& operator<<(std::ostream& os, const RecordedSegment& s) {
        return os << "(" << s.from.x << "," << s.from.y << ")-(" << s.to.x << "," << s.to.y << ")";
    }
};

// While alive, every segment drawn through drawDeviceSegment lands in
// `segments` instead of on a device.
class SegmentRecorder {
public:
    SegmentRecorder() {
        active() = this;
        deviceSegmentSink = [](desktop::Point from, desktop::Point to) {
            active()->segments.push_back({from, to});
        };
    }
    ~SegmentRecorder() {
        deviceSegmentSink = nullptr;
        active() = nullptr;
    }
    SegmentRecorder(const SegmentRecorder&) = delete;
    SegmentRecorder& operator=(const SegmentRecorder&) = delete;

    // Whether a segment between the two points was drawn, in either direction.
    bool drew(desktop::Point a, desktop::Point b) const {
        return std::any_of(segments.begin(), segments.end(), [&](const RecordedSegment& s) {
            return (s.from == a && s.to == b) || (s.from == b && s.to == a);
        });
    }

    std::vector<RecordedSegment> segments;

private:
    static SegmentRecorder*& active() {
        static SegmentRecorder* recorder = nullptr;
        return recorder;
    }
};
