/*
 * Generates the game's sounds as samples and plays them through SDL2_mixer. Play asks ChunkFor for
 * the clip, which on first use runs Synthesize, wraps the samples as a WAV in memory and caches
 * the loaded chunk until the backend is destroyed. Each playing sound is a voice tied to a mixer
 * channel; voices_ and channelOwner_ hold the two directions of that link and must change
 * together. Open has to succeed before anything plays, and the destructor undoes its steps in
 * reverse.
 */
#include "app/window/MixerBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kelvane::window {

namespace {

// Used for generating, for the WAV header and for opening the device; Wav relies on its samples
// having this rate.
constexpr int kRate = 44100;
// The limit on sounds playing at once; Play returns 0 when no channel is free.
constexpr int kChannels = 32;
constexpr float kPi = 3.14159265358979f;

// 32-bit FNV-1a, with the intended wrap-around of unsigned arithmetic. It depends on the name
// alone, so a clip sounds the same in every run.
uint32_t Hash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// A linear congruential generator. The low 8 bits, its least random ones, are dropped; the
// remaining 24 divided by 2^23 give 0 up to just under 2, and minus 1 the range from -1 to just
// under 1.
struct Noise {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1 << 23) - 1.0f;
    }
};

// Rises in a straight line to 1 during the attack, then falls along a squared curve to 0. With
// attack 0.006 and length 0.3, t = 0.153 is halfway down and gives 0.25. The floor of 1e-3 avoids
// a division by zero when the length is no longer than the attack.
float Env(float t, float attack, float length) {
    if (t < attack) return t / attack;
    float r = (t - attack) / std::max(length - attack, 1e-3f);
    return std::max(0.0f, 1 - r) * std::max(0.0f, 1 - r);
}

// A tone sweeping from f0 to f1 with some harmonics.
void Tone(std::vector<float>& out, float start, float length, float f0, float f1, float gain, float square = 0) {
    // The tone is added to what is already there, and the buffer grows only when it is too short,
    // so tones can overlap in any order.
    int s0 = int(start * kRate), n = int(length * kRate);
    if (out.size() < size_t(s0 + n)) out.resize(size_t(s0 + n), 0);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / kRate;
        float f = f0 + (f1 - f0) * (t / length);
        // The phase is summed sample by sample because the frequency moves; computing it from f *
        // t would bend the sweep to wrong pitches.
        phase += 2 * kPi * f / kRate;
        float v = std::sin(phase) + 0.3f * std::sin(2 * phase) * (1 - square);
        // Blends from the sine towards a square wave as square goes from 0 to 1. The square part
        // is held at 0.6 because it sounds louder than a sine of the same height.
        if (square > 0) v = v * (1 - square) + (std::sin(phase) >= 0 ? 1.0f : -1.0f) * square * 0.6f;
        out[size_t(s0 + i)] += v * gain * Env(t, 0.006f, length);
    }
}

void NoiseBurst(std::vector<float>& out, float start, float length, float gain, float smooth, uint32_t seed) {
    int s0 = int(start * kRate), n = int(length * kRate);
    if (out.size() < size_t(s0 + n)) out.resize(size_t(s0 + n), 0);
    Noise noise{seed | 1};
    float lp = 0;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / kRate;
        // A one-pole low-pass filter: a small smooth such as 0.08 leaves a dull rumble, while 0.7
        // keeps most of the hiss.
        lp += (noise.Next() - lp) * smooth;
        out[size_t(s0 + i)] += lp * gain * Env(t, 0.004f, length);
    }
}

