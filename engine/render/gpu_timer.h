#pragma once
// GpuTimerRing: the bookkeeping of a small ring of GPU timer queries, kept apart from GL so it runs
// headless. A frame is timed in a free slot; a slot's result is read only once the driver says it
// is available, so the CPU never waits for the GPU and never reads a result still being written.
// Until the first result arrives the ring reports nothing. The very first interval a context
// measures is dropped (Mesa's llvmpipe reports it from a zero start time, i.e. the clock's whole
// reading), and so is any interval longer than MAX_NS, which no frame that is drawn takes.
#include <cstdint>
#include <optional>

namespace engine {

class GpuTimerRing {
public:
    static constexpr int SIZE = 3;
    static constexpr uint64_t MAX_NS = 10'000'000'000ull;  // 10 s

    // The slot to time this frame with, or -1 when every slot still waits for its result.
    int begin() const { return _pending[_next] ? -1 : _next; }
    // The frame timed in `slot` has been submitted.
    void end(int slot) {
        if (slot < 0 || slot >= SIZE) return;
        _pending[slot] = true;
        _next = (slot + 1) % SIZE;
        if (!_started) _first_slot = slot;
        _started = true;
    }
    bool is_pending(int slot) const { return slot >= 0 && slot < SIZE && _pending[slot]; }

    // Reads the pending slots, oldest first: `available(slot)` says whether a result can be read,
    // `result_ns(slot)` reads it (only called when available). A slot not yet available stays
    // pending. `disjoint`: the GPU's clock was disturbed since the last call, so the results read
    // now are dropped (their slots are freed all the same), as are the first result and
    // implausible ones.
    template <class Available, class ResultNs>
    void collect(bool disjoint, Available&& available, ResultNs&& result_ns) {
        for (int i = 0; i < SIZE; ++i) {
            const int k = (_next + i) % SIZE;
            if (!_pending[k] || !available(k)) continue;
            const uint64_t ns = result_ns(k);
            _pending[k] = false;
            const bool first = k == _first_slot;
            if (first) _first_slot = -1;
            if (!disjoint && !first && ns <= MAX_NS) _ms = double(ns) / 1e6;
        }
    }

    // The latest GPU time of a frame in milliseconds; nothing before the first result.
    std::optional<double> last_ms() const { return _ms; }

private:
    bool _pending[SIZE] = {false, false, false};
    int _next = 0;
    bool _started = false;
    int _first_slot = -1;  // the slot of the context's first timed frame until its result is read
    std::optional<double> _ms;
};

}  // namespace engine
