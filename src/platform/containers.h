#pragma once
// The container templates that hold the program's arrays of records.
//
//   DArray<T>        fixed capacity on a DMemBlock (at most 1,000,000 elements)
//   DDynArray<T>     DArray with a count and a growth step (0..100,000)
//   DSegArray<T>     storage in segments (a size of at most 100,000 rounded up
//                    to a power of two); elements of full segments never move;
//                    at most 10,000,000 elements
//   DSegDynArray<T>  DSegArray with a count and a growth step
//   BoundedList<T>   records in a Handle, at most 9999, growth step 0..256
//   BoundedDynList<T> the same with the dynamic behaviour of its operations
//   SteppedList<T>, PointList16, PointerList<R>: small Handle-backed buffers
//
// Elements are stored in raw blocks that may be moved by a reallocation, so an
// element type must be trivially relocatable (no pointers into itself); every
// type built on DMemBlock or Handle is. How an element is constructed,
// released and copied comes from ElementTraits<T>, which owners of element
// types that own storage may specialise.
//
// Raw pointers into an array are valid only while its block is locked; the
// capacity-changing operations refuse while a lock is held.

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/value_records.h"
#include "platform/log_stream.h"
#include "platform/memory.h"

// ---------------------------------------------------------------------------
// Limits.

inline constexpr int32_t kMaxArrayElements = 1000000;      // DArray, DDynArray
inline constexpr int32_t kMaxArrayDelta = 100000;          // growth step of the arrays
inline constexpr int32_t kMaxSegArrayElements = 10000000;  // DSegArray
inline constexpr int32_t kMaxSegmentSize = 100000;         // DSegArray segment size
inline constexpr int32_t kDefaultSegmentSize = 1000;       // DSegArray segment size unless set
inline constexpr int32_t kMaxListElements = 9999;          // BoundedList (not 10,000)
inline constexpr int32_t kMaxListDelta = 256;              // BoundedList growth step

// The element limit of the array templates (1,000,000).
int32_t maxArrayElements();

// Returns its argument.
inline void* identityPtr(void* p) { return p; }

// ---------------------------------------------------------------------------
// Element behaviour.

// The default behaviour: plain values are zero-filled and copied byte for
// byte; class types are constructed, copy-assigned and destroyed.
template <typename T>
struct DefaultElementTraits {
    // Makes a new element in zero-filled storage.
    static void construct(T* p) {
        if constexpr (!std::is_trivially_default_constructible_v<T>) new (p) T();
    }
    // Releases what the element owns; the element stays a usable, empty one.
    static void release(T* p) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            p->~T();
            new (p) T();
        }
    }
    // Ends the element's life before its storage is freed.
    static void destroy(T* p) {
        if constexpr (!std::is_trivially_destructible_v<T>) p->~T();
    }
    // Copies src into the constructed element dst (deep for owning types).
    static void copy(T* dst, const T& src) {
        if constexpr (std::is_trivially_copyable_v<T>)
            std::memcpy(static_cast<void*>(dst), static_cast<const void*>(&src), sizeof(T));
        else
            *dst = src;
    }
    // True when two elements share the key that find() looks for. Plain
    // values compare byte for byte.
    static bool sameKey(const T& a, const T& b) {
        return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(T)) == 0;
    }
};

// How the containers treat an element type. Owners of element types that own
// storage or compare by a key (item records compare their item ids)
// specialise it, usually deriving from DefaultElementTraits<T> and replacing
// what differs. A specialisation must be visible wherever the container of
// that type is used, so it belongs in the header of the element type.
template <typename T>
struct ElementTraits : DefaultElementTraits<T> {};

namespace container_detail {
// Whether new segment storage is zero-filled before construct() runs: yes,
// unless the element's traits set kZeroFill false (element types whose slots
// are always written before they are read).
template <typename T>
constexpr bool zeroFill() {
    if constexpr (requires { ElementTraits<T>::kZeroFill; })
        return ElementTraits<T>::kZeroFill;
    else
        return true;
}
template <typename T>
void constructRange(T* p, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) ElementTraits<T>::construct(p + i);
}
template <typename T>
void releaseRange(T* p, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) ElementTraits<T>::release(p + i);
}
template <typename T>
void destroyElements(T* p, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) ElementTraits<T>::destroy(p + i);
}
inline int32_t clampDelta(int32_t n, int32_t maxDelta) {
    if (n < 1) return 0;
    return n >= maxDelta ? maxDelta : n;
}
}  // namespace container_detail