// Gains here only balance the layers within one clip, since Synthesize scales the whole to a fixed
// peak. Names that share a branch differ only where the hash h seeds the noise.
std::vector<float> Effect(const std::string& name) {
    std::vector<float> o;
    const uint32_t h = Hash(name);
    if (name == "Win") {
        const float notes[] = {523, 659, 784, 1047};
        // Notes start 0.11 s apart but last 0.35 s, so they ring into each other.
        for (int i = 0; i < 4; ++i) Tone(o, 0.11f * float(i), 0.35f, notes[i], notes[i], 0.35f);
    } else if (name == "Lose") {
        const float notes[] = {392, 330, 262, 196};
        for (int i = 0; i < 4; ++i) Tone(o, 0.16f * float(i), 0.4f, notes[i], notes[i] * 0.98f, 0.32f, 0.3f);
    } else if (name == "Bomb" || name == "BombExplosion" || name == "Meteo" || name == "Mine") {
        NoiseBurst(o, 0, 0.7f, 0.9f, 0.08f, h);
        Tone(o, 0, 0.5f, 120, 40, 0.5f);
    } else if (name == "Dash" || name == "Teleport" || name == "Strom" || name == "Fog") {
        NoiseBurst(o, 0, 0.3f, 0.6f, 0.25f, h);
        Tone(o, 0, 0.25f, 300, 900, 0.12f);
    } else if (name == "Lightning" || name == "Target") {
        NoiseBurst(o, 0, 0.45f, 0.8f, 0.7f, h);
        Tone(o, 0.02f, 0.3f, 90, 50, 0.3f);
    } else if (name == "Heal" || name == "Sparkle" || name == "GetStar" || name == "Shield") {
        Tone(o, 0, 0.45f, 880, 880, 0.18f);
        Tone(o, 0.06f, 0.45f, 1109, 1109, 0.14f);
        Tone(o, 0.12f, 0.45f, 1319, 1319, 0.12f);
    } else if (name == "Sword" || name == "Ilsum" || name == "ClericAttack" || name == "MonkAttack" ||
               name == "BerserkerSuper") {
        NoiseBurst(o, 0, 0.16f, 0.55f, 0.5f, h);
        Tone(o, 0, 0.14f, 1400, 500, 0.12f);
    } else if (name == "PlayerHit" || name == "EnemyHit" || name == "ObjectHit") {
        Tone(o, 0, 0.14f, 260, 120, 0.5f, 0.5f);
        NoiseBurst(o, 0, 0.08f, 0.3f, 0.4f, h);
    } else if (name == "Error") {
        Tone(o, 0, 0.12f, 220, 220, 0.3f, 0.8f);
        Tone(o, 0.15f, 0.16f, 180, 180, 0.3f, 0.8f);
    } else if (name == "Trumpet") {
        Tone(o, 0, 0.22f, 466, 466, 0.3f, 0.6f);
        Tone(o, 0.2f, 0.45f, 698, 698, 0.3f, 0.6f);
    } else {
        // Any other name: a blip of its own pitch, length and timbre.
        float f = 300 + float(h % 900);
        // Other bits of the hash choose the length, from 0.08 to 0.239 s.
        float len = 0.08f + float((h >> 10) % 160) / 1000.0f;
        // The cast to int comes before the subtraction, since 0 - 1 in unsigned would wrap. The
        // results are -0.4, 0 and 0.4: the pitch falls, stays or rises.
        float bend = float(int((h >> 18) % 3) - 1) * 0.4f;
        Tone(o, 0, len, f, f * (1 + bend), 0.3f, float((h >> 22) % 2) * 0.4f);
    }
    return o;
}

std::vector<float> Tune(const std::string& name) {
    // Eight bars of a pentatonic melody over a walking bass, 110 bpm, seeded by the name.
    std::vector<float> o;
    Noise r{Hash(name) | 1};
    const float scale[] = {261.6f, 293.7f, 329.6f, 392.0f, 440.0f, 523.3f, 587.3f, 659.3f};
    const float beat = 60.0f / 110.0f;
    const int beats = 32;
    // 32 beats at 110 bpm are about 17.45 s; the extra half second is working room that the last
    // resize removes.
    o.resize(size_t(float(beats) * beat * kRate) + kRate / 2, 0);
    int degree = 2;
    for (int b = 0; b < beats; ++b) {
        float t = float(b) * beat;
        // The bass changes once per bar of four beats: 130.8, 220, 130.8 and 196 Hz, then the same
        // again.
        float bass = scale[(b / 4 % 4 == 3 ? 3 : (b / 4) % 4 == 1 ? 4 : 0)] / 2;
        Tone(o, t, beat * 0.9f, bass, bass, 0.16f, 0.2f);
        for (int half = 0; half < 2; ++half) {
            // Next is spread evenly over -1 to 1, so about 22 % of the half beats are rests.
            if (r.Next() < -0.55f) continue;
            // Moves at most two steps up or down, and the clamp keeps the index inside the eight
            // notes of scale.
            degree = std::clamp(degree + int(std::lround(r.Next() * 2.2f)), 0, 7);
            Tone(o, t + float(half) * beat / 2, beat * 0.45f, scale[degree], scale[degree], 0.12f);
        }
    }
    // Cut to whole beats so that a looping tune starts again in time.
    o.resize(size_t(float(beats) * beat * kRate));
    return o;
}

