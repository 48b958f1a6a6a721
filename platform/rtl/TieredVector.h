// A sequence with constant-time access by index whose insert and erase at
// any index cost O(sqrt(n)), and O(1) at either end, for the string list:
// a sorted list filled one Add at a time inserts each item where it sorts,
// so a vector (which moves a part of the items each time) makes that fill
// quadratic, and a list used as a queue or a stack stays cheap.
//
// The elements lie in blocks of B slots, B a power of two near sqrt(n),
// each block a ring with its own first slot.  Every block but the first
// and the last is full; the first one leaves FFront slots unused before
// the first element.  An insert or erase moves the elements on the shorter
// side of it: those in its own block and in the end block one by one, and
// each full block between by turning its ring one slot (B + n/B moves).  B
// doubles or halves (a pass over the elements) as n grows or shrinks
// four-fold.  An empty sequence allocates nothing.
//
//   TTieredVector<std::unique_ptr<Item>> v;
//   v.push_back(std::make_unique<Item>("b"));
//   v.insert(0, std::make_unique<Item>("a"));   // moves no element
//   v.erase(1);
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace rtl {

template <class T>
class TTieredVector {
    template <bool Const>
    class Iter;

public:
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    TTieredVector() = default;
    TTieredVector(TTieredVector&&) noexcept = default;
    TTieredVector& operator=(TTieredVector&&) noexcept = default;
    TTieredVector(const TTieredVector& other)
    {
        for (const T& x : other) push_back(x);
    }
    TTieredVector& operator=(const TTieredVector& other)
    {
        if (this != &other) *this = TTieredVector(other);
        return *this;
    }

    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }

    T& operator[](std::size_t i) { return At(FFront + i); }
    const T& operator[](std::size_t i) const { return const_cast<TTieredVector*>(this)->At(FFront + i); }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, FSize); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, FSize); }

    void push_back(T value) { insert(FSize, std::move(value)); }

    void clear()
    {
        FBlocks.clear();
        FSize = 0;
        FFront = 0;
        FBits = kMinBits;
    }

    // Puts value before the element at index at (0..size()).
    void insert(std::size_t at, T value)
    {
        if (at < FSize - at) {
            RoomAtFront();
            --FFront;
            ++FSize;
            ShiftLeft(FFront, FFront + at);
        } else {
            RoomAtBack();
            ++FSize;
            ShiftRight(FFront + at, FFront + FSize - 1);
        }
        At(FFront + at) = std::move(value);
    }

    // Takes out the element at index at (0..size()-1).
    void erase(std::size_t at)
    {
        if (at < FSize - 1 - at) {
            ShiftRight(FFront, FFront + at);
            At(FFront) = T{};
            ++FFront;
        } else {
            ShiftLeft(FFront + at, FFront + FSize - 1);
            At(FFront + FSize - 1) = T{};
        }
        --FSize;
        Shrunk();
    }

