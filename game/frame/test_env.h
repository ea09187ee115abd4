#pragma once
// Test helper: sets environment variables for one check and restores them after.
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace game {

class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        for (auto& [name, old] : _saved) {
            if (old) setenv(name.c_str(), old->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    // A null value unsets the variable.
    void set(const std::string& name, const char* value) {
        if (!_saved.count(name)) {
            const char* old = getenv(name.c_str());
            _saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> _saved;
};

}  // namespace game
