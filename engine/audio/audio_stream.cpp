#include "engine/audio/audio_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/vorbis_decoder.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine {

// ---- Samples in memory ---------------------------------------------------------------------------

namespace {

class SamplePlayback final : public AudioPlayback {
public:
    explicit SamplePlayback(std::shared_ptr<const AudioSample> sample) : _sample(std::move(sample)) {}

    int read(float* lr, int frames) override {
        const std::span<const float> d = _sample->data();
        const int64_t total = _sample->length_frames();
        const int n = static_cast<int>(std::clamp<int64_t>(total - _pos, 0, frames));
        if (_sample->channels() == 2) {
            std::memcpy(lr, d.data() + _pos * 2, sizeof(float) * 2 * static_cast<size_t>(n));
        } else {
            for (int i = 0; i < n; ++i) lr[2 * i] = lr[2 * i + 1] = d[static_cast<size_t>(_pos + i)];
        }
        _pos += n;
        return n;
    }

    void seek(int64_t frame) override { _pos = std::clamp<int64_t>(frame, 0, _sample->length_frames()); }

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
        : _stream(std::move(stream)), _decoder(std::move(decoder)), _vorbis(_decoder->get()), _channels(_stream->channels()) {}

    int read(float* lr, int frames) override {
        int done = 0;
        while (done < frames) {
            float* out = lr + 2 * done;
            const int want = frames - done;
            int got;
            if (_channels == 2) {
                got = stb_vorbis_get_samples_float_interleaved(_vorbis, 2, out, want * 2);
            } else {
                // Decode mono into the front half, then spread it to both sides from the back.
                got = stb_vorbis_get_samples_float_interleaved(_vorbis, 1, out, want);
                for (int i = got - 1; i >= 0; --i) out[2 * i] = out[2 * i + 1] = out[i];
            }
            if (got <= 0) break;
            done += got;
        }
        return done;
    }

    void seek(int64_t frame) override {
        frame = std::clamp<int64_t>(frame, 0, _stream->length_frames());
        if (frame == 0)
            stb_vorbis_seek_start(_vorbis);
        else
            stb_vorbis_seek(_vorbis, static_cast<unsigned>(frame));
    }

private:
    std::shared_ptr<const AudioStreamOgg> _stream;  // keeps the compressed bytes alive
    std::unique_ptr<VorbisDecoder> _decoder;
    stb_vorbis* _vorbis;
    int _channels;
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
    int err = 0;
    VorbisDecoder probe;
    if (!probe.open(bytes, &err)) {
        if (error) *error = "not an Ogg Vorbis stream (decoder error " + std::to_string(err) + ")";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(probe.get());
    const int64_t frames = stb_vorbis_stream_length_in_samples(probe.get());
    if (info.channels < 1 || info.sample_rate == 0 || frames <= 0) {
        if (error) *error = "Ogg Vorbis stream without channels, rate or samples";
        return nullptr;
    }
    return std::make_shared<AudioStreamOgg>(Private{}, std::move(bytes), std::min(info.channels, 2),
                                            static_cast<int>(info.sample_rate), frames);
}

std::unique_ptr<AudioPlayback> AudioStreamOgg::instantiate() const {
    auto decoder = std::make_unique<VorbisDecoder>();
    if (!decoder->open(_bytes)) return nullptr;
    return std::make_unique<OggPlayback>(std::static_pointer_cast<const AudioStreamOgg>(shared_from_this()),
                                         std::move(decoder));
}

}  // namespace engine
