#pragma once
// Signal<Args...>: a synchronous, ordered list of handlers.
//
//   engine::Signal<int> lap_started;
//   lap_started.connect(hud, &on_lap, 3);      // called as on_lap(lap, 3) while `hud` lives
//   lap_started.emit(2);
//
// Handlers run in connection order, inside emit(). A handler connected to a Trackable receiver
// stops being called once the receiver is destroyed; the dead entry is pruned on the next emit.
// Connecting or disconnecting from inside a handler is safe: a handler added during an emit is
// first called by the next emit, and one removed during an emit is not called after its removal.
// A Connection may outlive its signal; disconnecting it then does nothing.
// Signals belong to the main thread; they are not locked.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/trackable.h"

namespace engine {

namespace signal_detail {

// The part of a signal's state a Connection needs, independent of the signal's arguments.
class StateBase {
public:
    virtual ~StateBase() = default;
    virtual void disconnect(uint64_t id) = 0;
    virtual bool is_connected(uint64_t id) const = 0;
};

}  // namespace signal_detail

// A handle to one connection: its id plus a weak reference to the signal's state.
class Connection {
public:
    Connection() = default;
    Connection(uint64_t id, std::weak_ptr<signal_detail::StateBase> state) : _id(id), _state(std::move(state)) {}

    uint64_t id() const { return _id; }
    // True while the connection would still be called (signal alive, receiver alive, not removed).
    bool connected() const {
        auto s = _state.lock();
        return s && s->is_connected(_id);
    }
    void disconnect() const {
        if (auto s = _state.lock()) s->disconnect(_id);
    }
    bool belongs_to(const signal_detail::StateBase* state) const { return _state.lock().get() == state; }

private:
    uint64_t _id = 0;
    std::weak_ptr<signal_detail::StateBase> _state;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() : _state(std::make_shared<_State>()) {}
    // A signal is an identity, not a value: copies are refused; a move carries the connections
    // and leaves the source empty but usable.
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    Signal(Signal&& o) : _state(std::exchange(o._state, std::make_shared<_State>())) {}
    Signal& operator=(Signal&& o) {
        if (this != &o) {
            _state->clear();
            _state = std::exchange(o._state, std::make_shared<_State>());
        }
        return *this;
    }
    // Handlers still running when the signal dies finish; later ones of that emit are skipped.
    ~Signal() { _state->clear(); }

    Connection connect(Handler fn) { return _state->add(std::move(fn), {}, false); }

    // fn is called as fn(args..., bound...) while `receiver` lives.
    template <class F, class... Bound>
    Connection connect(const Trackable& receiver, F&& fn, Bound&&... bound) {
        Handler h = [f = std::forward<F>(fn), ... b = std::forward<Bound>(bound)](Args... args) mutable {
            std::invoke(f, args..., b...);
        };
        return _state->add(std::move(h), receiver.life_token(), true);
    }

    // Removes a connection of this signal; a connection of another signal is left alone.
    void disconnect(const Connection& c) {
        if (c.belongs_to(_state.get())) _state->disconnect(c.id());
    }
    bool is_connected(const Connection& c) const { return c.belongs_to(_state.get()) && _state->is_connected(c.id()); }
    void disconnect_all() { _state->clear(); }

    // Live connections (receivers that died are not counted).
    size_t connection_count() const { return _state->live_count(); }

    void emit(Args... args) {
        // Hold the state: a handler may destroy the signal's owner while we walk.
        std::shared_ptr<_State> state = _state;
        const size_t n = state->slots.size();  // handlers added during this emit wait for the next
        ++state->emitting;
        for (size_t i = 0; i < n && i < state->slots.size(); ++i) {
            std::shared_ptr<_Slot> slot = state->slots[i];  // keeps the handler alive while it runs
            if (!slot->alive) continue;
            if (slot->tracked && slot->receiver.expired()) {
                slot->alive = false;
                continue;
            }
            slot->fn(args...);
        }
        --state->emitting;
        state->prune();
    }

private:
    struct _Slot {
        uint64_t id = 0;
        Handler fn;
        std::weak_ptr<int> receiver;
        bool tracked = false;
        bool alive = true;

        bool live() const { return alive && !(tracked && receiver.expired()); }
    };

    struct _State : signal_detail::StateBase, std::enable_shared_from_this<_State> {
        std::vector<std::shared_ptr<_Slot>> slots;
        uint64_t next_id = 1;
        int emitting = 0;

        Connection add(Handler fn, std::weak_ptr<int> receiver, bool tracked) {
            if (!fn) return {};
            auto slot = std::make_shared<_Slot>();
            slot->id = next_id++;
            slot->fn = std::move(fn);
            slot->receiver = std::move(receiver);
            slot->tracked = tracked;
            slots.push_back(slot);
            return Connection(slot->id, std::static_pointer_cast<signal_detail::StateBase>(this->shared_from_this()));
        }
        void disconnect(uint64_t id) override {
            for (auto& s : slots) {
                if (s->id == id) s->alive = false;
            }
            prune();
        }
        bool is_connected(uint64_t id) const override {
            for (const auto& s : slots) {
                if (s->id == id) return s->live();
            }
            return false;
        }
        size_t live_count() const {
            size_t n = 0;
            for (const auto& s : slots) n += s->live() ? 1 : 0;
            return n;
        }
        void clear() {
            for (auto& s : slots) s->alive = false;
            prune();
        }
        // Drops dead entries, but never while an emit is walking the list.
        void prune() {
            if (emitting > 0) return;
            std::erase_if(slots, [](const std::shared_ptr<_Slot>& s) { return !s->live(); });
        }
    };

    std::shared_ptr<_State> _state;
};

}  // namespace engine