// ---------------------------------------------------------------------------
// DArray: a fixed-capacity array of _limit elements on a DMemBlock.

template <typename T>
class DArray {
public:
    DMemBlock _data;
    int32_t _limit = 0;

    DArray() = default;
    virtual ~DArray() { freeStorage(); }
    DArray(const DArray&) = delete;
    DArray& operator=(const DArray&) = delete;

    // Virtual operations, in slot order.
    virtual int32_t size() const { return _limit; }
    virtual int32_t delta() const { return 0; }
    virtual int32_t setDelta(int32_t) { return -1; }
    // Releases what elements from..to-1 own; their memory stays allocated.
    virtual void destroyRange(int32_t from, int32_t to) { releaseOwned(from, to); }
    // "_data:\n", the block's dump, "_limit: <n>\n"; null means the global log.
    virtual LogStream& dump(LogStream* stream) const {
        LogStream& s = logStreamOrGlobal(stream);
        s.putString("_data:\n");
        _data.dump(&s);
        s.putString("_limit: ").putLong(_limit).putChar('\n');
        return s;
    }
    virtual int32_t count() const { return 0; }
    virtual void setCount(int32_t) {}

    // Re-dimensions the array to n zero-filled, newly constructed elements.
    // Contents are kept only when n equals the current limit (elements still
    // release what they own). step -1 keeps the current growth step. False
    // for a negative n or step, while locked (nothing changes) and when
    // memory is lacking (the array is then empty). n is capped at 1,000,000
    // and the step at 100,000.
    bool setLimit(int32_t n, int32_t step = -1) {
        if (step == -1) {
            step = delta();
            if (step < 1) step = 0;
        }
        if (n < 0 || step < 0) return false;
        if (n > kMaxArrayElements) n = kMaxArrayElements;
        if (step > kMaxArrayDelta) step = kMaxArrayDelta;
        if (_data.lockCount != 0) return false;
        if (_data.data && n == _limit && n > 0) {
            container_detail::releaseRange(elements(), 0, _limit);
            setDelta(step);
            return true;
        }
        freeStorage();
        if (n == 0) return true;
        if (!_data.allocateOrResize(static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T)))) {
            _data.free();
            _limit = 0;
            return false;
        }
        _limit = n;
        container_detail::constructRange(elements(), 0, _limit);
        setDelta(step);
        return true;
    }

    // Frees the data after every element released what it owns; lock count
    // and limit 0.
    void release() { freeStorage(); }

    // Counts a lock and returns the elements.
    T* lock() { return static_cast<T*>(_data.lock()); }
    void unlock() { _data.unlock(); }

    // The element at index i of the allocated elements, or null outside
    // 0.._limit-1. The pointer is stale after any capacity change.
    T* elementAt(int32_t i) { return (i >= 0 && i < _limit && _data.data) ? elements() + i : nullptr; }
    const T* elementAt(int32_t i) const {
        return (i >= 0 && i < _limit && _data.data) ? elements() + i : nullptr;
    }

protected:
    T* elements() const { return static_cast<T*>(_data.data); }

    void releaseOwned(int32_t from, int32_t to) {
        if (!_data.data || _data.lockCount < 0 || _limit < 1) return;
        if (to > _limit) to = _limit;
        const int32_t n = size();
        if (from > n) from = n;
        if (from < 0) from = 0;
        ++_data.lockCount;
        if (from < to) container_detail::releaseRange(elements(), from, to);
        --_data.lockCount;
    }

    void freeStorage() {
        if (_data.data) container_detail::destroyElements(elements(), 0, _limit);
        _data.free();
        _limit = 0;
    }
};

// ---------------------------------------------------------------------------
// DDynArray: DArray with a count of elements in use and a growth step.

// The count of elements in use and the growth step that the dynamic arrays
// add to their fixed-capacity base (DArray or DSegArray).
template <typename Base>
class CountedArray : public Base {
public:
    using Base::_data;
    using Base::_limit;
    int32_t _count = 0;
    int32_t _delta = 0;

