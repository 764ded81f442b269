/*
 * Lifts quiet passages of a mono or stereo signal towards a threshold, with a short look-ahead.
 * prepare() sizes the delay lines and designs the fixed filters, and has to run before process()
 * and again when the sample rate changes. process() cleans the parameters, sets targets for the
 * smoothed values and cuts the buffer into chunks. For each one processChunk() delays the input,
 * measures its level, has liftPass() turn that into a moving lift in dB, and adds the filtered
 * extra signal to the delayed input. Envelopes, filter states and the write position live in
 * members, so they carry on from chunk to chunk. The SSE and scalar branches compute the same
 * formulas and have to be changed together.
 */
#include "UpStage.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define VX03_UPSTAGE_SSE 1
#else
 #define VX03_UPSTAGE_SSE 0
#endif

namespace vx03
{
namespace
{
    // Caps the inverse of the input gain at 10000. Input gains below -80 dB are therefore only
    // partly undone where the code divides by them.
    constexpr float minGainDivisor = 0.0001f;

    // +100 dBFS: far above anything a host delivers in earnest, low enough that squares,
    // filter states and lifted copies of it stay finite.
    constexpr float maxInput = 1.0e5f;

    float clampInput (float x) noexcept
    {
        // Ordinary samples leave by this first test. An infinity becomes the limit of its sign,
        // and NaN, which fails every comparison, falls through to 0.
        if (x >= -maxInput && x <= maxInput)
            return x;
        return x > maxInput ? maxInput : (x < -maxInput ? -maxInput : 0.0f);   // NaN -> 0
    }

    float finiteWithin (float value, float fallback, float lo, float hi) noexcept
    {
        // The test for finite comes first because std::clamp would hand a NaN straight through.
        return std::isfinite (value) ? std::clamp (value, lo, hi) : fallback;
    }

    // A float one-pole stalls short of a non-zero target once its step falls below half an
    // ulp (about 1e-4 relative at 48 kHz, 3.5e-4 at 192 kHz), which would leave dry-through and
    // the gains forever a hair off. Within these tolerances a smoothed value takes its target:
    // 0.004 dB for a gain, -66 dB of a crossfade for the 0..1 weights.
    constexpr float weightTolerance = 5.0e-4f;
    // Relative to the target, so the error in dB is the same at any gain: 0.001 for a target of 2.
    // Targets have to be positive, which gains made by std::exp are.
    float gainTolerance (float target) noexcept { return 5.0e-4f * target; }

    // coeff is the share of the distance covered in one sample, unlike the results of timeCoeff(),
    // which are the share that remains. With a 30 ms time constant a step from 0 to 1 needs about
    // 7.6 time constants, some 230 ms, to come within 0.0005 and take its target.
    void glide (float& value, float target, float coeff, float tolerance) noexcept
    {
        value += (target - value) * coeff;
        if (std::abs (target - value) <= tolerance)
            value = target;
    }

    // A smoothed value for each sample of a chunk; a settled one just repeats.
    void track (float& value, float target, float coeff, float tolerance, float* out, int n) noexcept
    {
        // An exact comparison is enough, because glide() assigns the target itself at the end. The
        // last value stays in the caller's variable and the next chunk continues from it.
        if (value == target)
        {
            std::fill (out, out + n, value);
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            glide (value, target, coeff, tolerance);
            out[i] = value;
        }
    }

    // The share of a distance that remains after one sample; after ms milliseconds about 37
    // percent is left. 25 ms at 48 kHz span 1200 samples and give exp(-1/1200), about 0.99917.
    float timeCoeff (double ms, double sampleRate) noexcept
    {
        return (float) std::exp (-1.0 / (ms * 0.001 * sampleRate));
    }

    // A short copy inline: a library call costs more than copying a few dozen floats.
    void copySamples (const float* source, float* dest, int count) noexcept
    {
        // Source and destination must not overlap. The loads and stores are the unaligned kind
        // because positions in the delay lines can start anywhere, and a count of 0 copies
        // nothing.
        int i = 0;
#if VX03_UPSTAGE_SSE
        for (; i + 4 <= count; i += 4)
            _mm_storeu_ps (dest + i, _mm_loadu_ps (source + i));
#endif
        for (; i < count; ++i)
            dest[i] = source[i];
    }

