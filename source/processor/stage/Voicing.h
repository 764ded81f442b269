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

    While neither filtered voicing is heard (both their weights settled at exactly 0), the
    filters may fall one run of samples behind: the lift signal they have not seen is kept
    (`fallBehind`), and they step through it (`Run::advance`) beside other work of the next run,
    before anything is heard from them. Every sample still passes every filter once and in
    order, so their states are those of filters that never fell behind.
*/
class Voicing
{
public:
    using Float4 = simd::Float4;

    /** Designs the four filters for a sample rate (their frequencies held below Nyquist);
        their states stay as they are. */
    void prepare (double sampleRate) noexcept;
    /** Filter states to 0, nothing behind. */
    void reset() noexcept;
    bool hasFiniteState() const noexcept
    {
        return warmLowPass.hasFiniteState() && warmShelf.hasFiniteState()
            && biteHighPass.hasFiniteState() && bitePeak.hasFiniteState();
    }

    static constexpr int maxBehind = 64;   // samples

    /** The filters are left behind by n samples (at most maxBehind, and none behind before):
        their lift signal as L, R pairs (2 n floats), kept until `caughtUp`. */
    void fallBehind (const float* liftPairs, int n) noexcept;
    /** The lift signal that the filters have not seen (L, R pairs), and how many samples. */
    const float* behindSignal() const noexcept { return behind; }
    int samplesBehind() const noexcept { return behindCount; }
    /** After a `Run` has advanced through all of them. */
    void caughtUp() noexcept { behindCount = 0; }

    /** The filters in lanes for a run of samples: `start`, `wet` once per sample, `finish`. */
    class Run
    {
    public:
        /** One sample: x is the lift signal as L, R, L, R; the weights are warm, warm, bite,
            bite and neutral in every lane. Lanes 0 and 1 of the result hold L and R of
            warm Warm(x) + bite Bite(x) + neutral x. */
        Float4 wet (Float4 x, Float4 warmAndBiteWeights, Float4 neutralWeight) noexcept
        {
            const Float4 weighted = advance (x) * warmAndBiteWeights;
            return weighted + upperHalf (weighted) + neutralWeight * x;
        }

        /** One sample through the filters alone: Warm (x) in lanes 0 and 1, Bite (x) in 2 and 3. */
        Float4 advance (Float4 x) noexcept
        {
            return shelfAndPeak.process (lowAndHighPass.process (x));
        }

    private:
        friend class Voicing;
        BiquadLanes lowAndHighPass;   // warm low-pass L, R and Bite high-pass L, R
        BiquadLanes shelfAndPeak;     // then warm shelf L, R and Bite peak L, R
    };

    Run start() const noexcept
    {
        Run run;
        run.lowAndHighPass = BiquadLanes::ofTwoStereo (warmLowPass, biteHighPass);
        run.shelfAndPeak = BiquadLanes::ofTwoStereo (warmShelf, bitePeak);
        return run;
    }

    void finish (const Run& run) noexcept
    {
        run.lowAndHighPass.storeTwoStereo (warmLowPass, biteHighPass);
        run.shelfAndPeak.storeTwoStereo (warmShelf, bitePeak);
    }

private:
    Biquad warmLowPass, warmShelf, biteHighPass, bitePeak;
    float behind[2 * maxBehind] {};
    int behindCount = 0;
};

} // namespace vx03
