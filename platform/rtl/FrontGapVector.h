// A vector that may keep unused slots before its first element, for the
// lists (TList, TStringList): taking out or putting in an element moves
// the elements on the shorter side of it only, so a list used as a queue
// or a stack (Delete(0), Insert(0)) costs O(1) a call, amortised, where a
// plain vector moves every element after it.  Like a vector it allocates
// nothing while empty, and the elements stay in one block (random access,
// sorting in place).
//
//   TFrontGapVector<int> v;
//   v.push_back(1);
//   v.insert(0, 0);   // opens a gap at the front once, then fills it
//   v.erase(0);       // leaves the slot as part of the gap
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace rtl {

template <class T>
class TFrontGapVector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    std::size_t size() const { return FSlots.size() - FFront; }
    bool empty() const { return size() == 0; }
    // The elements it holds without allocating again: those after the gap.
    std::size_t capacity() const { return FSlots.capacity() - FFront; }
    void reserve(std::size_t n) { FSlots.reserve(FFront + n); }

    T& operator[](std::size_t i) { return FSlots[FFront + i]; }
    const T& operator[](std::size_t i) const { return FSlots[FFront + i]; }
    iterator begin() { return FSlots.begin() + static_cast<std::ptrdiff_t>(FFront); }
    iterator end() { return FSlots.end(); }
    const_iterator begin() const { return FSlots.begin() + static_cast<std::ptrdiff_t>(FFront); }
    const_iterator end() const { return FSlots.end(); }

    void push_back(T value) { FSlots.push_back(std::move(value)); }
    void resize(std::size_t n) { FSlots.resize(FFront + n); }
    void clear()
    {
        FSlots.clear();
        FFront = 0;
    }

    // Puts value before the element at index at (0..size()).
    void insert(std::size_t at, T value)
    {
        if (at >= size() - at) {
            FSlots.insert(end() - static_cast<std::ptrdiff_t>(size() - at), std::move(value));
            return;
        }
        if (FFront == 0) OpenGap();
        --FFront;
        std::move(begin() + 1, begin() + 1 + static_cast<std::ptrdiff_t>(at), begin());
        (*this)[at] = std::move(value);
    }

    // Takes out the element at index at (0..size()-1).
    void erase(std::size_t at)
    {
        if (at >= size() - at - 1) {
            FSlots.erase(begin() + static_cast<std::ptrdiff_t>(at));
            return;
        }
        std::move_backward(begin(), begin() + static_cast<std::ptrdiff_t>(at), begin() + static_cast<std::ptrdiff_t>(at + 1));
        FSlots[FFront] = T{};
        ++FFront;
        // A gap over twice the elements is given back: each element moves
        // once for at least a third as many front removals, and a gap just
        // opened is never closed by the next removal.
        if (FFront > 2 * size() + 16) CloseGap();
    }

private:
    // A gap as large as the elements (at least a few): the next
    // that many inserts near the front move no element after them.
    void OpenGap()
    {
        const std::size_t gap = std::max<std::size_t>(size(), 4);
        std::vector<T> moved;
        moved.reserve(gap + size() * 2);
        moved.resize(gap);
        for (T& x : FSlots) moved.push_back(std::move(x));
        FSlots = std::move(moved);
        FFront = gap;
    }

    void CloseGap()
    {
        FSlots.erase(FSlots.begin(), begin());
        FFront = 0;
    }

    std::vector<T> FSlots;
    std::size_t FFront = 0;   // the unused slots before the first element
};

} // namespace rtl
