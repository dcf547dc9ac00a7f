#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace cpushow {

// A first-in, first-out queue of at most Capacity items in fixed storage:
// what arrives while it is full is refused, never grown into.
template <typename T, std::size_t Capacity>
class BoundedQueue {
public:
    static constexpr std::size_t capacity = Capacity;

    // False, and the item is not kept, when the queue is full.
    bool push(const T& item) {
        if (size_ == Capacity) {
            return false;
        }
        items_[(head_ + size_) % Capacity] = item;
        ++size_;
        return true;
    }

    std::optional<T> pop() {
        if (size_ == 0) {
            return std::nullopt;
        }
        const T item = items_[head_];
        head_ = (head_ + 1) % Capacity;
        --size_;
        return item;
    }

    std::size_t size() const { return size_; }

private:
    std::array<T, Capacity> items_{};
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace cpushow