    // Frequencies of the fixed designs stay below Nyquist at very low rates.
    double belowNyquist (double hz, double sampleRate) noexcept
    {
        // At a rate of 500 Hz, for example, a 350 Hz design moves down to 225 Hz.
        return std::min (hz, 0.45 * sampleRate);
    }
}

UpParams UpParams::sanitised() const noexcept
{
    // A number out of range moves to the nearest end, while NaN or an infinity takes the default:
    // a ratio of 0.5 becomes 1, an infinite one becomes the default ratio. The bool members are
    // copied as they are.
    const UpParams defaults;
    UpParams p = *this;
    p.inputDb       = finiteWithin (inputDb,       defaults.inputDb,       -100.0f, 48.0f);
    p.outputDb      = finiteWithin (outputDb,      defaults.outputDb,      -100.0f, 48.0f);
    p.thresholdDb   = finiteWithin (thresholdDb,   defaults.thresholdDb,   -120.0f, 0.0f);
    p.floorDb       = finiteWithin (floorDb,       defaults.floorDb,       -120.0f, 0.0f);
    p.rangeDb       = finiteWithin (rangeDb,       defaults.rangeDb,       0.0f, 48.0f);
    p.ratio         = finiteWithin (ratio,         defaults.ratio,         1.0f, 100.0f);
    p.focus         = finiteWithin (focus,         defaults.focus,         -100.0f, 100.0f);
    p.releaseMs     = finiteWithin (releaseMs,     defaults.releaseMs,     0.0f, 1.0e6f);
    p.detectorHpfHz = finiteWithin (detectorHpfHz, defaults.detectorHpfHz, 0.0f, 1.0e5f);
    p.mix           = finiteWithin (mix,           defaults.mix,           0.0f, 1.0f);
    p.character     = std::clamp (character, 0, 2);
    return p;
}

//==============================================================================
struct UpStage::CallValues
{
    // Both run from 0 to 1 and at most one is above 0, since they come from the two signs of
    // focus: -40 gives atk 0.4 and sus 0.
    float atk, sus;
    float thresholdDb, lowerEdge, slope, rangeDb;
    bool autoRelease, runDetector;
};

void UpStage::prepare (double newSampleRate, const UpParams& params)
{
    // A rate that is zero, negative or not finite is replaced by 48 kHz, so the divisions and
    // exponentials below stay defined.
    const double fs = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 48000.0;
    // 1.5 ms of look-ahead, at least one sample: 72 at 48 kHz, 66 at 44.1 kHz.
    const int newLatency = std::max ((int) std::lround (fs * 0.0015), 1);
    // The extra slot keeps the oldest sample still needed apart from the slot that is written
    // next.
    const int newLength = newLatency + 1;

    // The only allocation; done first so that a failure leaves every field as it was.
    for (auto& line : delayLines)
        line.resize ((size_t) newLength);

    sampleRate = fs;
    latencySamples = newLatency;
    delayLength = newLength;

    peakReleaseCoeff = timeCoeff (25.0, fs);
    holdSamples = (int) (fs * 0.008);
    slowRiseCoeff = timeCoeff (20.0, fs);
    crestPeakCoeff = timeCoeff (250.0, fs);
    crestMeanCoeff = timeCoeff (300.0, fs);
    smoothingCoeff = (float) (1.0 - std::exp (-1.0 / (0.03 * fs)));
    snapCoeff = timeCoeff (0.8, fs);
    // A value no sanitised parameter can reach, so the next updateCallCoefficients() recomputes
    // both groups. They depend on the sample rate and would otherwise survive a change of it.
    cachedFocus = cachedReleaseMs = 1.0e30f;

    resetSignalState();

    // Differs by at least 1 from any sanitised frequency, which makes the next process() call set
    // up the detector filter for the new rate.
    detectorFilterHz = -1.0f;

    lowPassCoefficients (warmLowPass, fs, std::min (0.45 * fs, 4200.0), 0.7071);
    lowShelfCoefficients (warmShelf, fs, belowNyquist (220.0, fs), 2.5);
    highPassCoefficients (biteHighPass, fs, belowNyquist (350.0, fs), 0.7071);
    peakingCoefficients (bitePeak, fs, std::min (0.4 * fs, 2800.0), 0.9, 4.0);

    // Snapping starts the gains and weights on their targets, so playback doesn't begin with a
    // fade from earlier settings.
    setTargets (params, true);
    clearHistogram();
}

// Clears what the audio has left behind: delay lines, envelopes, gate and filter states. The
// smoothed gains and weights, their targets and the histogram stay, so a reset in the middle of
// playback causes no new glide.
void UpStage::resetSignalState() noexcept
{
    for (auto& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;

    peakEnvelope = heldPeak = 0.0f;
    holdCounter = 0;
    slowEnvelope = transientScore = liftDb = 0.0f;
    crestPeak = crestMeanSquare = 0.0f;
    sampleCounter = 0;
    gateOpen = false;
    // In dB per second, the starting speed of the automatic release until the crest factor moves
    // it.
    autoRate = 40.0f;

    for (auto* f : { &detectorFilter, &warmLowPass, &warmShelf, &biteHighPass, &bitePeak })
        f->resetState();
}

bool UpStage::hasFiniteState() const noexcept
{
    // One test covers all eight values: an infinity or NaN in any of them makes the sum infinite
    // or NaN, and opposite infinities add up to NaN.
    const float sum = peakEnvelope + heldPeak + slowEnvelope + transientScore + liftDb
                    + crestPeak + crestMeanSquare + autoRate;
    return std::isfinite (sum)
        && detectorFilter.hasFiniteState() && warmLowPass.hasFiniteState() && warmShelf.hasFiniteState()
        && biteHighPass.hasFiniteState() && bitePeak.hasFiniteState();
}

void UpStage::setTargets (const UpParams& params, bool snap) noexcept
{
    applyTargets (params.sanitised(), snap);
}

void UpStage::applyTargets (const UpParams& p, bool snap) noexcept
{
    // The exponential runs only when the dB value has changed. The factor is ln(10) / 20, so 6 dB
    // gives a gain of about 1.995.
    if (p.inputDb != cachedInputDb)
    {
        cachedInputDb = p.inputDb;
        inGainTarget = std::exp (p.inputDb * 0.115129255f);
    }
    if (p.outputDb != cachedOutputDb)
    {
        cachedOutputDb = p.outputDb;
        outGainTarget = std::exp (p.outputDb * 0.115129255f);
    }

    mixTarget = p.mix;
    dryThroughTarget = p.dryThrough ? 1.0f : 0.0f;
    gainLink = p.gainLink ? 1.0f : 0.0f;

    // character is 0, 1 or 2 once sanitised, so exactly one of the three targets is 1. They glide
    // with the same coefficient, and a change becomes a crossfade.
    warmTarget    = p.character == 0 ? 1.0f : 0.0f;
    neutralTarget = p.character == 1 ? 1.0f : 0.0f;
    biteTarget    = p.character == 2 ? 1.0f : 0.0f;

    // Copying the targets makes every pair exactly equal, which the code later reads as settled.
    if (snap)
    {
        inGain = inGainTarget;
        outGain = outGainTarget;
        mix = mixTarget;
        dryThrough = dryThroughTarget;
        warmWeight = warmTarget;
        neutralWeight = neutralTarget;
        biteWeight = biteTarget;
    }
}

void UpStage::updateCallCoefficients (const UpParams& p) noexcept
{
    if (p.focus != cachedFocus)
    {
        cachedFocus = p.focus;
        const float atk = std::max (-p.focus, 0.0f) * 0.01f;
        const float sus = std::max (p.focus, 0.0f) * 0.01f;
        // The quick fall of the lift takes 0.3 ms at focus 0 or above and slows to 6.3 ms at -100.
        // The transient score lasts longer as focus leaves 0 either way: at -50 the fall is 3.3 ms
        // and the score decays over 18 ms.
        const float fallFastMs = 0.3f + 6.0f * atk;
        fallFastCoeff = timeCoeff (fallFastMs, sampleRate);
        fallSlowCoeff = timeCoeff (std::max (35.0f, fallFastMs), sampleRate);
        scoreDecayCoeff = timeCoeff (6.0f + 24.0f * std::max (atk, sus), sampleRate);
    }

    if (p.releaseMs != cachedReleaseMs)
    {
        cachedReleaseMs = p.releaseMs;
        // Releases under 5 ms act as 5 ms; a setting of 0 does too.
        releaseCoeff = timeCoeff (std::max (p.releaseMs, 5.0f), sampleRate);
    }
}

void UpStage::clearHistogram() noexcept
{
    std::fill (std::begin (histogram), std::end (histogram), 0);
}

void UpStage::decayHistogram() noexcept
{
    // Takes an eighth off each bin, so older levels count for less after every call: 80 becomes
    // 70.
    for (auto& bin : histogram)
        bin -= bin / 8;
}

void UpStage::process (float* left, float* right, int numSamples, const UpParams& params, UpStats& stats) noexcept
{
    // Set before the early return below, so a call without audio reports 0 and not the value of
    // the call before.
    stats.peakLiftDb = 0.0f;

    const UpParams p = params.sanitised();
    applyTargets (p, false);

    // Changes of up to 0.5 Hz are ignored to spare a redesign. The stored frequency moves only
    // with a redesign, so slow drift still adds up until it crosses the limit. Below 1 Hz the
    // filter is bypassed and needs no coefficients.
    if (std::abs (p.detectorHpfHz - detectorFilterHz) > 0.5f)
    {
        detectorFilterHz = p.detectorHpfHz;
        if (detectorFilterHz >= 1.0f)
            highPassCoefficients (detectorFilter, sampleRate, belowNyquist (detectorFilterHz, sampleRate), 0.7071);
    }

    updateCallCoefficients (p);

    CallValues cv;
    cv.atk = std::max (-p.focus, 0.0f) * 0.01f;
    cv.sus = std::max (p.focus, 0.0f) * 0.01f;
    cv.thresholdDb = p.thresholdDb;
    // The lower edge of the lifted region lies at least 6 dB under the threshold: with a threshold
    // of -30, a floor of -20 gives -36 and a floor of -60 gives -60.
    cv.lowerEdge = std::min (p.thresholdDb - 6.0f, p.floorDb);
    // The dB of lift for each dB below the threshold: ratio 2 gives 0.5, so a level 10 dB under
    // gets 5 dB, and ratio 1 gives 0, no lift at all.
    cv.slope = 1.0f - 1.0f / std::max (p.ratio, 1.0f);
    cv.rangeDb = std::max (p.rangeDb, 0.0f);
    cv.autoRelease = p.releaseMs >= autoReleaseMs;
    cv.runDetector = detectorFilterHz >= 1.0f;

    // Leaves the buffer untouched when there is nothing to process or the delay lines are shorter
    // than delayLength. right may be null, which means mono.
    if (numSamples < 1 || left == nullptr
        || std::min (delayLines[0].size(), delayLines[1].size()) < (size_t) delayLength)
        return;

    float peakLift = 0.0f;
    // The chunk size bounds the stack arrays of processChunk(). peakLift is passed along by
    // reference and ends as the maximum over the whole call.
    for (int done = 0; done < numSamples; done += chunkSize)
        processChunk (left + done, right != nullptr ? right + done : nullptr,
                      std::min (chunkSize, numSamples - done), cv, peakLift);

    stats.peakLiftDb = peakLift;
}

template <bool attackFocus, bool autoRelease>
void UpStage::liftPass (int n, const CallValues& cv, const float* levelDb, const float* detector,
                        const float* instantScore, const float* staticTarget,
                        float* lift, float& peakLift) noexcept
{
    // With attack focus off (atk 0) its terms are exactly 0 or 1 and drop out; otherwise sus is 0.
    {
        // The automatic release speed is in dB per second, and this turns it into dB per sample.
        const float invFs = (float) (1.0 / sampleRate);
        // Two levels, 4 dB apart, keep the gate from chattering: with a lower edge of -60 it opens
        // above -58, closes below -62 and keeps its state in between.
        const float openAbove = cv.lowerEdge + 2.0f, closeBelow = cv.lowerEdge - 2.0f;
        // The 0.9 leaves a tenth of the lift at full attack focus when no transient is present; a
        // score of 1 restores all of it.
        const float atkWeight = 0.9f * cv.atk;
        // Locals: the output arrays could alias members, which would otherwise be reloaded
        // after every store.
        const float fallSlow = fallSlowCoeff, snap = snapCoeff, release = releaseCoeff, scoreDecay = scoreDecayCoeff;
        const float crestPeakC = crestPeakCoeff, crestMeanC = crestMeanCoeff, crestMeanIn = 1.0f - crestMeanCoeff;
        // These differences let a score of 0 to 1 blend two coefficients. At 0 the lift falls with
        // the 35 ms constant; at 1 it falls with the quick one, so a hit soon pushes down the lift
        // that built up before it.
        const float fallSpread = fallFastCoeff - fallSlowCoeff, releaseSpread = snapCoeff - releaseCoeff;
        std::uint32_t crestCounter = sampleCounter;
        float ts = transientScore, L = liftDb, cp = crestPeak, cm = crestMeanSquare, rate = autoRate;
        bool open = gateOpen;

        for (int i = 0; i < n; ++i)
        {
            const float level = levelDb[i];
            const float v = detector[i];

            // The score jumps up at once and then decays, so the weighting outlasts the hit that
            // caused it.
            ts = std::max (ts * scoreDecay, instantScore[i]);
            const float w = ts;

            if (level > openAbove)
                open = true;
            else if (level < closeBelow)
                open = false;

            // A closed gate asks for no lift, and the lift then glides to 0 through the falling
            // branch instead of being cut off.
            const float target = open ? staticTarget[i] : 0.0f;

            // Sustain focus takes lift away from transients: a target of 8 dB, a score of 0.5 and
            // sus 0.6 give 8 * (1 - 0.3) = 5.6 dB. Attack focus does the opposite and holds lift
            // back where the score is low.
            const float A = attackFocus ? target * (1.0f - (1.0f - w) * atkWeight)
                                        : target * (1.0f - w * cv.sus);

            // Both directions are computed and one is picked: the lift crosses its target
            // often, and a branch on it would be mispredicted as often.
            const float falling = A + (L - A) * (fallSlow + w * fallSpread);
            float rising;
            if (autoRelease)
            {
                // A straight climb in dB that stops at the target. At 40 dB per second, 8 dB take
                // 200 ms.
                const float slew = std::min (L + rate * invFs, A);
                if (attackFocus)
                {
                    // Under attack focus the climb may follow a 0.8 ms approach, weighted by score
                    // and focus. The maximum with slew ensures this blend is never slower than the
                    // plain climb.
                    const float quick = A + (L - A) * snap;
                    rising = slew + (std::max (slew, quick) - slew) * w * cv.atk;
                }
                else
                {
                    rising = slew;
                }
            }
            else
            {
                // With a set release time the lift closes in exponentially. Attack focus moves the
                // coefficient towards the 0.8 ms one during a transient.
                rising = A + (L - A) * (attackFocus ? release + releaseSpread * w * cv.atk : release);
            }
            L = L > A ? falling : rising;
            // Ends the exponential tail at an exact 0, which the gain stage later tests for to
            // leave the audio untouched.
            L = L < 1.0e-5f ? 0.0f : L;

            lift[i] = L;
            peakLift = peakLift > L ? peakLift : L;

            // The peak follower rises at once and decays over 250 ms; the mean square averages
            // over 300 ms. Both use the raw detector value, without the peak hold.
            cp = v > cp ? v : v + (cp - v) * crestPeakC;
            cm = crestMeanIn * v * v + crestMeanC * cm;
            // Every 16th sample is enough for this slow value and spares a root and a logarithm on
            // the others. The counter carries over between calls, so the spacing doesn't depend on
            // how the audio is cut up.
            if ((crestCounter & 15u) == 0)
            {
                const float rms = std::sqrt (cm);
                // A near-silent signal has no usable ratio and counts as a crest factor of 12 dB,
                // the middle of the range below.
                const float crestDb = rms > 1.0e-5f ? fastmath::gainToDb (std::max (cp / rms, 1.0e-6f)) : 12.0f;
                const float x = std::clamp ((crestDb - 6.0f) / 12.0f, 0.0f, 1.0f);
                // Moves 2 percent of the way to the wanted speed: 20 dB per second at a crest
                // factor of 6 dB or less, 70 at 12 dB, 120 from 18 dB. Signals with strong peaks
                // thus recover faster.
                rate += 0.02f * (20.0f + 100.0f * x - rate);
            }
            ++crestCounter;
        }

        // The locals go back to the members for the next chunk.
        sampleCounter = crestCounter;
        transientScore = ts;
        liftDb = L;
        crestPeak = cp;
        crestMeanSquare = cm;
        autoRate = rate;
        gateOpen = open;
    }
}

void UpStage::processChunk (float* left, float* right, int n, const CallValues& cv, float& peakLift) noexcept
{
    // n runs from 1 to chunkSize. The loops that step by four also write up to the next multiple
    // of four, so chunkSize has to be a multiple of four, and the aligned loads need the 16-byte
    // alignment.
    alignas (16) float gainIn[chunkSize], detector[chunkSize], levelDb[chunkSize];
    alignas (16) float liftSignal[2 * chunkSize];

    // Read four samples at a time, so the lanes past n must hold something defined.
    alignas (16) float envelope[chunkSize], slow[chunkSize], lift[chunkSize], delayed[2 * chunkSize];   // delayed: L, R pairs
    // With n = 6 this clears lanes 4 to 7. Pass 1 and liftPass() then overwrite 4 and 5, and 6 and
    // 7 keep their zeros.
    for (int i = n & ~3; i < std::min ((n + 3) & ~3, (int) chunkSize); ++i)
        envelope[i] = slow[i] = lift[i] = 0.0f;

    const float sc = smoothingCoeff;

    // The input gain for each sample: constant once it has settled on its target.
    if (inGain == inGainTarget)
    {
        std::fill (gainIn, gainIn + n, inGain);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            glide (inGain, inGainTarget, sc, gainTolerance (inGainTarget));
            gainIn[i] = inGain;
        }
    }

    // Input gain and look-ahead. With a delay line one longer than the look-ahead, the first
    // `latency` samples of a chunk come out of the line and the rest out of the chunk itself;
    // the chunk's samples then go into the line.
    alignas (16) float gainedL[chunkSize], gainedR[chunkSize], delayedL[chunkSize], delayedR[chunkSize];
    alignas (16) float gainedPairs[2 * chunkSize];   // L, R
    {
        int i = 0;
#if VX03_UPSTAGE_SSE
        const __m128 limit = _mm_set1_ps (maxInput), negativeLimit = _mm_set1_ps (-maxInput);
        const auto clamped = [&] (__m128 x)   // NaN -> 0
        {
            return _mm_and_ps (_mm_cmpord_ps (x, x), _mm_min_ps (_mm_max_ps (x, negativeLimit), limit));
        };
        for (; i + 4 <= n; i += 4)
        {
            const __m128 g = _mm_load_ps (gainIn + i);
            const __m128 xl = clamped (_mm_loadu_ps (left + i));
            const __m128 gl = _mm_mul_ps (g, xl);
            // In mono the left input also feeds the right lane, so the code after it needs no
            // separate case; only the final store checks for a right buffer.
            const __m128 gr = _mm_mul_ps (g, right != nullptr ? clamped (_mm_loadu_ps (right + i)) : xl);
            _mm_store_ps (gainedL + i, gl);
            _mm_store_ps (gainedR + i, gr);
            // Interleaved L and R let the detector fetch both channels of a sample with a single
            // 8-byte load.
            _mm_store_ps (gainedPairs + 2 * i, _mm_unpacklo_ps (gl, gr));
            _mm_store_ps (gainedPairs + 2 * i + 4, _mm_unpackhi_ps (gl, gr));
        }
#endif
        for (; i < n; ++i)
        {
            const float xl = clampInput (left[i]);
            gainedPairs[2 * i] = gainedL[i] = gainIn[i] * xl;
            gainedPairs[2 * i + 1] = gainedR[i] = gainIn[i] * (right != nullptr ? clampInput (right[i]) : xl);
        }

        float* lineL = delayLines[0].data();
        float* lineR = delayLines[1].data();
        const int length = delayLength, latency = latencySamples;
        const int fromLine = std::min (n, latency);

        // With a latency of 72, a length of 73 and the write position at 10, r is -62 and wraps to
        // 11, the sample written 72 steps ago.
        int r = writeIndex - latency;
        if (r < 0)
            r += length;
        const auto copyOut = [&] (const float* line, float* dest)
        {
            // The run may cross the end of the ring and is then copied in two pieces: from
            // position 11 of 73, a run of 72 gives 62 and then 10 samples.
            const int first = std::min (fromLine, length - r);
            copySamples (line + r, dest, first);
            copySamples (line, dest + first, fromLine - first);
        };
        // The line has to be read before copyIn() runs, since the new samples overwrite the oldest
        // ones first.
        copyOut (lineL, delayedL);
        copyOut (lineR, delayedR);
        copySamples (gainedL, delayedL + fromLine, n - fromLine);
        copySamples (gainedR, delayedR + fromLine, n - fromLine);
        for (int k = n; k < std::min ((n + 3) & ~3, (int) chunkSize); ++k)
            delayedL[k] = delayedR[k] = 0.0f;   // read four at a time below

        const int w = writeIndex;
        const auto copyIn = [&] (const float* source, float* line)
        {
            // Only the last `length` samples of a long chunk survive in the line.
            const int count = std::min (n, length);
            // Skipping n - count samples in both source and ring leaves the line as if every
            // sample had been written in turn.
            const int start = (w + (n - count)) % length;
            const int first = std::min (count, length - start);
            copySamples (source + (n - count), line + start, first);
            copySamples (source + (n - count) + first, line, count - first);
        };
        copyIn (gainedL, lineL);
        copyIn (gainedR, lineR);
        writeIndex = (w + n) % length;
    }

    // Pass 1: detector and the two envelopes.
    {
        float pe = peakEnvelope, hp = heldPeak, se = slowEnvelope;
        int hc = holdCounter;
        const int hold = holdSamples;
        const float peakRelease = peakReleaseCoeff, slowRise = slowRiseCoeff;

#if VX03_UPSTAGE_SSE
        const __m128 db0 = _mm_set1_ps (detectorFilter.b0), db1 = _mm_set1_ps (detectorFilter.b1),
                     db2 = _mm_set1_ps (detectorFilter.b2), da1 = _mm_set1_ps (detectorFilter.a1),
                     da2 = _mm_set1_ps (detectorFilter.a2);
        __m128 ds1 = _mm_setr_ps (detectorFilter.s1[0], detectorFilter.s1[1], 0.0f, 0.0f);
        __m128 ds2 = _mm_setr_ps (detectorFilter.s2[0], detectorFilter.s2[1], 0.0f, 0.0f);
        const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
#endif

        for (int i = 0; i < n; ++i)
        {
#if VX03_UPSTAGE_SSE
            // Loads one L, R pair into the lower two lanes and sets the upper two to zero.
            __m128 h = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (gainedPairs + 2 * i)));
            if (cv.runDetector)
            {
                // One biquad step for both channels at once. The output is computed first, because
                // both state updates use it.
                const __m128 y = _mm_add_ps (_mm_mul_ps (db0, h), ds1);
                ds1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (db1, h), _mm_mul_ps (da1, y)), ds2);
                ds2 = _mm_sub_ps (_mm_mul_ps (db2, h), _mm_mul_ps (da2, y));
                h = y;
            }
            h = _mm_and_ps (h, absMask);
            // The louder channel sets the level for both. They get the same lift, and the stereo
            // balance stays as it was.
            const float v = _mm_cvtss_f32 (_mm_max_ss (_mm_shuffle_ps (h, h, 1), h));
