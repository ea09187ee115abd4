#pragma once
// Test helpers for the services: a scripted platform and a tree with a null-device audio server.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/render/image.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/test_env.h"
#include "game/services/platform.h"

namespace game {

// Records what the analytics glue was asked, in order.
class FakeAnalytics : public AnalyticsBackend {
public:
    std::vector<std::pair<std::string, engine::Dictionary>> events;
    std::vector<std::string> log, errors;
    std::map<std::string, std::string> keys, properties;
    int crashes = 0;

    void set_crash_key(const std::string& n, const std::string& t) override { keys[n] = t; }
    void set_user_property(const std::string& n, const std::string& t) override { properties[n] = t; }
    void log_event(const std::string& n, const engine::Dictionary& p) override { events.emplace_back(n, p); }
    void crash_log(const std::string& t) override { log.push_back(t); }
    void record_error(const std::string& t) override { errors.push_back(t); }
    void test_crash() override { ++crashes; }
};

class FakePlatform : public Platform {
public:
    FakeAnalytics fake_analytics;
    bool with_analytics = false;  // a platform that carries the analytics glue
    GamesBackend* fake_games = nullptr;

    bool mobile = false;
    bool android = false;
    bool touch = false;
    uint64_t ram = 0;
    std::string language = "en";
    std::string gpu;
    bool compat = false;
    double gpu_time = 0.0;
    float scale = 1.0f;
    bool motor = false;
    std::vector<std::pair<int, double>> vibrations;
    bool draws = false;  // stands for a display: every frame asked for comes back as a small grey picture
    bool draw_3d = true;     // the 3D view's drawing as last switched
    int draw_3d_switches = 0;  // calls of set_draw_3d

    bool is_mobile() const override { return mobile; }
    bool is_android() const override { return android; }
    bool has_touch_screen() const override { return touch || mobile; }
    uint64_t ram_bytes() const override { return ram; }
    std::string language_code() const override { return language; }
    std::string gpu_name() const override { return gpu; }
    std::string render_method() const override { return compat ? "compatibility" : "default"; }
    bool is_compat() const override { return compat; }
    double gpu_ms() const override { return gpu_time; }
    void set_render_scale(float s) override { scale = s; }
    float render_scale() const override { return scale; }
    bool can_vibrate() const override { return motor; }
    void vibrate(int ms, double amplitude) override { vibrations.emplace_back(ms, amplitude); }
    AnalyticsBackend* analytics() override { return with_analytics ? &fake_analytics : nullptr; }
    GamesBackend* games() override { return fake_games; }
    bool draws_frames() const override { return draws; }
    void set_draw_3d(bool on) override {
        draw_3d = on;
        ++draw_3d_switches;
    }
    void capture_next_frame(std::function<void(const engine::Image&)> done) override {
        if (!draws) return done(engine::Image());
        done(engine::Image(4, 4, engine::ImageFormat::RGBA8, std::vector<uint8_t>(4 * 4 * 4, 128)));
    }
};

// Installs a FakePlatform for one test and restores the plain one after.
class ScopedPlatform {
public:
    ScopedPlatform() {
        auto p = std::make_unique<FakePlatform>();
        fake = p.get();
        Platform::set(std::move(p));
    }
    ~ScopedPlatform() { Platform::set(nullptr); }
    FakePlatform* fake = nullptr;
};

using ScopedEnv = EnvGuard;

}  // namespace game