    int32_t size() const override { return _count; }
    int32_t delta() const override { return _delta; }
    // Below 1 gives 0, 100,000 or more gives 100,000; returns the stored step.
    int32_t setDelta(int32_t n) override {
        _delta = container_detail::clampDelta(n, kMaxArrayDelta);
        return _delta;
    }
    void destroyRange(int32_t from, int32_t to) override {
        this->releaseOwned(from, to);
        if (!_data.data || _data.lockCount < 0 || _limit < 1) return;
        if (from < 0) from = 0;
        if (from < _count) _count = from;
    }
    LogStream& dump(LogStream* stream) const override {
        LogStream& s = Base::dump(stream);
        s.putString("_count: ").putLong(_count).putChar('\n');
        s.putString("_delta: ").putLong(_delta).putChar('\n');
        return s;
    }
    int32_t count() const override { return _count; }
    void setCount(int32_t n) override { _count = n; }
};

template <typename T>
class DDynArray : public CountedArray<DArray<T>> {
public:
    using CountedArray<DArray<T>>::_data;
    using CountedArray<DArray<T>>::_limit;
    using CountedArray<DArray<T>>::_count;
    using CountedArray<DArray<T>>::_delta;
    using CountedArray<DArray<T>>::setDelta;
    using CountedArray<DArray<T>>::size;
    using CountedArray<DArray<T>>::count;
    using CountedArray<DArray<T>>::setCount;
    using CountedArray<DArray<T>>::delta;


    // Index of the first of the first _count elements with the same key as
    // the given one (the item id for item records); -1 when none, without
    // data, with a negative lock count, a limit of 0 or a count of 0.
    virtual int32_t find(const T& element) const {
        if (!_data.data || _data.lockCount < 0 || _limit <= 0 || _count == 0) return -1;
        const int32_t n = _count < _limit ? _count : _limit;
        for (int32_t i = 0; i < n; ++i)
            if (ElementTraits<T>::sameKey(this->elements()[i], element)) return i;
        return -1;
    }

    // Changes the capacity keeping the elements: newLimit outside
    // 0..1,000,000 gives false; it is rounded up to a multiple of the growth
    // step (unless it is 1,000,000), values above 999,999 becoming 1,000,000.
    // False while locked or when memory is lacking (contents unchanged).
    // Elements dropped by a shrink are destroyed, new ones constructed; the
    // count is lowered to the new limit.
    bool resize(int32_t newLimit) {
        if (newLimit < 0 || newLimit > kMaxArrayElements) return false;
        if (_delta > 0 && newLimit != kMaxArrayElements && newLimit % _delta != 0) {
            const int64_t rounded = (static_cast<int64_t>(newLimit) / _delta + 1) * _delta;
            newLimit = rounded > kMaxArrayElements - 1 ? kMaxArrayElements : static_cast<int32_t>(rounded);
        }
        if (_data.lockCount != 0) return false;
        if (newLimit == _limit && (_data.data || newLimit == 0)) return true;
        if (newLimit == 0) {
            this->freeStorage();
            _count = 0;
            return true;
        }
        const int32_t old = _data.data ? _limit : 0;
        const int64_t bytes = static_cast<int64_t>(newLimit) * static_cast<int64_t>(sizeof(T));
        if (newLimit < old) {
            // Nothing can fail after the elements are gone: a shrinking
            // reallocation that fails keeps the larger block.
            container_detail::destroyElements(this->elements(), newLimit, old);
            if (!_data.resize(bytes)) container_detail::constructRange(this->elements(), newLimit, old);
        } else {
            if (!_data.allocateOrResize(bytes)) return false;
            container_detail::constructRange(this->elements(), old, newLimit);
        }
        _limit = newLimit;
        if (_count > _limit) _count = _limit;
        return true;
    }

    // Copies the element into slot _count, growing first (by the growth
    // step, or by one with a step of 0) when the array is full; false when it
    // cannot grow.
    bool append(const T& element) {
        if (_count < 0) return false;
        if (_count >= _limit || !_data.data) {
            if (_count >= kMaxArrayElements || !resize(_count + 1)) return false;
        }
        ElementTraits<T>::copy(this->elements() + _count, element);
        ++_count;
        return true;
    }
};

// ---------------------------------------------------------------------------
// DSegArray: elements in segments of a power-of-two size, so that growth
// reallocates only the segment table (and a partly filled last segment,
// which must not be locked then): elements of full segments never move.
// Element i is in segment i >> _segmShift at slot i & _offsetMask.