private:
    static constexpr unsigned kMinBits = 6;

    struct Block {
        std::unique_ptr<T[]> Slots;
        std::size_t First = 0;
    };

    std::size_t Width() const { return std::size_t{1} << FBits; }
    std::size_t Mask() const { return Width() - 1; }
    Block NewBlock() const { return Block{std::make_unique<T[]>(Width()), 0}; }

    // The slot at position v of the blocks laid end to end.
    T& At(std::size_t v)
    {
        Block& block = FBlocks[v >> FBits];
        return block.Slots[(block.First + v) & Mask()];
    }

    // Moves the elements at [a + 1, b] to [a, b - 1].
    void ShiftLeft(std::size_t a, std::size_t b)
    {
        const std::size_t ba = a >> FBits, bb = b >> FBits;
        if (ba == bb) {
            for (std::size_t v = a; v < b; ++v) At(v) = std::move(At(v + 1));
            return;
        }
        for (std::size_t v = a; v + 1 < (ba + 1) << FBits; ++v) At(v) = std::move(At(v + 1));
        for (std::size_t c = ba + 1; c < bb; ++c) {
            // The block's first element ends the block before; its ring
            // turns, its last slot now the one that element left.
            At((c << FBits) - 1) = std::move(At(c << FBits));
            FBlocks[c].First = (FBlocks[c].First + 1) & Mask();
        }
        At((bb << FBits) - 1) = std::move(At(bb << FBits));
        for (std::size_t v = bb << FBits; v < b; ++v) At(v) = std::move(At(v + 1));
    }

    // Moves the elements at [a, b - 1] to [a + 1, b].
    void ShiftRight(std::size_t a, std::size_t b)
    {
        const std::size_t ba = a >> FBits, bb = b >> FBits;
        if (ba == bb) {
            for (std::size_t v = b; v > a; --v) At(v) = std::move(At(v - 1));
            return;
        }
        for (std::size_t v = b; v > bb << FBits; --v) At(v) = std::move(At(v - 1));
        At(bb << FBits) = std::move(At((bb << FBits) - 1));
        for (std::size_t c = bb - 1; c > ba; --c) {
            // The block's last element has gone on to the next block; its
            // ring turns back, and the block before gives its last element.
            FBlocks[c].First = (FBlocks[c].First - 1) & Mask();
            At(c << FBits) = std::move(At((c << FBits) - 1));
        }
        for (std::size_t v = ((ba + 1) << FBits) - 1; v > a; --v) At(v) = std::move(At(v - 1));
    }

    // A free slot after the last element: a block added when the last is
    // full, the blocks widened first when they are more than twice as
    // many as a block holds.
    void RoomAtBack()
    {
        if (FFront + FSize < FBlocks.size() << FBits) return;
        if (FBlocks.size() >= 2 * Width()) Rebuild(FBits + 1);
        if (FFront + FSize == FBlocks.size() << FBits) FBlocks.push_back(NewBlock());
    }

    // A free slot before the first element, as RoomAtBack.
    void RoomAtFront()
    {
        if (FFront > 0) return;
        if (FBlocks.size() >= 2 * Width()) Rebuild(FBits + 1);
        FBlocks.insert(FBlocks.begin(), NewBlock());
        FFront = Width();
    }

    // Emptied end blocks freed, and the blocks narrowed when they are
    // fewer than an eighth of what one holds.
    void Shrunk()
    {
        if (FSize == 0) return clear();
        if (FFront == Width()) {
            FBlocks.erase(FBlocks.begin());
            FFront = 0;
        }
        if (FFront + FSize <= (FBlocks.size() - 1) << FBits) FBlocks.pop_back();
        if (FBits > kMinBits && FBlocks.size() < Width() / 8) Rebuild(FBits - 1);
    }

    // Lays the elements out again from the first slot, in blocks of
    // 2^bits slots.
    void Rebuild(unsigned bits)
    {
        std::vector<T> all;
        all.reserve(FSize);
        for (std::size_t i = 0; i < FSize; ++i) all.push_back(std::move((*this)[i]));
        FBlocks.clear();
        FFront = 0;
        FBits = bits;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if ((i & Mask()) == 0) FBlocks.push_back(NewBlock());
            FBlocks.back().Slots[i & Mask()] = std::move(all[i]);
        }
    }

    template <bool Const>
    class Iter {
        using Owner = std::conditional_t<Const, const TTieredVector, TTieredVector>;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const T&, T&>;
        using pointer = std::conditional_t<Const, const T*, T*>;

        Iter() = default;
        Iter(Owner* owner, std::size_t at) : FOwner(owner), FAt(static_cast<difference_type>(at)) {}
        template <bool C, std::enable_if_t<Const && !C, int> = 0>
        Iter(const Iter<C>& other) : FOwner(other.Container()), FAt(other.Index())
        {
        }
        Owner* Container() const { return FOwner; }
        difference_type Index() const { return FAt; }

        reference operator*() const { return (*FOwner)[static_cast<std::size_t>(FAt)]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        Iter& operator++() { return ++FAt, *this; }
        Iter& operator--() { return --FAt, *this; }
        Iter operator++(int) { return Iter(FOwner, static_cast<std::size_t>(FAt++)); }
        Iter operator--(int) { return Iter(FOwner, static_cast<std::size_t>(FAt--)); }
        Iter& operator+=(difference_type n) { return FAt += n, *this; }
        Iter& operator-=(difference_type n) { return FAt -= n, *this; }
        friend Iter operator+(Iter it, difference_type n) { return it += n; }
        friend Iter operator+(difference_type n, Iter it) { return it += n; }
        friend Iter operator-(Iter it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b) { return a.FAt - b.FAt; }
        friend bool operator==(const Iter& a, const Iter& b) { return a.FAt == b.FAt; }
        friend bool operator!=(const Iter& a, const Iter& b) { return a.FAt != b.FAt; }
        friend bool operator<(const Iter& a, const Iter& b) { return a.FAt < b.FAt; }
        friend bool operator>(const Iter& a, const Iter& b) { return a.FAt > b.FAt; }
        friend bool operator<=(const Iter& a, const Iter& b) { return a.FAt <= b.FAt; }
        friend bool operator>=(const Iter& a, const Iter& b) { return a.FAt >= b.FAt; }

    private:
        Owner* FOwner = nullptr;
        difference_type FAt = 0;
    };

    std::vector<Block> FBlocks;
    std::size_t FSize = 0;
    std::size_t FFront = 0;   // unused slots before the first element
    unsigned FBits = kMinBits;
};

} // namespace rtl
