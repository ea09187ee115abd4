#pragma once
// Sound data. An AudioStream is immutable and shared between any number of voices; each voice
// that plays it gets its own AudioPlayback, a sequential reader with a seek. Playbacks are made on
// the main thread and used only by the mixer, so reading never allocates.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;
    // Reads up to `frames` interleaved stereo frames into `lr` (a mono source fills both sides);
    // returns how many were read, fewer than asked only at the end of the stream.
    virtual int read(float* lr, int frames) = 0;
    // Moves the read position to a source frame, clamped to the stream.
    virtual void seek(int64_t frame) = 0;
    // Moves the read position on as reading `frames` would, without making the samples (what no
    // one hears need not be decoded); returns how many, fewer than asked only at the end.
    virtual int skip(int frames) = 0;
    // The source frame the next read starts at, and the stream's length in frames.
    virtual int64_t position() const = 0;
    virtual int64_t length() const = 0;
};

class AudioStream : public std::enable_shared_from_this<AudioStream> {
public:
    virtual ~AudioStream() = default;
    // A reader positioned at the first frame; null when the data cannot be played.
    virtual std::unique_ptr<AudioPlayback> instantiate() const = 0;

    int sample_rate() const { return _rate; }
    int channels() const { return _channels; }    // 1 or 2
    int64_t length_frames() const { return _frames; }
    double get_length() const { return _rate > 0 ? static_cast<double>(_frames) / _rate : 0.0; }  // seconds

protected:
    int _rate = 0;
    int _channels = 0;
    int64_t _frames = 0;
};

// Decoded samples in memory: WAV files, preloaded Ogg one-shots and generated signals.
class AudioSample final : public AudioStream {
public:
    // `interleaved` holds frames x channels floats; channels must be 1 or 2 and rate positive,
    // else the result is null.
    static std::shared_ptr<AudioSample> from_frames(std::vector<float> interleaved, int channels, int rate);

    std::unique_ptr<AudioPlayback> instantiate() const override;
    std::span<const float> data() const { return _data; }

    struct Private {};  // keeps construction to from_frames while allowing make_shared
    AudioSample(Private, std::vector<float> data, int channels, int rate);

private:
    std::vector<float> _data;
};

// An Ogg Vorbis file kept compressed and decoded while it plays (music and long loops).
class AudioStreamOgg final : public AudioStream {
public:
    // Null (with a reason in *error) when the bytes are not a readable Ogg Vorbis stream.
    static std::shared_ptr<AudioStreamOgg> from_bytes(std::vector<uint8_t> bytes, std::string* error = nullptr);

    std::unique_ptr<AudioPlayback> instantiate() const override;
    std::span<const uint8_t> bytes() const { return _bytes; }

    struct Private {};
    AudioStreamOgg(Private, std::vector<uint8_t> bytes, int channels, int rate, int64_t frames);

private:
    std::vector<uint8_t> _bytes;
};

}  // namespace engine
