#pragma once
// What the games service needs of the platform's plugin: initialisation, a sign-in client (a
// silent check and an interactive sign-in, both reporting signed in or not), achievements (unlock,
// set steps, their screen), leaderboards (submit, their screen) and saved games by name (load
// without creating, save with a description and a progress value, and a conflict report carrying
// the server's version and the other one). Reports may arrive later, from the platform's thread
// of events, through the handlers the service sets.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace game {

class GamesBackend {
public:
    virtual ~GamesBackend() = default;

    virtual bool initialise(std::string* error) = 0;
    virtual void check_signed_in() = 0;  // silent
    virtual void sign_in() = 0;          // interactive
    virtual void unlock(const std::string& id) = 0;
    virtual void set_steps(const std::string& id, int steps) = 0;
    virtual void show_achievements() = 0;
    virtual void submit_score(const std::string& leaderboard, int64_t value) = 0;
    virtual void show_leaderboards() = 0;
    virtual void load_game(const std::string& name) = 0;
    virtual void save_game(const std::string& name, const std::string& description, const std::string& content,
                           int64_t played_ms, int64_t progress) = 0;

    std::function<void(bool signed_in)> on_signed_in;
    std::function<void(std::optional<std::string> content)> on_loaded;  // none: no saved game
    std::function<void(const std::string& server, const std::string& other)> on_conflict;
    std::function<void(bool ok)> on_saved;
};

// The desktop's answer: there is no games service here, so initialisation fails, the player is
// never signed in, there is no saved game and a save fails.
class DesktopGames : public GamesBackend {
public:
    bool initialise(std::string* error) override {
        if (error) *error = "no games service on this platform";
        return false;
    }
    void check_signed_in() override {
        if (on_signed_in) on_signed_in(false);
    }
    void sign_in() override { check_signed_in(); }
    void unlock(const std::string&) override {}
    void set_steps(const std::string&, int) override {}
    void show_achievements() override {}
    void submit_score(const std::string&, int64_t) override {}
    void show_leaderboards() override {}
    void load_game(const std::string&) override {
        if (on_loaded) on_loaded(std::nullopt);
    }
    void save_game(const std::string&, const std::string&, const std::string&, int64_t, int64_t) override {
        if (on_saved) on_saved(false);
    }
};

}  // namespace game
