// The programme that the block and stage benchmarks feed: decaying notes at changing levels.
#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vx03bench
{
constexpr int blockSize = 512;   // samples per host block

/** Four seconds of stereo notes whose level jumps every 0.2 s (-60 to -5 dBFS) and decays in
    between, so the gate, the knee and the ballistics keep moving. */
inline juce::AudioBuffer<float> notes (double rate)
{
    const int length = (int) rate * 4;
    juce::AudioBuffer<float> source (2, length);
    juce::Random random (3);
    double amplitude = 0.0;
    for (int i = 0; i < length; ++i)
    {
        if (i % (int) (rate * 0.2) == 0)
            amplitude = std::pow (10.0, (-60.0 + 55.0 * random.nextDouble()) / 20.0);
        amplitude *= 0.99995;
        const float s = (float) (amplitude * std::sin (0.03 * i));
        source.setSample (0, i, s);
        source.setSample (1, i, s * 0.8f + 0.0001f * random.nextFloat());
    }
    return source;
}

/** Per-frame figures for a benchmark whose every iteration is one host block at `rate` (Hz). */
inline void reportFrames (benchmark::State& state, double rate)
{
    const double frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["ns/sample"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}
} // namespace vx03bench
