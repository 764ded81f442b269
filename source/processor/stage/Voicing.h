// The three voicings of the lifted signal: Warm, Neutral and Bite.
#pragma once

#include "Biquad.h"
#include "BiquadLanes.h"

namespace vx03
{
/**
    The three characters of the stage's added signal: Warm (a low-pass at 4.2 kHz, then a
    +2.5 dB low shelf at 220 Hz), Bite (a high-pass at 350 Hz, then a +4 dB peak at 2.8 kHz)
    and Neutral (the signal as it is). The wet signal is the weighted sum of the three; both
    filter chains run on every sample whatever the weights, so a change of character
    crossfades without a click.
*/
class Voicing
{
public:
    using Float4 = simd::Float4;

    /** Designs the four filters for a sample rate (their frequencies held below Nyquist);
        their states stay as they are. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    bool hasFiniteState() const noexcept;

    /** The filters in lanes for a run of samples: `start`, `wet` once per sample, `finish`. */
    class Run
    {
    public:
        /** One sample: x is the lift signal as L, R, L, R; the weights are warm, warm, bite,
            bite and neutral in every lane. Lanes 0 and 1 of the result hold L and R of
            warm Warm(x) + bite Bite(x) + neutral x. */
        Float4 wet (Float4 x, Float4 warmAndBiteWeights, Float4 neutralWeight) noexcept
        {
            const Float4 voiced = shelfAndPeak.process (lowAndHighPass.process (x));
            const Float4 weighted = voiced * warmAndBiteWeights;
            return weighted + upperHalf (weighted) + neutralWeight * x;
        }

    private:
        friend class Voicing;
        BiquadLanes lowAndHighPass;   // warm low-pass L, R and Bite high-pass L, R
        BiquadLanes shelfAndPeak;     // then warm shelf L, R and Bite peak L, R
    };

    Run start() const noexcept;
    void finish (const Run&) noexcept;

private:
    Biquad warmLowPass, warmShelf, biteHighPass, bitePeak;
};

} // namespace vx03
