#pragma once
// A base for objects that receive signals. Each Trackable owns a life token; a connection holds a
// weak reference to it and stops answering once the owner is gone.
#include <memory>

namespace engine {

class Trackable {
public:
    Trackable() : _life(std::make_shared<int>(0)) {}
    // A copy is a different receiver: it gets its own token, so connections made to the original
    // neither follow the copy nor die with it.
    Trackable(const Trackable&) : _life(std::make_shared<int>(0)) {}
    Trackable& operator=(const Trackable&) { return *this; }
    // Moving behaves like copying: connections stay with the object they were made to, which is
    // still alive (moved from) until its own destruction.
    Trackable(Trackable&&) : _life(std::make_shared<int>(0)) {}
    Trackable& operator=(Trackable&&) { return *this; }
    virtual ~Trackable() = default;

    std::weak_ptr<int> life_token() const { return _life; }

private:
    std::shared_ptr<int> _life;
};

}  // namespace engine
