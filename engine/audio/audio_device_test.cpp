/*
 * Checks which audio output gets chosen and what the log says about it. Environment variables
 * point SDL at an unknown driver, an unknown ALSA device or its dummy driver before the device is
 * opened, and then the device name and the captured log lines show the outcome. Three tests go
 * through attach_audio with a scene tree, while the last opens the SDL device directly and hands
 * it to an AudioServer.
 */
#include "engine/audio/audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/audio/audio_attach.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Copies the old value before setenv, which may invalidate the pointer getenv returned. Only
    // the pointer to the name is kept, so the name must outlive this object; the tests pass string
    // literals.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old, _had = true;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (_had)
            setenv(_name, _old.c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    std::string _old;
    // Tells a variable that was unset from one that was set but empty, so the destructor restores
    // the right state.
    bool _had = false;
};

TEST(AudioDevice, NoUsableOutputFallsBackToTheNullDeviceWithOneLine) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    SceneTree tree;
    // Created before attach_audio, because the warning is logged during that call.
    LogCapture log;
    std::unique_ptr<AudioSession> session = attach_audio(tree, false);
    ASSERT_NE(session, nullptr);
    EXPECT_STREQ(session->server().device_name(), "null");
    EXPECT_FALSE(session->server().is_realtime());
    EXPECT_EQ(log.count(LogLevel::Warning, "running without sound"), 1u);
    // The game carries on exactly as headless.
    const VoiceId tone = play_test_tone(session->server(), 0.1);
    EXPECT_TRUE(session->server().voice_is_playing(tone));
    // Ten frames of 1/60 s are about 0.167 s, longer than the 0.1 s tone, so the voice must have
    // ended by then.
    for (int i = 0; i < 10; ++i) tree.process_frame(1.0 / 60.0);
    EXPECT_FALSE(session->server().voice_is_playing(tone));
}

// Without a sound card ALSA's library prints a burst of its own errors while SDL probes it: the
// player sees the one line instead, and the reason only when asking for it.
TEST(AudioDevice, NoSoundCardSaysSoOnceAndKeepsTheAudioSystemQuiet) {
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    ScopedEnv pcm("AUDIODEV", "bf_no_such_pcm");
    {
        ScopedEnv quiet("BF_AUDIO_VERBOSE", "");
        SceneTree tree;
        LogCapture log;
        testing::internal::CaptureStderr();
        std::unique_ptr<AudioSession> session = attach_audio(tree, false);
        // Collected before the skip below, so the stderr capture is ended on that path too.
        const std::string printed = testing::internal::GetCapturedStderr();
        if (std::string_view(session->server().device_name()) != "null") GTEST_SKIP() << "the device opened";
        EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, "audio: running without sound");
    }
    ScopedEnv verbose("BF_AUDIO_VERBOSE", "1");
    SceneTree tree;
    LogCapture log;
    std::unique_ptr<AudioSession> session = attach_audio(tree, false);
    ASSERT_EQ(log.count(LogLevel::Warning, "running without sound"), 1u);
    EXPECT_NE(log.lines()[0].text, "audio: running without sound");  // carries the reason
}

// Uses the same unknown driver as the fallback test: trying to open it would log a warning, so
// zero warnings shows that the headless path does not try.
TEST(AudioDevice, HeadlessNeverTouchesTheAudioSystem) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    SceneTree tree;
    LogCapture log;
    std::unique_ptr<AudioSession> session = attach_audio(tree, true);
    EXPECT_STREQ(session->server().device_name(), "null");
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

TEST(AudioDevice, SdlDeviceMixesOnItsOwnThreadAndRefusesOfflineRenders) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::string error;
    std::unique_ptr<AudioDevice> device = open_sdl_audio_device(48000, 512, &error);
    if (!device) GTEST_SKIP() << "no SDL audio output here: " << error;
    EXPECT_TRUE(device->is_realtime());
    // Read before the move below, which leaves this pointer null. The system may grant another
    // rate than 48000, so just its sign is checked.
    EXPECT_GT(device->mix_rate(), 0);
    AudioServer audio(std::move(device));
    EXPECT_STREQ(audio.device_name(), "sdl");
    float out[64];
    EXPECT_FALSE(audio.render(out, 32));
    // Commands flow through the queue while the device thread runs; state reads stay on this side.
    const VoiceId v = play_test_tone(audio, 60.0);
    audio.flush(1.0 / 60.0);
    EXPECT_TRUE(audio.voice_is_playing(v));
    audio.voice_stop(v);
    audio.flush(1.0 / 60.0);
    EXPECT_FALSE(audio.voice_is_playing(v));
}

}  // namespace
}  // namespace engine
