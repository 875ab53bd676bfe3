#pragma once
// Segmented arrays whose elements are addressed by raw pointers or by index
// for the whole life of a terrain model: every segment stays locked ("pinned")
// from the set-up until the array is cleared, and growth adds whole segments
// that are locked too, so elements never move. The lock counts are use counts
// that forbid reallocation, not thread locks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/containers.h"
#include "platform/fresh_pages.h"

template <typename T>
class PinnedSegArray : public DSegDynArray<T> {
public:
    using Base = DSegDynArray<T>;
    using Base::_count;
    using Base::_data;
    using Base::_limit;
    using Base::_offsetMask;
    using Base::_segmShift;
    using Base::_segmSize;

    PinnedSegArray() = default;
    ~PinnedSegArray() override { dropSpans(); }

    // As DSegDynArray::setLimit, but a refusal while the table or a segment
    // is locked leaves the count too, so the pinned elements stay in use.
    // Segments cut out of a span are freed with it first: the storage is
    // then made anew.
    bool setLimit(int32_t limit, int32_t step = -1, int32_t segmentSize = -1) override {
        if (this->anyLocked(0)) return false;
        if (!spans_.empty()) release();
        return Base::setLimit(limit, step, segmentSize);
    }

    // Frees every segment (those of spans with their span) and the table.
    void release() {
        dropSpans();
        Base::release();
    }

    // Storage present, table lock not negative, limit and segment size above 0.
    bool isValid() const { return _data.data && _data.lockCount >= 0 && _limit > 0 && _segmSize > 0; }

    // Pins (unpins) every segment: its own lock and the table's lock count
    // one per segment.
    void lockSegments() {
        const int32_t n = this->segmentCount();
        for (int32_t k = 0; k < n; ++k) {
            ++this->segments()[k].lockCount;
            ++_data.lockCount;
        }
    }
    void unlockSegments() {
        const int32_t n = this->segmentCount();
        for (int32_t k = 0; k < n; ++k) {
            --this->segments()[k].lockCount;
            --_data.lockCount;
        }
    }

    // The set-up sequence: unpin when set up, size to limit / step / segment
    // size with a count of 0, pin. A failure leaves the array empty.
    bool setUpPinned(int32_t limit, int32_t step, int32_t segmentSize) {
        if (isValid()) unlockSegments();
        if (!this->setLimit(limit, step, segmentSize)) {
            this->release();
            _count = 0;
            return false;
        }
        lockSegments();
        return true;
    }

    // setUpPinned that keeps the storage of an array already pinned at that
    // limit and segment size, with no lock but the pins: every element is
    // made again as a new segment makes it (zero-filled, then constructed)
    // and the count becomes 0, so the array is as a new set-up leaves it
    // without freeing and allocating its segments again. Any other array is
    // cleared and set up anew.
    bool renewPinned(int32_t limit, int32_t step, int32_t segmentSize) {
        if (onlyPinned() && limit == _limit && limit > 0 && segmentSize > 0 && segmentSize <= kMaxSegmentSize &&
            Base::roundUpToPowerOfTwo(segmentSize) == _segmSize && step >= 0) {
            this->forEachSegment(remakeElements);
            _count = 0;
            this->setDelta(step);
            return true;
        }
        clearPinned();
        return setUpPinned(limit, step, segmentSize);
    }

    // Unpins, destroys every element and frees the storage; counts and the
    // growth step become 0.
    void clearPinned() {
        if (isValid()) unlockSegments();
        this->release();
        _count = 0;
        this->_delta = 0;
        _segmSize = _segmShift = _offsetMask = 0;
    }

    // Makes room for n elements (growth keeps the pins); false when the array
    // cannot grow that far (10,000,000 elements at most, or no memory).
    bool reserveFor(int32_t n) {
        if (n <= _limit) return true;
        if (n > kMaxSegArrayElements) return false;
        return this->resize(n) && _limit >= n;
    }

