// Buckets of equal spans over a range of values, for sorting and queueing
// by a double without comparing every pair.  The bucket of a value never
// decreases as the value grows, so whatever lies in a lower bucket is below
// everything in a higher one; values outside the range land in the first or
// the last bucket.  A range that is empty, not finite or too narrow to
// divide has one bucket for everything.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

class ValueBuckets {
public:
    ValueBuckets() = default;
    ValueBuckets(double low, double high, std::size_t count) : low_(low) {
        count_ = std::max<std::size_t>(1, count);
        const double range = high - low;
        scale_ = range > 0.0 && std::isfinite(range) ? static_cast<double>(count_) / range : 0.0;
        if (!std::isfinite(scale_)) scale_ = 0.0;
        last_ = static_cast<double>(count_ - 1);
    }

    std::size_t count() const { return count_; }
    std::size_t of(double v) const {
        // Not a number only where an infinite difference meets a zero scale.
        const double b = (v - low_) * scale_;
        return b > 0.0 ? static_cast<std::size_t>(std::min(b, last_)) : 0;
    }

private:
    double low_ = 0.0, scale_ = 0.0, last_ = 0.0;
    std::size_t count_ = 1;
};