template <typename T>
class DSegArray {
public:
    DMemBlock _data;  // the segment table: one DMemBlock per segment
    int32_t _limit = 0;
    int32_t _segmSize = 0;
    int32_t _segmShift = 0;
    int32_t _offsetMask = 0;

    DSegArray() = default;
    virtual ~DSegArray() { freeAll(); }
    DSegArray(const DSegArray&) = delete;
    DSegArray& operator=(const DSegArray&) = delete;

    // Virtual operations, in slot order.
    virtual int32_t size() const { return _limit; }
    virtual int32_t delta() const { return 0; }
    virtual int32_t setDelta(int32_t) { return -1; }
    // Releases what elements from..to-1 own; their memory stays allocated.
    virtual void destroyRange(int32_t from, int32_t to) { releaseOwned(from, to); }
    virtual LogStream& dump(LogStream* stream) const {
        LogStream& s = logStreamOrGlobal(stream);
        s.putString("_data:\n");
        _data.dump(&s);
        s.putString("_limit: ").putLong(_limit).putChar('\n');
        s.putString("_segmSize: ").putLong(_segmSize).putChar('\n');
        s.putString("_segmShift: ").putLong(_segmShift).putChar('\n');
        s.putString("_offsetMask: ").putLong(_offsetMask).putChar('\n');
        const int32_t n = segmentCount();
        if (n > 0) {
            s.putString("segments:\n");
            for (int32_t k = 0; k < n; ++k) {
                s.putChar('[').putLong(k).putString("]:\n");
                segments()[k].dump(&s);
            }
        }
        return s;
    }
    virtual int32_t count() const { return 0; }
    virtual void setCount(int32_t) {}

    // Empties and re-dimensions the array: limit elements in segments of
    // segmentSize (rounded up to a power of two). step -1 keeps the growth
    // step (0 when below 1); segmentSize -1 keeps the segment size (1000 when
    // none). The limit is capped at 10,000,000, step and segment size at
    // 100,000. False for negative values, while the table or any segment is
    // locked (nothing changes), and when memory is lacking (the array is then
    // empty). The same non-zero limit and segment size keep the storage and
    // reset every element in place.
    virtual bool setLimit(int32_t limit, int32_t step = -1, int32_t segmentSize = -1) {
        if (step == -1) {
            step = delta();
            if (step < 1) step = 0;
        }
        if (segmentSize == -1) {
            segmentSize = _segmSize;
            if (segmentSize < 1) segmentSize = kDefaultSegmentSize;
        }
        if (limit < 0 || step < 0) return false;
        if (segmentSize < 1 && (limit != 0 || segmentSize < 0)) return false;
        if (limit > kMaxSegArrayElements) limit = kMaxSegArrayElements;
        if (step > kMaxArrayDelta) step = kMaxArrayDelta;
        if (segmentSize > kMaxSegmentSize) segmentSize = kMaxSegmentSize;
        const int32_t rounded = roundUpToPowerOfTwo(segmentSize < 1 ? 1 : segmentSize);
        if (anyLocked(0)) return false;
        if (_data.data && limit == _limit && limit > 0 && rounded == _segmSize) {
            forEachSegment([](T* p, int32_t n) { container_detail::releaseRange(p, 0, n); });
            setDelta(step);
            return true;
        }
        freeAll();
        if (limit == 0) return true;
        const int32_t nseg = (limit + rounded - 1) / rounded;
        if (!_data.allocate(static_cast<int64_t>(nseg) * static_cast<int64_t>(sizeof(DMemBlock)))) {
            freeAll();
            return false;
        }
        setGeometry(rounded);
        for (int32_t k = 0; k < nseg; ++k) {
            const int32_t n = (k == nseg - 1) ? limit - k * rounded : rounded;
            if (!addSegment(k, n)) {
                freeAll();
                return false;
            }
        }
        setDelta(step);
        return true;
    }