#else
            float hl = gainedL[i], hr = gainedR[i];
            if (cv.runDetector)
                detectorFilter.processPair (hl, hr);
            const float v = std::max (std::abs (hl), std::abs (hr));
#endif
            detector[i] = v;

            // A new peak is held for 8 ms, 384 samples at 48 kHz, before the value drops to the
            // current sample. That spans the half-cycle of a 62.5 Hz tone, so the envelope doesn't
            // sag between the crests of low notes.
            if (v >= hp)
            {
                hp = v;
                hc = hold;
            }
            else if (hc <= 0)
            {
                hp = v;
            }
            else
            {
                --hc;
            }

            // The envelope takes a higher peak at once and falls back with a 25 ms constant.
            pe = hp > pe ? hp : hp + (pe - hp) * peakRelease;
            // The slow envelope does the reverse: it rises over 20 ms and drops at once, so it
            // never exceeds the peak envelope. The distance between them shows how sudden a rise
            // is.
            se = pe > se ? pe + (se - pe) * slowRise : pe;

            envelope[i] = pe;
            slow[i] = se;
        }

#if VX03_UPSTAGE_SSE
        alignas (16) float st[4];
        _mm_store_ps (st, ds1);
        detectorFilter.s1[0] = st[0];
        detectorFilter.s1[1] = st[1];
        _mm_store_ps (st, ds2);
        detectorFilter.s2[0] = st[0];
        detectorFilter.s2[1] = st[1];