    // reserveFor for a large growth of a pinned array whose last segment is
    // full: the whole segments added are cut out of one block of their own
    // (see mapLargeBlock), pinned as growth pins them. Filling tens of
    // megabytes of them then faults in 2 MB pages, which segments allocated
    // one by one, each smaller than a huge page, never get, and the walks
    // over them miss the TLB less. A growth under kLargeBlockMinBytes, or
    // of another array, is left to reserveFor (true, nothing done); false
    // when the array cannot grow that far. The segments of a span stay
    // pinned until the array is cleared or set up again.
    bool growInOneSpan(int32_t n) {
        if (n <= _limit) return true;
        if (n > kMaxSegArrayElements) return false;
        const int32_t oldSegs = this->segmentCount();
        if (!onlyPinned() || _limit != oldSegs * _segmSize) return true;
        const int32_t newSegs = static_cast<int32_t>((static_cast<int64_t>(n) + _segmSize - 1) / _segmSize);
        const std::size_t stride = spanStride();
        const std::size_t bytes = stride * static_cast<std::size_t>(newSegs - oldSegs);
        if (bytes < kLargeBlockMinBytes) return true;
        auto* block = static_cast<unsigned char*>(tryMapLargeBlock(bytes));
        if (!block) return false;
        const int32_t savedLock = _data.lockCount;
        _data.lockCount = 0;
        const bool tableGrown = _data.resize(static_cast<int64_t>(newSegs) *
                                             static_cast<int64_t>(sizeof(DMemBlock)));
        _data.lockCount = savedLock;
        if (!tableGrown) {
            unmapLargeBlock(block, bytes);
            return false;
        }
        spans_.push_back(Span{block, bytes, oldSegs, newSegs - oldSegs});
        for (int32_t k = oldSegs; k < newSegs; ++k) {
            const int32_t elements = std::min(_segmSize, kMaxSegArrayElements - _limit);
            DMemBlock& b = this->segments()[k];
            // The data of every segment starts on a cache line, its size
            // in front of it.
            placeBlock(b,
                       block + static_cast<std::size_t>(k - oldSegs) * stride + kSpanDataOffset -
                           kPlacedBlockPrefix,
                       static_cast<int64_t>(elements) * static_cast<int64_t>(sizeof(T)));
            // A fresh mapping is zero-filled already.
            container_detail::constructRange(static_cast<T*>(b.data), 0, elements);
            b.lockCount = 1;
            ++_data.lockCount;
            _limit += elements;
        }
        return true;
    }

    // Elements from..to-1 (within the limit) are about to be written: their
    // segments' pages are mapped in one call each rather than faulted in one
    // by one (see fresh_pages.h). Contents are unchanged.
    void prepareForWriting(int32_t from, int32_t to) {
        if (from < 0) from = 0;
        if (to > _limit) to = _limit;
        while (from < to) {
            const int32_t end = std::min(to, ((from >> _segmShift) + 1) << _segmShift);
            ::prepareForWriting(&at(from), static_cast<std::size_t>(end - from) * sizeof(T));
            from = end;
        }
    }

    // Makes the n elements at p again as a new segment has them. Elements
    // that are plain bytes are made once and copied over the rest in
    // doubling blocks: a few block copies rather than one construction per
    // element.
    static void remakeElements(T* p, int32_t n) {
        container_detail::destroyElements(p, 0, n);
        if constexpr (!container_detail::zeroFill<T>()) {
            container_detail::constructRange(p, 0, n);
        } else if constexpr (std::is_trivially_copyable_v<T>) {
            if (n <= 0) return;
            std::memset(static_cast<void*>(p), 0, sizeof(T));
            container_detail::constructRange(p, 0, 1);
            auto* bytes = reinterpret_cast<unsigned char*>(p);
            const std::size_t total = static_cast<std::size_t>(n) * sizeof(T);
            for (std::size_t done = sizeof(T); done < total;) {
                const std::size_t block = std::min(done, total - done);
                std::memcpy(bytes + done, bytes, block);
                done += block;
            }
        } else {
            std::memset(static_cast<void*>(p), 0, static_cast<std::size_t>(n) * sizeof(T));
            container_detail::constructRange(p, 0, n);
        }
    }