    // Changes the limit keeping the elements. newLimit
    // outside 0..10,000,000 gives false; it is rounded up to a multiple of
    // the growth step (unless it is 10,000,000), values above 9,999,999
    // becoming 10,000,000. Growing extends a partly filled last segment
    // (refused while it is locked) and adds whole segments; shrinking is
    // refused while any affected segment is locked, destroys the dropped
    // elements and frees or trims the segments. Without storage, with a
    // negative table lock or for 0 it is setLimit.
    bool resize(int32_t newLimit) {
        if (newLimit < 0 || newLimit > kMaxSegArrayElements) return false;
        if (!_data.data || _data.lockCount < 0 || newLimit == 0 || _segmSize < 1)
            return setLimit(newLimit, -1, -1);
        const int32_t step = delta();
        if (step > 0 && newLimit != kMaxSegArrayElements && newLimit % step != 0) {
            const int64_t r = (static_cast<int64_t>(newLimit) / step + 1) * step;
            newLimit = r > kMaxSegArrayElements - 1 ? kMaxSegArrayElements : static_cast<int32_t>(r);
        }
        if (newLimit == _limit) return true;
        return newLimit > _limit ? grow(newLimit) : shrink(newLimit);
    }

    // Frees every segment and the table.
    void release() { freeAll(); }

    // The element at index i, or null outside 0.._limit-1. Elements of full
    // segments do not move while the array grows.
    T* elementAt(int32_t i) {
        if (i < 0 || i >= _limit || !_data.data) return nullptr;
        return static_cast<T*>(segments()[i >> _segmShift].data) + (i & _offsetMask);
    }
    const T* elementAt(int32_t i) const { return const_cast<DSegArray*>(this)->elementAt(i); }

    // Number of segments in the table.
    int32_t segmentCount() const {
        return (_data.data && _segmSize > 0) ? (_limit + _segmSize - 1) / _segmSize : 0;
    }
    // The segment block k, or null.
    DMemBlock* segment(int32_t k) { return (k >= 0 && k < segmentCount()) ? segments() + k : nullptr; }

protected:
    DMemBlock* segments() const { return static_cast<DMemBlock*>(_data.data); }

    static int32_t roundUpToPowerOfTwo(int32_t n) {
        int32_t p = 1;
        while (p < n) p <<= 1;
        return p;
    }

    void setGeometry(int32_t segSize) {
        _segmSize = segSize;
        _segmShift = 0;
        while ((1 << _segmShift) < segSize) ++_segmShift;
        _offsetMask = segSize - 1;
    }

    // Elements held by segment k of a table with the current limit.
    int32_t elementsIn(int32_t k) const {
        const int32_t rest = _limit - k * _segmSize;
        return rest < _segmSize ? rest : _segmSize;
    }

    template <typename F>
    void forEachSegment(F f) {
        const int32_t n = segmentCount();
        for (int32_t k = 0; k < n; ++k) f(static_cast<T*>(segments()[k].data), elementsIn(k));
    }

    bool anyLocked(int32_t fromSegment) const {
        if (_data.lockCount != 0) return true;
        const int32_t n = segmentCount();
        for (int32_t k = fromSegment; k < n; ++k)
            if (segments()[k].lockCount != 0) return true;
        return false;
    }