// Builds a mono 16-bit PCM file: a 44-byte header, then the samples. Numbers are copied in the
// machine's byte order, so the header relies on a little-endian machine.
std::vector<uint8_t> Wav(const std::vector<int16_t>& pcm) {
    std::vector<uint8_t> w(44 + pcm.size() * 2);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&w[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&w[at], &v, 2); };
    std::memcpy(&w[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44.
    put32(4, uint32_t(36 + pcm.size() * 2));
    std::memcpy(&w[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, kRate);
    put32(28, kRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&w[36], "data", 4);
    put32(40, uint32_t(pcm.size() * 2));
    if (!pcm.empty()) std::memcpy(&w[44], pcm.data(), pcm.size() * 2);
    return w;
}

}  // namespace

std::vector<int16_t> MixerBackend::Synthesize(const std::string& clip, bool music, int sampleRate) {
    std::vector<float> f = music ? Tune(clip) : Effect(clip);
    float peak = 0;
    for (float v : f) peak = std::max(peak, std::fabs(v));
    // Scales the loudest sample to 0.5 for music and 0.8 for effects, so tunes stay below effects.
    // An effect peaking at 1.6 gets gain 0.5; silence gets 0 instead of a division by zero.
    float gain = peak > 0 ? (music ? 0.5f : 0.8f) / peak : 0;
    std::vector<int16_t> out;
    // Resamples by picking the sample at or before each position, without interpolation: 22050 Hz
    // gives a step of 2 and takes every second one. A rate of 0 or less counts as kRate.
    const double step = double(kRate) / double(sampleRate > 0 ? sampleRate : kRate);
    for (double i = 0; i < double(f.size()); i += step)
        out.push_back(int16_t(std::clamp(f[size_t(i)] * gain, -1.0f, 1.0f) * 32000));
    return out;
}

namespace {
// The sound libraries below SDL (ALSA above all) print their own lines while they look for a
// device; with none there the player would see a screenful of them. They are held back while the
// device opens, and the caller says in one line what it means.
class QuietStderr {
public:
    // Works on the file descriptor because the libraries write there directly. The flush first
    // sends out lines already waiting, and nothing is redirected unless the old descriptor could
    // be saved for the way back.
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        // Flushed before the descriptor is restored, so held-back text still goes to /dev/null.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    // A copy would restore and close the same saved descriptor twice.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};
}  // namespace

std::unique_ptr<MixerBackend> MixerBackend::Open(std::set<std::string> musicNames, std::string* error) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
        if (error) *error = Mix_GetError();
        // Balances the SDL_InitSubSystem above, since no object exists whose destructor would do
        // it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::unique_ptr<MixerBackend>(new MixerBackend(std::move(musicNames)));
}

MixerBackend::~MixerBackend() {
    // Channels are stopped before their chunks are freed, and the chunks are freed while the mixer
    // is still open.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerBackend::ChunkFor(const std::string& clip, bool music) {
    // The prefix keeps apart a name used both as a tune and as an effect.
    std::string key = (music ? "m:" : "e:") + clip;
    auto it = chunks_.find(key);
    if (it != chunks_.end()) return it->second;
    std::vector<uint8_t> wav = Wav(Synthesize(clip, music, kRate));
    // The mixer decodes into memory of its own, so the local wav may go afterwards; the final 1
    // makes it close the SDL_RWops. A failed load is cached as null and not tried again.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    chunks_[key] = chunk;
    return chunk;
}

void MixerBackend::ApplyVolume(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    auto g = groups_.find(it->second.group);
    float group = g == groups_.end() ? 1.0f : g->second;
    // A volume of 0.5 in a group at 0.8 gives 0.4 * 128 + 0.5, cut to 51. A group that was never
    // set counts as 1.
    Mix_Volume(it->second.channel, int(std::clamp(it->second.volume * group, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

VoiceId MixerBackend::Play(const std::string& clip, const std::string& group, float volume, bool loop) {
    if (clip.empty()) return 0;
    bool music = group == "Sound" || music_.count(clip) != 0;
    Mix_Chunk* chunk = ChunkFor(clip, music);
    if (!chunk) return 0;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) return 0;
    // A channel handed out again means its former voice has ended. That voice is removed here, or
    // its old id would go on controlling the new sound.
    auto owner = channelOwner_.find(channel);
    if (owner != channelOwner_.end()) voices_.erase(owner->second);
    VoiceId id = next_++;
    voices_[id] = {channel, chunk, group, volume};
    channelOwner_[channel] = id;
    ApplyVolume(id);
    return id;
}

void MixerBackend::Stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Mix_HaltChannel(it->second.channel);
    channelOwner_.erase(it->second.channel);
    voices_.erase(it);
}

void MixerBackend::SetVolume(VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    ApplyVolume(voice);
}

bool MixerBackend::IsPlaying(VoiceId voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return false;
    // A voice that ended by itself stays in voices_ until its channel is reused, so the mixer has
    // to be asked.
    return Mix_Playing(it->second.channel) && Mix_GetChunk(it->second.channel) == it->second.chunk;
}

void MixerBackend::SetGroupVolume(const std::string& group, float linear) {
    // Stored even when nothing plays in the group, so that later voices start with it.
    groups_[group] = linear;
    for (auto& [id, v] : voices_)
        if (v.group == group) ApplyVolume(id);
}

}  // namespace kelvane::window