#endif

        peakEnvelope = pe;
        heldPeak = hp;
        slowEnvelope = se;
        holdCounter = hc;
    }

#if VX03_UPSTAGE_SSE
    for (int i = 0; i < n; i += 4)
    {
        const __m128 e = _mm_load_ps (envelope + i);
        // 6.0206 times log2 equals 20 times log10, so 0.5 gives about -6.02 dB. The lower limit
        // keeps zero out of the logarithm; those lanes are replaced by -120 below.
        const __m128 dB = _mm_mul_ps (_mm_set1_ps (6.0205999132796239f), fastmath::log2 (_mm_max_ps (e, _mm_set1_ps (1.0e-30f))));
        const __m128 audible = _mm_cmpgt_ps (e, _mm_set1_ps (1.0e-6f));
        _mm_store_ps (levelDb + i, _mm_or_ps (_mm_and_ps (audible, dB), _mm_andnot_ps (audible, _mm_set1_ps (-120.0f))));
    }
#else
    for (int i = 0; i < n; ++i)
        levelDb[i] = envelope[i] > 1.0e-6f ? fastmath::gainToDb (envelope[i]) : -120.0f;
#endif

    // Histogram: one entry for every sample whose count since construction is a multiple of 32.
    // It takes the exact level, which lands on whole-dB bin edges.
    {
        // Finds the first sample of the chunk that is due: a counter of 0 gives index 31, the 32nd
        // sample, and a counter of 40 gives 23, which is number 64. The counter may wrap, since
        // 2^32 is a multiple of 32.
        const int first = (int) ((32u - (histogramCounter + 1u) % 32u) % 32u);
        for (int i = first; i < n; i += 32)
        {
            const float pe = envelope[i];
            const float exactDb = pe > 1.0e-6f ? 20.0f * std::log10 (pe) : -120.0f;
            // Bins are 1 dB wide: -30.5 dB gives 65.5 and lands in bin 65. Levels of -95 dB or
            // less are not counted, and levels above the top go into the last bin.
            if (exactDb > -95.0f)
                ++histogram[std::min (std::max ((int) (exactDb + 96.0f), 0), numHistogramBins - 1)];
        }
        histogramCounter += (std::uint32_t) n;
    }

    // Per sample and independent of any state: the instant transient score and the static
    // lift that the gain computer asks for while the gate is open.
    alignas (16) float instantScore[chunkSize], staticTarget[chunkSize];
    {
        // The lift bends into its limit over 3 dB. With a range of 9 dB, a curve value of 9 is
        // reduced by 1.5 * 1.5 / 6 = 0.375 to 8.625, and from 10.5 on it is exactly 9.
        const float rangeKneeLow = cv.rangeDb - 1.5f, rangeKneeHigh = cv.rangeDb + 1.5f;
#if VX03_UPSTAGE_SSE
        const __m128 threshold = _mm_set1_ps (cv.thresholdDb), slope = _mm_set1_ps (cv.slope);
        const __m128 range = _mm_set1_ps (cv.rangeDb), kneeLow = _mm_set1_ps (rangeKneeLow), kneeHigh = _mm_set1_ps (rangeKneeHigh);
        const __m128 lowerEdge = _mm_set1_ps (cv.lowerEdge), zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
        const __m128 three = _mm_set1_ps (3.0f);
        // Reciprocals in place of the divisions (within an ulp; a division costs several
        // multiplications here).
        const __m128 sixth = _mm_set1_ps (1.0f / 6.0f), twelfth = _mm_set1_ps (1.0f / 12.0f);
        // Takes a where the mask is set and b elsewhere. Both sides are always computed, so each
        // must be harmless in the lanes that drop it.
        const auto select = [] (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };
        const auto clamp01 = [&] (__m128 x) { return _mm_min_ps (_mm_max_ps (x, zero), one); };

        for (int i = 0; i < n; i += 4)
        {
            const __m128 level = _mm_load_ps (levelDb + i);
            const __m128 pe = _mm_load_ps (envelope + i);

            // s is 0 until the peak stands 2 dB above the slow envelope, and 1 from 8 dB.
            const __m128 slowRef = _mm_max_ps (_mm_load_ps (slow + i), _mm_set1_ps (1.0e-6f));
            const __m128 slowDb = _mm_mul_ps (_mm_set1_ps (6.0205999132796239f), fastmath::log2 (slowRef));
            const __m128 score = clamp01 (_mm_mul_ps (_mm_sub_ps (_mm_sub_ps (level, slowDb), _mm_set1_ps (2.0f)), sixth));
            // No score below -100 dBFS, nor until the peak exceeds the slow envelope by the factor
            // 1.2589, which is 2 dB.
            const __m128 scoring = _mm_and_ps (_mm_cmpgt_ps (pe, _mm_set1_ps (1.0e-5f)),
                                               _mm_cmpgt_ps (pe, _mm_mul_ps (slowRef, _mm_set1_ps (1.2589254f))));
            _mm_store_ps (instantScore + i, _mm_and_ps (scoring, score));

            // u is the distance below the threshold in dB. Within 3 dB either side a parabola
            // joins no lift to the straight slope: with slope 0.5, u = 0 gives 0.5 * 9 / 12 =
            // 0.375 dB, and at u = 3 both formulas give 1.5.
            const __m128 u = _mm_sub_ps (threshold, level);
            const __m128 q = _mm_add_ps (u, three);
            const __m128 knee = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (slope, q), q), twelfth);
            __m128 curve = select (_mm_cmpge_ps (u, three), _mm_mul_ps (slope, u),
                                  _mm_and_ps (_mm_cmpgt_ps (u, _mm_set1_ps (-3.0f)), knee));
            const __m128 over = _mm_sub_ps (curve, kneeLow);
            const __m128 soft = _mm_sub_ps (curve, _mm_mul_ps (_mm_mul_ps (over, over), sixth));
            curve = select (_mm_cmpgt_ps (curve, kneeHigh), range, select (_mm_cmpgt_ps (curve, kneeLow), soft, curve));
            // Needed for small ranges as well: with a range of 0 the knee formula turns a curve of
            // 0 into -0.375, which this brings back to 0.
            curve = _mm_max_ps (_mm_min_ps (curve, range), zero);

            // Fades the lift out towards the lower edge with a smooth step over 8 dB, so noise
            // near the floor isn't raised in full. With an edge of -60, a level of -56 gives f =
            // 0.5 and half the lift.
            const __m128 f = clamp01 (_mm_mul_ps (_mm_sub_ps (level, lowerEdge), _mm_set1_ps (0.125f)));
            _mm_store_ps (staticTarget + i, _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (curve, f), f),
                                                        _mm_sub_ps (three, _mm_mul_ps (_mm_set1_ps (2.0f), f))));
        }