    // Allocates segment k with n constructed elements; _limit grows by n.
    bool addSegment(int32_t k, int32_t n) {
        DMemBlock& b = segments()[k];
        if (!b.allocate(static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T)),
                        container_detail::zeroFill<T>()))
            return false;
        container_detail::constructRange(static_cast<T*>(b.data), 0, n);
        _limit += n;
        return true;
    }

    void releaseOwned(int32_t from, int32_t to) {
        if (!_data.data || _data.lockCount < 0 || _limit < 1) return;
        if (to > _limit) to = _limit;
        const int32_t n = size();
        if (from > n) from = n;
        if (from < 0) from = 0;
        for (int32_t i = from; i < to; ++i) ElementTraits<T>::release(elementAt(i));
    }

    void freeAll() {
        if (_data.data) {
            const int32_t n = segmentCount();
            for (int32_t k = 0; k < n; ++k) {
                DMemBlock& b = segments()[k];
                if (b.data) container_detail::destroyElements(static_cast<T*>(b.data), 0, elementsIn(k));
                b.free();
            }
        }
        _data.free();
        _limit = 0;
    }

    bool grow(int32_t newLimit) {
        const int32_t oldSegs = segmentCount();
        const int32_t lastFill = _limit - (oldSegs - 1) * _segmSize;
        if (lastFill < _segmSize) {
            // Extend the partly filled last segment.
            DMemBlock& last = segments()[oldSegs - 1];
            if (last.lockCount != 0) return false;
            const int32_t target = (newLimit - (oldSegs - 1) * _segmSize) < _segmSize
                                       ? newLimit - (oldSegs - 1) * _segmSize
                                       : _segmSize;
            if (!last.resize(static_cast<int64_t>(target) * static_cast<int64_t>(sizeof(T)))) return false;
            container_detail::constructRange(static_cast<T*>(last.data), lastFill, target);
            _limit += target - lastFill;
        }
        if (newLimit == _limit) return true;
        const int32_t newSegs = (newLimit + _segmSize - 1) / _segmSize;
        const int32_t maxSegs = (kMaxSegArrayElements + _segmSize - 1) / _segmSize;
        if (newSegs - 1 >= maxSegs) return false;
        bool allLocked = oldSegs > 0;
        for (int32_t k = 0; k < oldSegs; ++k)
            if (segments()[k].lockCount <= 0) allLocked = false;
        const int32_t savedLock = _data.lockCount;
        _data.lockCount = 0;
        if (!_data.resize(static_cast<int64_t>(newSegs) * static_cast<int64_t>(sizeof(DMemBlock)))) {
            _data.lockCount = savedLock;
            return false;
        }
        _data.lockCount = savedLock;
        for (int32_t k = oldSegs; k < newSegs; ++k) {
            const int32_t n = (k == newSegs - 1) ? newLimit - k * _segmSize : _segmSize;
            if (!addSegment(k, n)) return false;
            if (allLocked) {
                segments()[k].lockCount = 1;
                ++_data.lockCount;
            }
        }
        return true;
    }

    bool shrink(int32_t newLimit) {
        const int32_t oldSegs = segmentCount();
        const int32_t newSegs = (newLimit + _segmSize - 1) / _segmSize;
        for (int32_t k = newSegs - 1; k < oldSegs; ++k)
            if (k >= 0 && segments()[k].lockCount != 0) return false;
        for (int32_t i = newLimit; i < _limit; ++i) ElementTraits<T>::destroy(elementAt(i));
        for (int32_t k = newSegs; k < oldSegs; ++k) segments()[k].free();
        const int32_t keep = newLimit - (newSegs - 1) * _segmSize;
        // A failed shrinking reallocation keeps the larger block, which still
        // holds the kept elements.
        segments()[newSegs - 1].resize(static_cast<int64_t>(keep) * static_cast<int64_t>(sizeof(T)));
        _data.resize(static_cast<int64_t>(newSegs) * static_cast<int64_t>(sizeof(DMemBlock)));
        _limit = newLimit;
        return true;
    }
};

// DSegArray with a count of elements in use and a growth step.
template <typename T>
class DSegDynArray : public CountedArray<DSegArray<T>> {
public:
    using CountedArray<DSegArray<T>>::_data;
    using CountedArray<DSegArray<T>>::_limit;
    using CountedArray<DSegArray<T>>::_count;
    using CountedArray<DSegArray<T>>::_delta;
    using CountedArray<DSegArray<T>>::setDelta;
    using CountedArray<DSegArray<T>>::size;
    using CountedArray<DSegArray<T>>::count;
    using CountedArray<DSegArray<T>>::setCount;
    using CountedArray<DSegArray<T>>::delta;


    // As DSegArray::setLimit; the count becomes 0.
    bool setLimit(int32_t limit, int32_t step = -1, int32_t segmentSize = -1) override {
        const bool ok = DSegArray<T>::setLimit(limit, step, segmentSize);
        _count = 0;
        if (ok && step != -1) setDelta(step);
        return ok;
    }

    // Index of the first of the first _count elements with the same key;
    // -1 when none or when the array is empty.
    virtual int32_t find(const T& element) const {
        if (!_data.data || _data.lockCount < 0 || _limit <= 0 || _count == 0) return -1;
        const int32_t n = _count < _limit ? _count : _limit;
        for (int32_t i = 0; i < n; ++i)
            if (ElementTraits<T>::sameKey(*this->elementAt(i), element)) return i;
        return -1;
    }

    // Copies the element into slot _count, growing first (to the next
    // multiple of the growth step) when the array is full.
    bool append(const T& element) {
        if (_count < 0) return false;
        if (_count >= _limit) {
            if (_count >= kMaxSegArrayElements || !this->resize(_count + 1)) return false;
            if (_count >= _limit) return false;
        }
        ElementTraits<T>::copy(this->elementAt(_count), element);
        ++_count;
        return true;
    }
};

