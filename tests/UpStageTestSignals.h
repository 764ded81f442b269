#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace vx03test
{
inline float dbToGain (double dB) { return (float) std::pow (10.0, dB / 20.0); }

/** Notes at levels from -70 to -6 dBFS with sharp onsets and exponential decays over a faint
    noise floor: transients, sustains, gaps and every region of the gain curve. */
inline std::vector<float> notes (int numSamples, double sampleRate, juce::int64 seed, double frequencyHz = 220.0)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) numSamples);
    const int noteLength = (int) (sampleRate * 0.21);
    double amplitude = 0.0, decay = 1.0, phase = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        if (i % noteLength == 0)
        {
            amplitude = dbToGain (-70.0 + 64.0 * random.nextDouble());
            decay = std::exp (-1.0 / (sampleRate * (0.02 + 0.3 * random.nextDouble())));
        }
        phase += 2.0 * juce::MathConstants<double>::pi * frequencyHz / sampleRate;
        x[(size_t) i] = (float) (amplitude * std::sin (phase)) + 0.0005f * (random.nextFloat() - 0.5f);
        amplitude *= decay;
    }
    return x;
}

/** A sine whose 48-sample period puts a sample exactly on every peak (1 kHz at 48 kHz). */
inline std::vector<float> steadySine (int numSamples, double levelDb)
{
    std::vector<float> x ((size_t) numSamples);
    const float a = dbToGain (levelDb);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = a * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (i % 48) / 48.0);
    return x;
}
} // namespace vx03test