    // Set up, with every segment locked once by its pin and nothing else.
    bool onlyPinned() const {
        if (!isValid()) return false;
        const int32_t n = this->segmentCount();
        if (_data.lockCount != n) return false;
        for (int32_t k = 0; k < n; ++k)
            if (this->segments()[k].lockCount != 1 || !this->segments()[k].data) return false;
        return true;
    }

    // Makes the array a pinned copy of the source: the same limit, growth
    // step and segment size, and the source's elements in use copied, a
    // segment at a time. A source without storage leaves the array cleared.
    // False (and the array cleared) when memory is lacking.
    bool copyPinned(const PinnedSegArray& source) {
        clearPinned();
        if (!source.isValid()) return true;
        if (!setUpPinned(source._limit, source._delta, source._segmSize) || _limit != source._limit ||
            _segmSize != source._segmSize) {
            clearPinned();
            return false;
        }
        const int32_t n = std::clamp(source._count, 0, source._limit);
        for (int32_t first = 0; first < n; first += _segmSize) {
            const int32_t k = first >> _segmShift;
            std::copy_n(static_cast<const T*>(source.segments()[k].data), std::min(_segmSize, n - first),
                        static_cast<T*>(this->segments()[k].data));
        }
        _count = source._count;
        return true;
    }

    // Exchanges the storage, geometry, count and step of the two arrays.
    void swapStorage(PinnedSegArray& other) {
        std::swap(_data, other._data);
        std::swap(_limit, other._limit);
        std::swap(_count, other._count);
        std::swap(this->_delta, other._delta);
        std::swap(_segmSize, other._segmSize);
        std::swap(_segmShift, other._segmShift);
        std::swap(_offsetMask, other._offsetMask);
        spans_.swap(other.spans_);
    }

    // Element i, 0 <= i < limit, of an array whose segments hold 2^Shift
    // elements: with the geometry a constant, stores into the elements never
    // make the compiler read it again.
    template <int Shift>
    T& atFixed(int32_t i) {
        return static_cast<T*>(this->segments()[i >> Shift].data)[i & ((1 << Shift) - 1)];
    }
    template <int Shift>
    const T& atFixed(int32_t i) const {
        return static_cast<const T*>(this->segments()[i >> Shift].data)[i & ((1 << Shift) - 1)];
    }

    // Element i, 0 <= i < limit, without checks: a shift, a mask and two loads.
    T& at(int32_t i) { return static_cast<T*>(this->segments()[i >> _segmShift].data)[i & _offsetMask]; }
    const T& at(int32_t i) const {
        return static_cast<const T*>(this->segments()[i >> _segmShift].data)[i & _offsetMask];
    }

private:
    // A block holding the segments first..first+count-1 (growInOneSpan).
    struct Span {
        void* block;
        std::size_t bytes;
        int32_t first;
        int32_t count;
    };
    std::vector<Span> spans_;

    static constexpr std::size_t kSpanDataOffset = 64;
    static_assert(kPlacedBlockPrefix <= kSpanDataOffset);
    // Bytes between the starts of two segments of a span.
    std::size_t spanStride() const {
        const std::size_t bytes = static_cast<std::size_t>(_segmSize) * sizeof(T) + kSpanDataOffset;
        return (bytes + kSpanDataOffset - 1) & ~(kSpanDataOffset - 1);
    }

    // Ends the segments of the spans (their elements destroyed) and frees
    // the spans; the table keeps them as empty slots.
    void dropSpans() {
        for (const Span& s : spans_) {
            for (int32_t k = s.first; k < s.first + s.count; ++k) {
                DMemBlock& b = this->segments()[k];
                container_detail::destroyElements(static_cast<T*>(b.data), 0, this->elementsIn(k));
                unplaceBlock(b);
            }
            unmapLargeBlock(s.block, s.bytes);
        }
        spans_.clear();
    }
};

// segmentCount / lastSegmentSize of a limit in segments of a size: 0 when
// either is 0.
int32_t segmentCount(int32_t limit, int32_t segmentSize);
int32_t lastSegmentSize(int32_t limit, int32_t segmentSize);