// ---------------------------------------------------------------------------
// BoundedList: records in a Handle, at most 9999 of them, with a growth step
// of 0 to 256. This plain form answers its virtual operations as a fixed
// list; BoundedDynList gives them the dynamic behaviour.

template <typename T>
class BoundedList {
public:
    Handle _handle = nullptr;
    int32_t _limit = 0;
    int32_t _count = 0;
    int32_t _delta = 0;

    BoundedList() = default;
    virtual ~BoundedList() { release(); }
    BoundedList(const BoundedList&) = delete;
    // Copy of the other list's records (see assign).
    BoundedList& operator=(const BoundedList& other) { return assign(other); }

    // Virtual operations, in slot order.
    virtual int32_t size() const { return _limit; }
    virtual int32_t delta() const { return 0; }
    virtual int32_t setDelta(int32_t) { return -1; }
    virtual void destroyRange(int32_t /*from*/, int32_t /*to*/) {}
    virtual void setCount(int32_t) {}
    virtual int32_t find(const T&) const { return -1; }

    // Makes room for n records (capped at 9999). The same size keeps the
    // records (each releases what it owns) and the step; any other size
    // releases them, disposes the storage, gives a step other than -1 to
    // setDelta and, for n > 0, takes a new zero-filled Handle of n empty
    // records (the count then starts at 0). n = 0 gives true without
    // touching the step; a negative n leaves no storage and gives false.
    bool setSize(int32_t n, int32_t step = -1) {
        if (n > kMaxListElements) n = kMaxListElements;
        if (_handle && n == _limit) {
            container_detail::releaseRange(records(), 0, _limit);
            return true;
        }
        releaseStorage();
        if (n == 0) return true;
        if (step != -1) setDelta(step);
        if (n < 0) return false;
        _handle = newHandle(static_cast<int32_t>(static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T))));
        _limit = n;
        container_detail::constructRange(records(), 0, n);
        return true;
    }

    // Copy of another list's records: min(other's limit, 9999) of them; the
    // storage is kept when it has that size already. Nothing happens when
    // both lists share their storage.
    BoundedList& assign(const BoundedList& other) {
        if (this == &other) return *this;
        if (_handle && other._handle && (_handle == other._handle || _handle->data == other._handle->data))
            return *this;
        int32_t n = other._limit < kMaxListElements ? other._limit : kMaxListElements;
        if (!other._handle) n = 0;
        if (!(_handle && _limit == n)) {
            releaseStorage();
            if (n > 0) {
                _handle = newHandle(
                    static_cast<int32_t>(static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T))));
                _limit = n;
                container_detail::constructRange(records(), 0, n);
            }
        }
        for (int32_t i = 0; i < n; ++i) ElementTraits<T>::copy(records() + i, other.records()[i]);
        _count = other._count < n ? (other._count > 0 ? other._count : 0) : n;
        _delta = other._delta;
        return *this;
    }

    // Enlarges the storage to n records keeping them. False without storage,
    // with a limit of 0, for n below the limit or above 9999. Unless n is
    // 9999 or the step is 0, n is rounded up to a multiple of the step, then
    // capped at 9999.
    bool grow(int32_t n) {
        if (!_handle || _limit == 0 || n < _limit || n > kMaxListElements) return false;
        const int32_t step = delta();
        if (n != kMaxListElements && step > 0 && n % step != 0) n = (n / step + 1) * step;
        if (n > kMaxListElements) n = kMaxListElements;
        if (n == _limit) return true;
        Handle h = newHandle(static_cast<int32_t>(static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T))));
        std::memcpy(h->data, _handle->data, static_cast<std::size_t>(_limit) * sizeof(T));
        container_detail::constructRange(static_cast<T*>(h->data), _limit, n);
        disposeHandle(_handle);
        _handle = h;
        _limit = n;
        return true;
    }

    // Copies the record into slot _count. A full list grows to count + 1
    // rounded up to a multiple of the step; a list without storage, with a
    // step of 0 or at 9999 records refuses.
    bool append(const T& record) {
        if (!hasStorage() || _count < 0) return false;
        if (_count >= _limit) {
            if (isFull() || !grow(_count + 1)) return false;
        }
        ElementTraits<T>::copy(records() + _count, record);
        ++_count;
        return true;
    }

    // True when a Handle with data and a capacity exist.
    bool hasStorage() const { return _handle && _handle->data && _limit > 0; }
    // True when every record is in use and the list cannot grow (no step, or
    // 9999 records).
    bool isFull() const { return _count >= _limit && (delta() == 0 || _limit >= kMaxListElements); }

    // Releases the records and disposes the Handle; limit and count 0.
    void release() { releaseStorage(); }

    // The record at index i of the allocated records, or null.
    T* elementAt(int32_t i) { return (i >= 0 && i < _limit && _handle) ? records() + i : nullptr; }
    const T* elementAt(int32_t i) const { return (i >= 0 && i < _limit && _handle) ? records() + i : nullptr; }

