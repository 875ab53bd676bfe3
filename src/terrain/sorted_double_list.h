#pragma once
// The ascending list of distinct and repeated heights the surface build
// collects (the levels of contour chains).

#include <cstdint>

#include "platform/containers.h"

class SortedDoubleList : public DDynArray<double> {
public:
    // Inserts the value after every element not greater than it, growing by
    // the growth step when full; false when the list cannot grow.
    bool insert(double value);
    // Index of an element equal to the value (bisection), or -1.
    int32_t find(const double& value) const override;
    double at(int32_t i) const { return elements()[i]; }
};