#else
        // The same score, knees and fade as the vector loop, one sample at a time.
        for (int i = 0; i < n; ++i)
        {
            const float level = levelDb[i], pe = envelope[i];
            const float slowRef = std::max (slow[i], 1.0e-6f);
            instantScore[i] = (pe > 1.0e-5f && pe > slowRef * 1.2589254f)
                                ? std::clamp ((level - fastmath::gainToDb (slowRef) - 2.0f) / 6.0f, 0.0f, 1.0f)
                                : 0.0f;

            const float u = cv.thresholdDb - level;
            float lift = u >= 3.0f ? cv.slope * u : (u > -3.0f ? cv.slope * (u + 3.0f) * (u + 3.0f) / 12.0f : 0.0f);
            if (lift > rangeKneeHigh)
                lift = cv.rangeDb;
            else if (lift > rangeKneeLow)
                lift = lift - (lift - rangeKneeLow) * (lift - rangeKneeLow) / 6.0f;
            lift = std::max (std::min (lift, cv.rangeDb), 0.0f);
            const float f = std::clamp ((level - cv.lowerEdge) / 8.0f, 0.0f, 1.0f);
            staticTarget[i] = lift * f * f * (3.0f - 2.0f * f);
        }
#endif
    }

    // Pass 2: transient weight, gate, focus weighting, ballistics, crest factor and histogram.
    if (cv.atk > 0.0f)
        cv.autoRelease ? liftPass<true, true> (n, cv, levelDb, detector, instantScore, staticTarget, lift, peakLift)
                       : liftPass<true, false> (n, cv, levelDb, detector, instantScore, staticTarget, lift, peakLift);
    else
        cv.autoRelease ? liftPass<false, true> (n, cv, levelDb, detector, instantScore, staticTarget, lift, peakLift)
                       : liftPass<false, false> (n, cv, levelDb, detector, instantScore, staticTarget, lift, peakLift);

    // The lift signal (gain - 1) times the delayed input. No lift adds exactly nothing, so
    // unlifted audio passes bit for bit.
