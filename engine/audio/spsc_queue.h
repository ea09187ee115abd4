#pragma once
// A bounded lock-free queue for exactly one producer thread and one consumer thread. The main
// thread sends mixer commands through one and receives mixer events through another; neither
// side ever blocks or allocates. T must be trivially copyable.
#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace engine {

template <typename T, size_t CAPACITY>
class SpscQueue {
    static_assert(std::is_trivially_copyable_v<T>, "queue items are copied bytewise between threads");
    static_assert(CAPACITY >= 2 && (CAPACITY & (CAPACITY - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side. Returns false (and drops nothing) when the queue is full.
    bool push(const T& item) {
        const size_t head = _head.load(std::memory_order_relaxed);
        const size_t tail = _tail.load(std::memory_order_acquire);
        if (head - tail >= CAPACITY) return false;
        _items[head & (CAPACITY - 1)] = item;
        _head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. Empty when nothing is waiting.
    std::optional<T> pop() {
        const size_t tail = _tail.load(std::memory_order_relaxed);
        const size_t head = _head.load(std::memory_order_acquire);
        if (tail == head) return std::nullopt;
        T item = _items[tail & (CAPACITY - 1)];
        _tail.store(tail + 1, std::memory_order_release);
        return item;
    }

    // Either side; a snapshot that may be stale by the time it is read.
    size_t size() const {
        return _head.load(std::memory_order_acquire) - _tail.load(std::memory_order_acquire);
    }
    static constexpr size_t capacity() { return CAPACITY; }

private:
    // The two counters sit on their own cache lines so the threads do not fight over one.
    alignas(64) std::atomic<size_t> _head{0};  // written by the producer
    alignas(64) std::atomic<size_t> _tail{0};  // written by the consumer
    std::array<T, CAPACITY> _items{};
};

}  // namespace engine
