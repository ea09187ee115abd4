#pragma once
// Nodes for the scene module's tests: they write what happens to them into a shared journal.
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace engine::test {

using Journal = std::vector<std::string>;

class Recorder : public Node {
public:
    Recorder(std::string name, Journal* journal) : Node(std::move(name)), _journal(journal) {}
    ~Recorder() override { _log("free"); }

    void _enter_tree() override { _log("enter"); }
    void _exit_tree() override { _log("exit"); }
    void _ready() override { _log("ready"); }
    void _process(double) override { _log("process"); }
    void _physics_process(double) override { _log("physics"); }
    void _input(const InputEvent&) override { _log("input"); }
    void _unhandled_input(const InputEvent&) override { _log("unhandled"); }

private:
    Journal* _journal;
    void _log(const char* what) { _journal->push_back(get_name() + ":" + what); }
};

// The entries of `journal` that end in ":what", with the suffix removed, in order.
inline std::vector<std::string> events(const Journal& journal, const std::string& what) {
    std::vector<std::string> out;
    const std::string suffix = ":" + what;
    for (const std::string& e : journal) {
        if (e.size() > suffix.size() && e.ends_with(suffix)) out.push_back(e.substr(0, e.size() - suffix.size()));
    }
    return out;
}

}  // namespace engine::test