#if VX03_UPSTAGE_SSE
    for (int i = 0; i < n; i += 4)
    {
        const __m128 L = _mm_load_ps (lift + i);
        // The factor is log2(10) / 20, which turns dB into a power of two: 6.02 dB gives a gain of
        // 2.
        const __m128 gain = fastmath::exp2 (_mm_mul_ps (L, _mm_set1_ps (0.16609640474436813f)));
        // The mask makes the factor an exact 0 without lift, whatever rounding exp2 leaves around
        // 1.
        const __m128 g = _mm_and_ps (_mm_cmpgt_ps (L, _mm_setzero_ps()), _mm_sub_ps (gain, _mm_set1_ps (1.0f)));
        const __m128 dl = _mm_load_ps (delayedL + i), dr = _mm_load_ps (delayedR + i);
        const __m128 lo = _mm_unpacklo_ps (dl, dr), hi = _mm_unpackhi_ps (dl, dr);
        _mm_store_ps (delayed + 2 * i, lo);
        _mm_store_ps (delayed + 2 * i + 4, hi);
        _mm_store_ps (liftSignal + 2 * i, _mm_mul_ps (_mm_unpacklo_ps (g, g), lo));
        _mm_store_ps (liftSignal + 2 * i + 4, _mm_mul_ps (_mm_unpackhi_ps (g, g), hi));
    }
