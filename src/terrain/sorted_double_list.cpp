/*
 * Keeps doubles in ascending order by shifting larger ones up on insert, which is what lets find
 * bisect.
 */
#include "terrain/sorted_double_list.h"

bool SortedDoubleList::insert(double value) {
    if (_count < 0) return false;
    if (_count >= _limit || !_data.data) {
        if (_count >= kMaxArrayElements || !resize(_count + 1) || _count >= _limit) return false;
    }
    double* e = elements();
    int32_t i = _count;
    while (i > 0 && e[i - 1] > value) {
        e[i] = e[i - 1];
        --i;
    }
    e[i] = value;
    ++_count;
    return true;
}

int32_t SortedDoubleList::find(const double& value) const {
    if (!_data.data || _data.lockCount < 0 || _limit <= 0 || _count <= 0) return -1;
    const double* e = elements();
    int32_t lo = 0, hi = _count - 1;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (e[mid] < value)
            lo = mid + 1;
        else if (e[mid] > value)
            hi = mid - 1;
        else
            return mid;
    }
    // The loop can stop on an element it never compared: looking for 3 in 1, 3 it leaves with lo =
    // 1, and this test finds the match.
    return (lo >= 0 && lo < _count && e[lo] == value) ? lo : -1;
}
