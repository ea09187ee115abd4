#include "engine/audio/audio_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/vorbis_decoder.h"


namespace engine {

// ---- Samples in memory ---------------------------------------------------------------------------

namespace {

// Moves a read position on by up to `frames` within a stream of `length`; how far it moved.
int step_within(int64_t& pos, int64_t length, int frames) {
    const int n = static_cast<int>(std::clamp<int64_t>(length - pos, 0, frames));
    pos += n;
    return n;
}

class SamplePlayback final : public AudioPlayback {
public:
    explicit SamplePlayback(std::shared_ptr<const AudioSample> sample) : _sample(std::move(sample)) {}

    int read(float* lr, int frames) override {
        const std::span<const float> d = _sample->data();
        const int64_t total = _sample->length_frames();
        const int n = static_cast<int>(std::clamp<int64_t>(total - _pos, 0, frames));
        if (n == 0) return 0;  // an empty sample has no data to copy from
        if (_sample->channels() == 2) {
            std::memcpy(lr, d.data() + _pos * 2, sizeof(float) * 2 * static_cast<size_t>(n));
        } else {
            for (int i = 0; i < n; ++i) lr[2 * i] = lr[2 * i + 1] = d[static_cast<size_t>(_pos + i)];
        }
        _pos += n;
        return n;
    }

    void seek(int64_t frame) override { _pos = std::clamp<int64_t>(frame, 0, _sample->length_frames()); }

    int skip(int frames) override { return step_within(_pos, _sample->length_frames(), frames); }
    int64_t position() const override { return _pos; }
    int64_t length() const override { return _sample->length_frames(); }

private:
    std::shared_ptr<const AudioSample> _sample;  // released on the main thread with the playback
    int64_t _pos = 0;
};

}  // namespace

AudioSample::AudioSample(Private, std::vector<float> data, int channels, int rate) : _data(std::move(data)) {
    _channels = channels;
    _rate = rate;
    _frames = static_cast<int64_t>(_data.size()) / channels;
}

std::shared_ptr<AudioSample> AudioSample::from_frames(std::vector<float> interleaved, int channels, int rate) {
    if (channels < 1 || channels > 2 || rate <= 0) return nullptr;
    interleaved.resize(interleaved.size() - interleaved.size() % static_cast<size_t>(channels));
    for (float& v : interleaved)
        if (!std::isfinite(v)) v = 0.0f;  // a damaged file must not put NaN into the mix
    return std::make_shared<AudioSample>(Private{}, std::move(interleaved), channels, rate);
}

std::unique_ptr<AudioPlayback> AudioSample::instantiate() const {
    return std::make_unique<SamplePlayback>(std::static_pointer_cast<const AudioSample>(shared_from_this()));
}

// ---- Ogg Vorbis decoded while playing ------------------------------------------------------------

namespace {

class OggPlayback final : public AudioPlayback {
public:
    OggPlayback(std::shared_ptr<const AudioStreamOgg> stream, std::unique_ptr<VorbisDecoder> decoder)
        : _stream(std::move(stream)), _decoder(std::move(decoder)), _channels(_stream->channels()) {}

    int read(float* lr, int frames) override {
        // A seek or a skip only moved the position: the decoder goes there once it must decode.
        if (_decoded_to != _pos) {
            _decoder->seek(_pos);
            _decoded_to = _pos;
        }
        float* out = lr;
        const int got = _decoder->read(out, _channels, frames);
        // Mono was decoded into the front half; spread it to both sides from the back.
        if (_channels == 1)
            for (int i = got - 1; i >= 0; --i) out[2 * i] = out[2 * i + 1] = out[i];
        _pos += got;
        _decoded_to = _pos;
        return got;
    }

    void seek(int64_t frame) override { _pos = std::clamp<int64_t>(frame, 0, _stream->length_frames()); }

    // Skipping goes by the stream's stated length: a damaged file whose decoding stops early
    // plays (unheard) to that length.
    int skip(int frames) override { return step_within(_pos, _stream->length_frames(), frames); }
    int64_t position() const override { return _pos; }
    int64_t length() const override { return _stream->length_frames(); }

private:
    std::shared_ptr<const AudioStreamOgg> _stream;  // keeps the compressed bytes alive
    std::unique_ptr<VorbisDecoder> _decoder;
    int _channels;
    int64_t _pos = 0;         // the frame the next read starts at
    int64_t _decoded_to = 0;  // where the decoder stands
};

}  // namespace

AudioStreamOgg::AudioStreamOgg(Private, std::vector<uint8_t> bytes, int channels, int rate, int64_t frames)
    : _bytes(std::move(bytes)) {
    _channels = channels;
    _rate = rate;
    _frames = frames;
}

std::shared_ptr<AudioStreamOgg> AudioStreamOgg::from_bytes(std::vector<uint8_t> bytes, std::string* error) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        if (error) *error = "empty or oversized Ogg data";
        return nullptr;
    }
    VorbisDecoder probe;
    std::string why;
    if (!probe.open(bytes, &why)) {
        if (error) *error = "not an Ogg Vorbis stream (" + why + ")";
        return nullptr;
    }
    const int64_t frames = probe.length_frames();
    if (probe.channels() < 1 || probe.rate() == 0 || frames <= 0) {
        if (error) *error = "Ogg Vorbis stream without channels, rate or samples";
        return nullptr;
    }
    return std::make_shared<AudioStreamOgg>(Private{}, std::move(bytes), std::min(probe.channels(), 2), probe.rate(),
                                            frames);
}

std::unique_ptr<AudioPlayback> AudioStreamOgg::instantiate() const {
    auto decoder = std::make_unique<VorbisDecoder>();
    if (!decoder->open(_bytes)) return nullptr;
    return std::make_unique<OggPlayback>(std::static_pointer_cast<const AudioStreamOgg>(shared_from_this()),
                                         std::move(decoder));
}

}  // namespace engine