#else
    for (int i = 0; i < n; ++i)
    {
        const float g = lift[i] > 0.0f ? fastmath::dbToGain (lift[i]) - 1.0f : 0.0f;
        delayed[2 * i] = delayedL[i];
        delayed[2 * i + 1] = delayedR[i];
        liftSignal[2 * i] = g * delayedL[i];
        liftSignal[2 * i + 1] = g * delayedR[i];
    }
#endif

    // Pass 3: the voicing filters, then mix, output gain and dry-through. Filter lanes: warm
    // low-pass L, R and Bite high-pass L, R, then warm shelf L, R and Bite peak L, R. All four
    // run whatever the weights so that a change of character crossfades without a click.
    // Per channel: wet = (warm weight * warm + bite weight * bite) + neutral weight * lift signal;
    // y = k (delayed + mix * wet); out = y + (delayed / input gain - y) * dry-through.
    const bool linked = gainLink > 0.5f;
    // Any value still short of its target sends the chunk through the sample-by-sample branch.
    const bool settled = inGain == inGainTarget && outGain == outGainTarget && mix == mixTarget
                      && dryThrough == dryThroughTarget && warmWeight == warmTarget
                      && neutralWeight == neutralTarget && biteWeight == biteTarget;

#if VX03_UPSTAGE_SSE
    {
        // Puts a warm coefficient in lanes 0 and 1 and a Bite one in lanes 2 and 3, so one filter
        // step serves two filters on two channels.
        const auto pairOf = [] (float a, float b) { return _mm_setr_ps (a, a, b, b); };
        const __m128 b0A = pairOf (warmLowPass.b0, biteHighPass.b0), b1A = pairOf (warmLowPass.b1, biteHighPass.b1),
                     b2A = pairOf (warmLowPass.b2, biteHighPass.b2), a1A = pairOf (warmLowPass.a1, biteHighPass.a1),
                     a2A = pairOf (warmLowPass.a2, biteHighPass.a2);
        const __m128 b0B = pairOf (warmShelf.b0, bitePeak.b0), b1B = pairOf (warmShelf.b1, bitePeak.b1),
                     b2B = pairOf (warmShelf.b2, bitePeak.b2), a1B = pairOf (warmShelf.a1, bitePeak.a1),
                     a2B = pairOf (warmShelf.a2, bitePeak.a2);
        __m128 s1A = _mm_setr_ps (warmLowPass.s1[0], warmLowPass.s1[1], biteHighPass.s1[0], biteHighPass.s1[1]);
        __m128 s2A = _mm_setr_ps (warmLowPass.s2[0], warmLowPass.s2[1], biteHighPass.s2[0], biteHighPass.s2[1]);
        __m128 s1B = _mm_setr_ps (warmShelf.s1[0], warmShelf.s1[1], bitePeak.s1[0], bitePeak.s1[1]);
        __m128 s2B = _mm_setr_ps (warmShelf.s2[0], warmShelf.s2[1], bitePeak.s2[0], bitePeak.s2[1]);

        // Two biquads in series in every lane. The second takes the first one's output yA, and
        // both keep their state in registers until the loop has ended.
        const auto voice = [&] (__m128 x)
        {
            const __m128 yA = _mm_add_ps (_mm_mul_ps (b0A, x), s1A);
            s1A = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1A, x), _mm_mul_ps (a1A, yA)), s2A);
            s2A = _mm_sub_ps (_mm_mul_ps (b2A, x), _mm_mul_ps (a2A, yA));

            const __m128 yB = _mm_add_ps (_mm_mul_ps (b0B, yA), s1B);
            s1B = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1B, yA), _mm_mul_ps (a1B, yB)), s2B);
            s2B = _mm_sub_ps (_mm_mul_ps (b2B, yA), _mm_mul_ps (a2B, yB));
            return yB;
        };
        const auto liftPair = [&] (int i)   // lift signal L, R, L, R
        {
            return _mm_castpd_ps (_mm_load1_pd (reinterpret_cast<const double*> (liftSignal + 2 * i)));
        };

        const auto mixOne = [&] (int i, __m128 weights, __m128 neutral, __m128 mixAmount, __m128 k, __m128 inverse, __m128 dry)
        {
            const __m128 x = liftPair (i);
            const __m128 weighted = _mm_mul_ps (voice (x), weights);
            // movehl brings the Bite lanes down onto the warm ones, so lanes 0 and 1 hold the
            // voiced sum for L and R. The upper lanes are not used after this.
            const __m128 wet = _mm_add_ps (_mm_add_ps (weighted, _mm_movehl_ps (weighted, weighted)),
                                           _mm_mul_ps (neutral, x));
            const __m128 d = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (delayed + 2 * i)));
            const __m128 y = _mm_mul_ps (k, _mm_add_ps (d, _mm_mul_ps (mixAmount, wet)));
            // With dry at 1 the processed y cancels and the delayed input divided by the input
            // gain remains. It is still late by the look-ahead, so both paths stay aligned in
            // time.
            const __m128 out = _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (d, inverse), y), dry));

            // The buffers are overwritten only here, after the whole chunk has been read, which is
            // what makes in-place processing work.
            left[i] = _mm_cvtss_f32 (out);
            if (right != nullptr)
                right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
        };

        if (settled)
        {
            const float inverseIn = 1.0f / std::max (inGain, minGainDivisor);
            const __m128 weights = pairOf (warmWeight, biteWeight);
            const __m128 neutral = _mm_set1_ps (neutralWeight), mixAmount = _mm_set1_ps (mix);
            // With the gains linked the output also undoes the input gain: an input gain of 2 and
            // an output gain of 1 give k = 0.5, so the input gain changes how much is lifted but
            // not the overall level.
            const __m128 k = _mm_set1_ps (linked ? outGain * inverseIn : outGain);
            const __m128 inverse = _mm_set1_ps (inverseIn), dry = _mm_set1_ps (dryThrough);

            for (int i = 0; i < n; ++i)
                mixOne (i, weights, neutral, mixAmount, k, inverse, dry);
        }
        else
        {
            // Something glides: every value sample by sample (the same arithmetic as above, so
            // where a glide ends makes no difference).
            alignas (16) float outGains[chunkSize], mixes[chunkSize], dries[chunkSize];
            alignas (16) float warms[chunkSize], neutrals[chunkSize], bites[chunkSize], inverses[chunkSize];
            // Each value is tracked on its own; those already on target just fill their array with
            // a constant.
            track (outGain, outGainTarget, sc, gainTolerance (outGainTarget), outGains, n);
            track (mix, mixTarget, sc, weightTolerance, mixes, n);
            track (dryThrough, dryThroughTarget, sc, weightTolerance, dries, n);
            track (warmWeight, warmTarget, sc, weightTolerance, warms, n);
            track (neutralWeight, neutralTarget, sc, weightTolerance, neutrals, n);
            track (biteWeight, biteTarget, sc, weightTolerance, bites, n);
            for (int i = 0; i < n; ++i)
                inverses[i] = 1.0f / std::max (gainIn[i], minGainDivisor);

            for (int i = 0; i < n; ++i)
            {
                const __m128 inverse = _mm_load1_ps (inverses + i);
                const __m128 og = _mm_load1_ps (outGains + i);
                mixOne (i, _mm_movelh_ps (_mm_load1_ps (warms + i), _mm_load1_ps (bites + i)),
                        _mm_load1_ps (neutrals + i), _mm_load1_ps (mixes + i),
                        linked ? _mm_mul_ps (og, inverse) : og, inverse, _mm_load1_ps (dries + i));
            }
        }

        alignas (16) float st[4];
        // Reverses the lane order used for loading, so the filter objects hold their state again
        // for the next chunk, for resetSignalState() and for the check at the end.
        const auto unpack = [&st] (__m128 v, float (&warm)[2], float (&bite)[2])
        {
            _mm_store_ps (st, v);
            warm[0] = st[0]; warm[1] = st[1]; bite[0] = st[2]; bite[1] = st[3];
        };
        unpack (s1A, warmLowPass.s1, biteHighPass.s1);
        unpack (s2A, warmLowPass.s2, biteHighPass.s2);
        unpack (s1B, warmShelf.s1, bitePeak.s1);
        unpack (s2B, warmShelf.s2, bitePeak.s2);
    }