protected:
    T* records() const { return _handle ? static_cast<T*>(_handle->data) : nullptr; }

    void releaseStorage() {
        if (_handle) container_detail::destroyElements(records(), 0, _limit);
        disposeHandle(_handle);
        _limit = 0;
        _count = 0;
    }
};

// BoundedList with the dynamic behaviour of the virtual operations.
template <typename T>
class BoundedDynList : public BoundedList<T> {
public:
    using BoundedList<T>::_limit;
    using BoundedList<T>::_count;
    using BoundedList<T>::_delta;

    BoundedDynList() = default;
    BoundedDynList& operator=(const BoundedDynList& other) {
        this->assign(other);
        return *this;
    }

    int32_t size() const override { return _count; }
    int32_t delta() const override { return _delta; }
    // Below 1 gives 0, above 255 gives 256.
    int32_t setDelta(int32_t n) override {
        _delta = n < 1 ? 0 : (n > kMaxListDelta - 1 ? kMaxListDelta : n);
        return _delta;
    }
    // Lowers the count to 'to' when that is smaller.
    void destroyRange(int32_t /*from*/, int32_t to) override {
        if (to < _count) _count = to < 0 ? 0 : to;
    }
    void setCount(int32_t n) override { _count = n; }
    // Index of the first record with the key, -1 when none or when empty.
    int32_t find(const T& key) const override {
        if (!this->hasStorage() || _count <= 0) return -1;
        const int32_t n = _count < _limit ? _count : _limit;
        for (int32_t i = 0; i < n; ++i)
            if (ElementTraits<T>::sameKey(this->records()[i], key)) return i;
        return -1;
    }
};

// ---------------------------------------------------------------------------
// Small Handle-backed buffers.

// A list whose capacity is never stored: it is always (count / step + 1) *
// step, so there is room for one more element before it must grow.
template <typename T>
struct SteppedList {
    int32_t count = 0;
    Handle handle = nullptr;
    int32_t step = 0;

    int32_t capacity() const { return step > 0 ? (count / step + 1) * step : 0; }
    T* elements() const { return handle ? static_cast<T*>(handle->data) : nullptr; }
    // Disposes the Handle.
    void release() {
        disposeHandle(handle);
        count = 0;
    }
};

// A stepped list of 2D points.
struct PointList16 : SteppedList<Point2D> {
    // Makes this list a copy of the source: step 16 and room for
    // (count / 16 + 1) * 16 points. Any previous storage is disposed.
    PointList16& copy(const PointList16& source);
};

// A stepped list of pointers to owned records created with new; clear()
// deletes them (a record's destructor releases what it owns).
template <typename Record>
struct PointerList : SteppedList<Record*> {
    // Deletes every record, shrinks the storage to one step when the count
    // was at least one step, count 0.
    void clear() {
        Record** p = this->elements();
        if (p) {
            for (int32_t i = 0; i < this->count; ++i) {
                delete p[i];
                p[i] = nullptr;
            }
            if (this->step > 0 && this->count >= this->step)
                setHandleSize(this->handle, static_cast<int32_t>(this->step * sizeof(Record*)));
        }
        this->count = 0;
    }
};

// A 32-byte point with a code, as the sample and intersection lists hold it.
struct CodedPoint3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int32_t code = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(CodedPoint3D) == 32);

// True when both lists have storage, the same count, and every pair of
// points agrees within 1e-8 in x, y and z and exactly in the code.
bool pointListsEqual(const BoundedList<CodedPoint3D>& a, const BoundedList<CodedPoint3D>& b);
