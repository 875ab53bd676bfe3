#pragma once
// The live handles of one kind, so that every call can check the handle it is
// given. Code calls many functions in a row on one or two handles (a pass
// selects its pen and the original pen into one device context for item
// after item): the two handles last found are remembered, and forgotten the
// moment they are removed.
#include <cstddef>
#include <unordered_set>

namespace desktop {

template <class T>
class LiveSet {
public:
    void insert(const T* p) { set_.insert(p); }
    void erase(const T* p) {
        set_.erase(p);
        for (const T*& r : recent_)
            if (r == p) r = nullptr;
    }
    bool contains(const T* p) const {
        if (!p) return false;
        if (p == recent_[0] || p == recent_[1]) return true;
        if (set_.count(p) == 0) return false;
        recent_[1] = recent_[0];
        recent_[0] = p;
        return true;
    }

private:
    std::unordered_set<const T*> set_;
    mutable const T* recent_[2] = {nullptr, nullptr};
};

}  // namespace desktop