#else
    float voiced[4 * chunkSize];
    for (int i = 0; i < n; ++i)
    {
        // Both channels are filtered in mono too, as in the vector branch. Each sample takes four
        // slots: warm L, warm R, Bite L, Bite R.
        for (int ch = 0; ch < 2; ++ch)
        {
            const float e = liftSignal[2 * i + ch];
            voiced[4 * i + ch] = warmShelf.process (warmLowPass.process (e, ch), ch);
            voiced[4 * i + 2 + ch] = bitePeak.process (biteHighPass.process (e, ch), ch);
        }
    }

    (void) settled;   // the scalar path always works sample by sample
    {
        alignas (16) float outGains[chunkSize], mixes[chunkSize], dries[chunkSize];
        alignas (16) float warms[chunkSize], neutrals[chunkSize], bites[chunkSize];
        track (outGain, outGainTarget, sc, gainTolerance (outGainTarget), outGains, n);
        track (mix, mixTarget, sc, weightTolerance, mixes, n);
        track (dryThrough, dryThroughTarget, sc, weightTolerance, dries, n);
        track (warmWeight, warmTarget, sc, weightTolerance, warms, n);
        track (neutralWeight, neutralTarget, sc, weightTolerance, neutrals, n);
        track (biteWeight, biteTarget, sc, weightTolerance, bites, n);

        for (int i = 0; i < n; ++i)
        {
            // Uses the input gain of this very sample, so the division follows a gliding gain.
            const float inverseIn = 1.0f / std::max (gainIn[i], minGainDivisor);
            const float k = linked ? outGains[i] * inverseIn : outGains[i];
            const float* v = voiced + 4 * i;
            float* out[2] = { left + i, right != nullptr ? right + i : nullptr };

            // The loop ends at a null right channel and writes only the left.
            for (int ch = 0; ch < 2 && out[ch] != nullptr; ++ch)
            {
                const float wet = (warms[i] * v[ch] + bites[i] * v[2 + ch]) + neutrals[i] * liftSignal[2 * i + ch];
                const float d = delayed[2 * i + ch];
                const float y = k * (d + mixes[i] * wet);
                *out[ch] = y + (d * inverseIn - y) * dries[i];
            }
        }
    }
#endif

    // A NaN or infinity in a recursive filter or envelope would feed itself for ever. Clearing the
    // state and muting this chunk lets processing start afresh with the next one, which begins
    // with silence from the emptied delay lines.
    if (! hasFiniteState())
    {
        resetSignalState();
        std::fill (left, left + n, 0.0f);
        if (right != nullptr)
            std::fill (right, right + n, 0.0f);
    }
}

} // namespace vx03
