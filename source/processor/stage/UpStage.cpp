// The upward stage's block routine, written as its pipeline.
#include "UpStage.h"

#include "FastMath.h"
#include "StageMath.h"
#include "WideLanes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

// The block routine's pieces all go inline into each compiled form of it, where the filter
// states of its loops can stay in registers.
#if VX03_STAGE_WIDE_FORMS
 #define VX03_STAGE_INLINE __attribute__ ((always_inline)) inline
 #define VX03_LAMBDA_INLINE __attribute__ ((always_inline))
#else
 #define VX03_STAGE_INLINE inline
 #define VX03_LAMBDA_INLINE
#endif

namespace vx03
{
namespace
{
    using simd::Float4;
    using stagemath::belowNyquist;
    using stagemath::clampInput;
    using stagemath::finiteWithin;
    using stagemath::timeCoeff;

    constexpr float minGainDivisor = 0.0001f;

    /** 0 until the peak envelope stands 2 dB above the slow envelope, 1 from 8 dB above it;
        0 while the envelope is at or below 1e-5 or within 2 dB of the slow one. */
    template <typename V>
    VX03_STAGE_INLINE V instantTransientScore (V levelDb, V envelope, V slow) noexcept
    {
        const V slowRef = max (slow, V (1.0e-6f));
        const auto scoring = both (envelope > V (1.0e-5f), envelope > slowRef * V (1.2589254f));
        if (! anyLane (scoring))
            return V (0.0f);   // most of the time: no logarithm needed
        const V slowDb = fastmath::gainToDb (slowRef);
        const V score = min (max ((levelDb - slowDb - V (2.0f)) * V (1.0f / 6.0f), V (0.0f)), V (1.0f));
        return zeroUnless (scoring, score);
    }

    // The lanes of a lane type: four or eight floats.
    template <typename V>
    constexpr std::size_t lanesOf = sizeof (V) / sizeof (float);

    // A float one-pole stalls short of a non-zero target once its step falls below half an
    // ulp (about 1e-4 relative at 48 kHz, 3.5e-4 at 192 kHz), which would leave dry-through and
    // the gains forever a hair off. Within these tolerances a smoothed value takes its target:
    // 0.004 dB for a gain, -66 dB of a crossfade for the 0..1 weights.
    constexpr float weightTolerance = 5.0e-4f;
    float gainTolerance (float target) noexcept { return 5.0e-4f * target; }

    // A gliding value for each sample of a chunk.
    template <typename Smoothed>
    void track (Smoothed& s, float coeff, float tolerance, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            s.value += (s.target - s.value) * coeff;
            if (std::abs (s.target - s.value) <= tolerance)
                s.value = s.target;
            out[i] = s.value;
        }
    }

    /** Four smoothed values stepping together, `track`'s arithmetic in every lane. A lane that
        comes within its tolerance takes its target and keeps it. The one-pole runs on
        regardless and an arrived lane reads its target from then on, so the snap stays out of
        the chain from one step to the next. */
    struct GlideLanes
    {
        Float4 raw, target, tolerance, coeff;
        simd::Mask4 arrived;

        GlideLanes (Float4 values, Float4 targets, Float4 tolerances, float smoothingCoeff) noexcept
            : raw (values), target (targets), tolerance (tolerances), coeff (smoothingCoeff),
              arrived (Float4 (0.0f) > Float4 (0.0f)) {}   // none yet

        Float4 next() noexcept
        {
            raw = raw + (target - raw) * coeff;
            arrived = either (arrived, abs (target - raw) <= tolerance);
            return value();
        }

        Float4 value() const noexcept { return select (arrived, target, raw); }
    };
}

UpParams UpParams::sanitised() const noexcept
{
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
    float atk, sus;   // focus toward attack, toward sustain: 0..1, one of them 0
    LiftCurve curve;
    bool autoRelease, runDetector;
};

void UpStage::prepare (double newSampleRate, const UpParams& params)
{
    const double fs = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 48000.0;

    // The only allocation; done first so that a failure leaves every field as it was.
    lookAhead.prepare ((int) std::lround (fs * 0.0015));

    sampleRate = fs;

    peakReleaseCoeff = timeCoeff (25.0, fs);
    holdSamples = (int) (fs * 0.008);
    slowRiseCoeff = timeCoeff (20.0, fs);
    crestPeakCoeff = timeCoeff (250.0, fs);
    crestMeanCoeff = timeCoeff (300.0, fs);
    smoothingCoeff = (float) (1.0 - std::exp (-1.0 / (0.03 * fs)));
    snapCoeff = timeCoeff (0.8, fs);
    cachedFocus = cachedReleaseMs = 1.0e30f;

    resetSignalState();

    detectorFilterHz = -1.0f;
    voicing.prepare (fs);

    setTargets (params, true);
    clearHistogram();
}

void UpStage::resetSignalState() noexcept
{
    lookAhead.clear();

    peakEnvelope = 0.0f;
    peakHold = {};
    slowEnvelope = transientScore = liftDb = 0.0f;
    crestPeak = crestMeanSquare = 0.0f;
    sampleCounter = 0;
    gateOpen = false;
    autoRate = 40.0f;

    detectorFilter.resetState();
    voicing.reset();
}

VX03_STAGE_INLINE bool UpStage::hasFiniteState() const noexcept
{
    const float sum = peakEnvelope + peakHold.held + slowEnvelope + transientScore + liftDb
                    + crestPeak + crestMeanSquare + autoRate;
    return std::isfinite (sum) && detectorFilter.hasFiniteState() && voicing.hasFiniteState();
}

void UpStage::setTargets (const UpParams& params, bool snap) noexcept
{
    applyTargets (params.sanitised(), snap);
}

void UpStage::applyTargets (const UpParams& p, bool snap) noexcept
{
    if (p.inputDb != cachedInputDb)
    {
        cachedInputDb = p.inputDb;
        inGain.target = std::exp (p.inputDb * 0.115129255f);
    }
    if (p.outputDb != cachedOutputDb)
    {
        cachedOutputDb = p.outputDb;
        outGain.target = std::exp (p.outputDb * 0.115129255f);
    }

    mix.target = p.mix;
    dryThrough.target = p.dryThrough ? 1.0f : 0.0f;
    gainLink = p.gainLink ? 1.0f : 0.0f;

    warmWeight.target    = p.character == 0 ? 1.0f : 0.0f;
    neutralWeight.target = p.character == 1 ? 1.0f : 0.0f;
    biteWeight.target    = p.character == 2 ? 1.0f : 0.0f;

    if (snap)
        for (auto* s : { &inGain, &outGain, &mix, &dryThrough, &warmWeight, &neutralWeight, &biteWeight })
            s->value = s->target;
}

void UpStage::updateCallCoefficients (const UpParams& p) noexcept
{
    if (p.focus != cachedFocus)
    {
        cachedFocus = p.focus;
        const float atk = std::max (-p.focus, 0.0f) * 0.01f;
        const float sus = std::max (p.focus, 0.0f) * 0.01f;
        const float fallFastMs = 0.3f + 6.0f * atk;
        fallFastCoeff = timeCoeff (fallFastMs, sampleRate);
        fallSlowCoeff = timeCoeff (std::max (35.0f, fallFastMs), sampleRate);
        scoreDecayCoeff = timeCoeff (6.0f + 24.0f * std::max (atk, sus), sampleRate);
    }

    if (p.releaseMs != cachedReleaseMs)
    {
        cachedReleaseMs = p.releaseMs;
        releaseCoeff = timeCoeff (std::max (p.releaseMs, 5.0f), sampleRate);
    }
}

void UpStage::clearHistogram() noexcept
{
    std::fill (std::begin (histogram), std::end (histogram), 0);
}

void UpStage::decayHistogram() noexcept
{
    for (auto& bin : histogram)
        bin -= bin / 8;
}

void UpStage::process (float* left, float* right, int numSamples, const UpParams& params, UpStats& stats) noexcept
{
    stats.peakLiftDb = 0.0f;

    const UpParams p = params.sanitised();
    applyTargets (p, false);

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
    cv.curve = LiftCurve::of (p.thresholdDb, p.floorDb, p.rangeDb, p.ratio);
    cv.autoRelease = p.releaseMs >= autoReleaseMs;
    cv.runDetector = detectorFilterHz >= 1.0f;

    if (numSamples < 1 || left == nullptr || ! lookAhead.isReady())
        return;

    float peakLift = 0.0f;
   #if VX03_STAGE_WIDE_FORMS
    if (form == Form::avx512)
        processAvx512 (left, right, numSamples, cv, peakLift);
    else if (form == Form::avx2)
        processAvx2 (left, right, numSamples, cv, peakLift);
    else
   #endif
        processBaseline (left, right, numSamples, cv, peakLift);

    stats.peakLiftDb = peakLift;
}

// Per sample: the transient weight w (0..1), the gate, the target A (dB) after focus
// weighting, the lift L (dB) falling toward A with 35 ms (0.3 ms on transients) or rising
// with the fixed release or at the automatic rate, and the crest factor that sets that rate
// (dB/s) every 16 samples.
template <bool attackFocus, bool autoRelease>
VX03_STAGE_INLINE void UpStage::ballistics (int n, const CallValues& cv, const float* levelDb, const float* detector,
                          const float* instantScore, const float* staticTarget,
                          float* lift, float& peakLift) noexcept
{
    // With attack focus off (atk 0) its terms are exactly 0 or 1 and drop out; otherwise sus is 0.
    const float invFs = (float) (1.0 / sampleRate);
    const float openAbove = cv.curve.lowerEdgeDb + 2.0f, closeBelow = cv.curve.lowerEdgeDb - 2.0f;
    const float atkWeight = 0.9f * cv.atk;
    // Locals: the output arrays could alias members, which would otherwise be reloaded
    // after every store.
    const float fallSlow = fallSlowCoeff, snap = snapCoeff, release = releaseCoeff, scoreDecay = scoreDecayCoeff;
    const float crestPeakC = crestPeakCoeff, crestMeanC = crestMeanCoeff, crestMeanIn = 1.0f - crestMeanCoeff;
    const float fallSpread = fallFastCoeff - fallSlowCoeff, releaseSpread = snapCoeff - releaseCoeff;
    std::uint32_t crestCounter = sampleCounter;
    float ts = transientScore, L = liftDb, cp = crestPeak, cm = crestMeanSquare, rate = autoRate;
    float peak = peakLift;
    bool open = gateOpen;

    for (int i = 0; i < n; ++i)
    {
        const float level = levelDb[i];
        const float v = detector[i];

        ts = std::max (ts * scoreDecay, instantScore[i]);
        const float w = ts;

        // The gate opens 2 dB above the curve's lower edge and closes 2 dB below it.
        if (level > openAbove)
            open = true;
        else if (level < closeBelow)
            open = false;

        const float target = open ? staticTarget[i] : 0.0f;

        const float A = attackFocus ? target * (1.0f - (1.0f - w) * atkWeight)
                                    : target * (1.0f - w * cv.sus);

        // Both directions are written out and one is taken. The compiler may branch on the
        // choice, and does; a forced select measured slower, the branch being mostly predicted.
        const float falling = A + (L - A) * (fallSlow + w * fallSpread);
        float rising;
        if (autoRelease)
        {
            const float slew = std::min (L + rate * invFs, A);
            if (attackFocus)
            {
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
            rising = A + (L - A) * (attackFocus ? release + releaseSpread * w * cv.atk : release);
        }
        L = L > A ? falling : rising;
        stagemath::zeroBelow (L, 1.0e-5f);   // a lift that has all but died away ends

        lift[i] = L;
        peak = peak > L ? peak : L;

        // Dense material (crest 6 dB or less) moves the rate toward 20 dB/s, peaky material
        // (18 dB or more) toward 120 dB/s.
        cp = v > cp ? v : v + (cp - v) * crestPeakC;
        cm = crestMeanIn * v * v + crestMeanC * cm;
        if ((crestCounter & 15u) == 0)
        {
            const float rms = std::sqrt (cm);
            const float crestDb = rms > 1.0e-5f ? fastmath::gainToDb (std::max (cp / rms, 1.0e-6f)) : 12.0f;
            const float x = std::clamp ((crestDb - 6.0f) / 12.0f, 0.0f, 1.0f);
            rate += 0.02f * (20.0f + 100.0f * x - rate);
        }
        ++crestCounter;
    }

    peakLift = peak;
    sampleCounter = crestCounter;
    transientScore = ts;
    liftDb = L;
    crestPeak = cp;
    crestMeanSquare = cm;
    autoRate = rate;
    gateOpen = open;
}

//==============================================================================
/** One chunk of a call on its way through the stage: where its samples are, and what each
    step of the pipeline hands to the next. */
struct UpStage::Chunk
{
    float* left = nullptr;
    float* right = nullptr;   // null for one channel
    int n = 0;                // samples, 1..chunkSize
    const float* gainedPairs = nullptr;   // the gained input, L, R pairs, in the look-ahead
    const float* delayed = nullptr;       // the same 1.5 ms late
    bool inGainGlides = false;        // gainIn holds the input gain of every sample
    bool inGainSettled = true;        // the input gain at the chunk's end, and whether it had
    float inGainValue = 1.0f;         // arrived at its target

    // Aligned for the widest lanes of the passes over them.
    alignas (32) float gainIn[chunkSize];
    alignas (32) float detector[chunkSize], envelope[chunkSize], slow[chunkSize], levelDb[chunkSize];
    alignas (32) float instantScore[chunkSize], staticTarget[chunkSize], lift[chunkSize];
    alignas (32) float liftSignal[2 * chunkSize];   // L, R pairs

    static_assert (chunkSize % 8 == 0, "the passes run whole lanes up to the chunk's end");

    void place (float* l, float* r, int count) noexcept
    {
        left = l;
        right = r;
        n = count;
        // The passes that work four or eight samples at a time run up to the next multiple of
        // eight, so the lanes past n are given defined values first.
        const int padded = std::min ((n + 7) & ~7, chunkSize);
        for (int i = n; i < padded; ++i)
            gainIn[i] = envelope[i] = slow[i] = lift[i] = 0.0f;
    }
};

namespace
{
    /** Steps a(i) for i < na and b(i) for i < nb, the two side by side in one loop as far as
        both go: two chains that do not wait on each other, each filling the other's waits. */
    template <typename A, typename B>
    VX03_STAGE_INLINE void runBeside (int na, A&& a, int nb, B&& b) noexcept
    {
        const int both = std::min (na, nb);
        for (int i = 0; i < both; ++i)
        {
            a (i);
            b (i);
        }
        for (int i = both; i < na; ++i)
            a (i);
        for (int i = both; i < nb; ++i)
            b (i);
    }

    // Nothing beside a loop.
    constexpr auto nothing = [] (int) VX03_LAMBDA_INLINE {};
}

VX03_STAGE_INLINE void UpStage::takeInput (Chunk& c) noexcept
{
    // Input gain (linear), per sample while it glides.
    c.inGainGlides = ! inGain.isSettled();
    if (c.inGainGlides)
        track (inGain, smoothingCoeff, gainTolerance (inGain.target), c.gainIn, c.n);
    c.inGainSettled = inGain.isSettled();
    c.inGainValue = inGain.value;
    writeInput (c);
}

VX03_STAGE_INLINE void UpStage::writeInput (Chunk& c) noexcept
{
    // The gained input, held to +-1e5 (NaN to 0), is written straight into the look-ahead.
    const int n = c.n;
    const float* const left = c.left;
    const float* const inRight = c.right != nullptr ? c.right : c.left;
    const Float4 settledInGain = c.inGainValue;
    float* const gainedPairs = lookAhead.nextInput();
    c.gainedPairs = gainedPairs;
    for (int i = 0; i < n; i += 4)
    {
        Float4 xl, xr;
        if (i + 4 <= n)
        {
            xl = Float4::loadUnaligned (left + i);
            xr = Float4::loadUnaligned (inRight + i);
        }
        else
        {
            // The last few samples of a call, with zeros after them.
            alignas (16) float tailL[4] {}, tailR[4] {};
            std::copy (left + i, left + n, tailL);
            std::copy (inRight + i, inRight + n, tailR);
            xl = Float4::load (tailL);
            xr = Float4::load (tailR);
        }
        const Float4 g = c.inGainGlides ? Float4::load (c.gainIn + i) : settledInGain;
        const Float4 gl = g * clampInput (xl);
        const Float4 gr = g * clampInput (xr);
        interleaveLow (gl, gr).storeUnaligned (gainedPairs + 2 * i);
        interleaveHigh (gl, gr).storeUnaligned (gainedPairs + 2 * i + 4);
    }

    // Look-ahead: the gained input, 1.5 ms late, is what the lift is applied to.
    c.delayed = lookAhead.push (n);
}

template <typename Beside>
VX03_STAGE_INLINE void UpStage::detect (Chunk& c, const CallValues& cv, int besideCount, Beside&& beside) noexcept
{
    // Detector and envelopes (linear): the larger of the two channels after the optional
    // high-pass, a peak held for 8 ms that then falls with 25 ms, and a slow envelope that
    // rises toward the peak envelope with 20 ms and falls with it at once.
    float pe = peakEnvelope, se = slowEnvelope;
    auto hold = peakHold;
    const int holdLength = holdSamples;
    const float peakRelease = peakReleaseCoeff, slowRise = slowRiseCoeff;
    auto highPass = BiquadLanes::ofStereo (detectorFilter);
    const float* const gainedPairs = c.gainedPairs;
    float* const detector = c.detector;
    float* const envelope = c.envelope;
    float* const slow = c.slow;

    const auto step = [&] (int i) VX03_LAMBDA_INLINE
    {
        Float4 h = Float4::loadPair (gainedPairs + 2 * i);
        if (cv.runDetector)
            h = highPass.process (h);
        h = abs (h);
        const float v = simd::max (h.second(), h.first());
        detector[i] = v;

        const float hp = hold.next (v, holdLength);
        pe = hp > pe ? hp : hp + (pe - hp) * peakRelease;
        se = pe > se ? pe + (se - pe) * slowRise : pe;

        envelope[i] = pe;
        slow[i] = se;
    };
    runBeside (c.n, step, besideCount, beside);

    highPass.storeStereo (detectorFilter);
    peakEnvelope = pe;
    slowEnvelope = se;
    peakHold = hold;
}

VX03_STAGE_INLINE void UpStage::detectFirst (Chunk& c, const CallValues& cv) noexcept
{
    // The voicing filters, if the last chunk left them behind, catch up beside the detector.
    if (const int late = voicing.samplesBehind(); late > 0)
    {
        auto voices = voicing.start();
        const float* behind = voicing.behindSignal();
        detect (c, cv, late, [&] (int i) VX03_LAMBDA_INLINE { voices.advance (Float4::loadPairTwice (behind + 2 * i)); });
        voicing.finish (voices);
        voicing.caughtUp();
    }
    else
    {
        detect (c, cv, 0, nothing);
    }
}

template <typename Wide>
VX03_STAGE_INLINE void UpStage::levelsAndLift (Chunk& c, const CallValues& cv, float& peakLift) noexcept
{
    // The passes below take `Wide` lanes at a time, four or eight: the same arithmetic in
    // each lane either way.
    constexpr int width = (int) lanesOf<Wide>;
    const int n = c.n;
    const float* const envelope = c.envelope;
    float* const levelDb = c.levelDb;

    // Level (dBFS) of the peak envelope; -120 at or below 1e-6.
    for (int i = 0; i < n; i += width)
    {
        const Wide e = Wide::load (envelope + i);
        const Wide dB = fastmath::gainToDb (max (e, Wide (1.0e-30f)));
        select (e > Wide (1.0e-6f), dB, Wide (-120.0f)).store (levelDb + i);
    }

    // Histogram: one entry for every sample whose count since construction is a multiple of 32.
    // It takes the exact level, which lands on whole-dB bin edges. The fast level lies within
    // 1e-4 dB of it, so only a level that close to an edge (-95 dB among them) needs the exact
    // logarithm to find its bin; 1e-6 and below are -120 in both.
    {
        constexpr float nearEdge = 1.0e-3f;   // dB
        const auto enter = [this] (float dB)
        {
            if (dB > -95.0f)
                ++histogram[std::min (std::max ((int) (dB + 96.0f), 0), numHistogramBins - 1)];
        };
        const int first = (int) ((32u - (histogramCounter + 1u) % 32u) % 32u);
        for (int i = first; i < n; i += 32)
        {
            const float fastDb = levelDb[i];
            if (fastDb < -95.0f - nearEdge)
                continue;
            const float aboveEdge = fastDb + 96.0f;
            const float fraction = aboveEdge - (float) (int) aboveEdge;
            if (fraction > nearEdge && fraction < 1.0f - nearEdge)
            {
                enter (fastDb);
            }
            else
            {
                const float pe = envelope[i];
                enter (pe > 1.0e-6f ? 20.0f * std::log10 (pe) : -120.0f);
            }
        }
        histogramCounter += (std::uint32_t) n;
    }

    // Per sample and independent of any state: the instant transient score (0..1) and the
    // static lift (dB) that the curve asks for while the gate is open.
    const LiftCurve curve = cv.curve;   // a local: the stores below cannot reach it
    for (int i = 0; i < n; i += width)
    {
        const Wide level = Wide::load (levelDb + i);
        instantTransientScore (level, Wide::load (envelope + i), Wide::load (c.slow + i)).store (c.instantScore + i);
        staticLiftDb (level, curve).store (c.staticTarget + i);
    }

    // Ballistics: transient weight, gate, focus weighting, attack and release of the lift (dB),
    // crest factor and the automatic release rate.
    const float* const detector = c.detector;
    const float* const instantScore = c.instantScore;
    const float* const staticTarget = c.staticTarget;
    float* const lift = c.lift;
    if (cv.atk > 0.0f)
        cv.autoRelease ? ballistics<true, true> (n, cv, levelDb, detector, instantScore, staticTarget, lift, peakLift)
                       : ballistics<true, false> (n, cv, levelDb, detector, instantScore, staticTarget, lift, peakLift);
    else
        cv.autoRelease ? ballistics<false, true> (n, cv, levelDb, detector, instantScore, staticTarget, lift, peakLift)
                       : ballistics<false, false> (n, cv, levelDb, detector, instantScore, staticTarget, lift, peakLift);

    // The lift signal: (gain - 1) times the delayed input, as L, R pairs. No lift adds exactly
    // nothing, so unlifted audio passes bit for bit.
    for (int i = 0; i < n; i += width)
    {
        const Wide L = Wide::load (c.lift + i);
        alignas (32) float gains[lanesOf<Wide>];
        zeroUnless (L > Wide (0.0f), fastmath::dbToGain (L) - Wide (1.0f)).store (gains);
        for (int k = 0; k < width; k += 4)
        {
            const Float4 g = Float4::load (gains + k);
            const float* const delayed = c.delayed + 2 * (i + k);
            float* const liftSignal = c.liftSignal + 2 * (i + k);
            (interleaveLow (g, g) * Float4::loadUnaligned (delayed)).store (liftSignal);
            (interleaveHigh (g, g) * Float4::loadUnaligned (delayed + 4)).store (liftSignal + 4);
        }
    }
}

bool UpStage::voicesHeard() const noexcept
{
    // Warm and Bite are silent while both their weights are settled at exactly 0.
    const auto silent = [] (const Smoothed& weight) { return weight.value == 0.0f && weight.target == 0.0f; };
    return ! (silent (warmWeight) && silent (biteWeight));
}

template <typename Drive>
VX03_STAGE_INLINE void UpStage::output (Chunk& c, Drive&& drive) noexcept
{
    // Voicing, mix, output gain and dry-through, per channel:
    // y = k (delayed + mix * wet), out = y + (delayed / input gain - y) * dry-through,
    // with k the output gain, divided by the input gain when the two are linked.
    // While Warm and Bite are both silent (settled at exactly 0) the wet signal is the neutral
    // part alone and their filters are left behind until the next chunk (which changes nothing
    // but, where the delayed input is exactly -0, which sign of zero comes out). `drive` runs
    // the per-sample step, alone or beside the next chunk's detector.
    const int n = c.n;
    float* const left = c.left;
    float* const right = c.right;
    const float* const delayed = c.delayed;
    const float* const liftSignal = c.liftSignal;
    const float* const gainIn = c.gainIn;
    const bool linked = gainLink > 0.5f;
    const bool voiced = voicesHeard();
    if (! voiced)
        voicing.fallBehind (liftSignal, n);
    auto voices = voicing.start();
    const auto outputAt = [&] (auto filtered, auto plain, int i, Float4 warmAndBite, Float4 neutral, Float4 mixAmount,
                               Float4 k, Float4 inverse, Float4 dry) VX03_LAMBDA_INLINE
    {
        const Float4 x = Float4::loadPairTwice (liftSignal + 2 * i);
        const Float4 wet = filtered ? voices.wet (x, warmAndBite, neutral) : neutral * x;
        const Float4 d = Float4::loadPair (delayed + 2 * i);
        Float4 out;
        if (plain)
        {
            // Mix 1, k 1 and no dry-through: the multiplications by 1 are exact, and the
            // dry-through term, 0 times a finite difference, adds what +0 adds (y is -0 only
            // where d is, and the difference is then +0).
            out = (d + wet) + Float4 (0.0f);
        }
        else
        {
            const Float4 y = k * (d + mixAmount * wet);
            out = y + (d * inverse - y) * dry;
        }

        left[i] = out.first();
        if (right != nullptr)
            right[i] = out.second();
    };
    const auto withFilters = [&] (auto go) VX03_LAMBDA_INLINE
    {
        voiced ? go (std::true_type()) : go (std::false_type());
    };

    const bool settled = c.inGainSettled && outGain.isSettled() && mix.isSettled() && dryThrough.isSettled()
                      && warmWeight.isSettled() && neutralWeight.isSettled() && biteWeight.isSettled();
    if (settled)
    {
        const float inverseIn = 1.0f / std::max (c.inGainValue, minGainDivisor);
        const float outputScale = linked ? outGain.value * inverseIn : outGain.value;
        const Float4 k = outputScale;
        const Float4 warmAndBite = simd::twoPairs (warmWeight.value, biteWeight.value);
        const Float4 neutral = neutralWeight.value, mixAmount = mix.value, inverse = inverseIn, dry = dryThrough.value;

        const bool plain = mix.value == 1.0f && dryThrough.value == 0.0f && outputScale == 1.0f;
        withFilters ([&] (auto filtered) VX03_LAMBDA_INLINE
        {
            const auto run = [&] (auto plainOutput) VX03_LAMBDA_INLINE
            {
                drive (n, [&] (int i) VX03_LAMBDA_INLINE { outputAt (filtered, plainOutput, i, warmAndBite, neutral, mixAmount, k, inverse, dry); });
            };
            plain ? run (std::true_type()) : run (std::false_type());
        });
    }
    else
    {
        // Something glides: every value sample by sample (the same arithmetic as above, so
        // where a glide ends makes no difference), the weights and mix in one set of lanes,
        // the output gain and dry-through in another.
        const auto snapshot = [] (const Smoothed& a, const Smoothed& b, const Smoothed& cc, const Smoothed& d, auto part)
        {
            return Float4 ((a.*part), (b.*part), (cc.*part), (d.*part));
        };
        const Smoothed unused { 0.0f, 0.0f };
        const float sc = smoothingCoeff;
        GlideLanes weights (snapshot (warmWeight, biteWeight, neutralWeight, mix, &Smoothed::value),
                            snapshot (warmWeight, biteWeight, neutralWeight, mix, &Smoothed::target),
                            weightTolerance, sc);
        GlideLanes gains (snapshot (outGain, dryThrough, unused, unused, &Smoothed::value),
                          snapshot (outGain, dryThrough, unused, unused, &Smoothed::target),
                          Float4 (gainTolerance (outGain.target), weightTolerance, 0.0f, 0.0f), sc);
        const float settledInverse = 1.0f / std::max (c.inGainValue, minGainDivisor);
        const bool inGainGlides = c.inGainGlides;
        const bool weightsGlide = ! (warmWeight.isSettled() && biteWeight.isSettled() && neutralWeight.isSettled()
                                     && mix.isSettled());
        const bool gainsGlide = ! (outGain.isSettled() && dryThrough.isSettled());
        const Float4 settledWeights = weights.value(), settledGains = gains.value();

        withFilters ([&] (auto filtered) VX03_LAMBDA_INLINE
        {
            drive (n, [&] (int i) VX03_LAMBDA_INLINE
            {
                const Float4 w = weightsGlide ? weights.next() : settledWeights;
                const Float4 g = gainsGlide ? gains.next() : settledGains;
                const Float4 inverse = inGainGlides ? 1.0f / std::max (gainIn[i], minGainDivisor) : settledInverse;
                const Float4 og = simd::broadcastLane<0> (g);
                outputAt (filtered, std::false_type(), i, interleaveLow (w, w), simd::broadcastLane<2> (w),
                          simd::broadcastLane<3> (w), linked ? og * inverse : og, inverse, simd::broadcastLane<1> (g));
            });
        });

        alignas (16) float w[4], g[4];
        weights.value().store (w);
        gains.value().store (g);
        warmWeight.value = w[0];
        biteWeight.value = w[1];
        neutralWeight.value = w[2];
        mix.value = w[3];
        outGain.value = g[0];
        dryThrough.value = g[1];
    }
    voicing.finish (voices);
}

template <typename Wide>
VX03_STAGE_INLINE void UpStage::processChunks (float* left, float* right, int numSamples, const CallValues& cv,
                                               float& peakLift) noexcept
{
    // A pipeline over the call's chunks: chunk k's voicing and output run in one loop with
    // chunk k + 1's detector, two chains that do not depend on each other. The look-ahead keeps
    // chunk k's delayed input while chunk k + 1's input goes in.
    Chunk chunks[2];
    Chunk* current = &chunks[0];
    Chunk* next = &chunks[1];
    const auto place = [&] (Chunk& c, int start)
    {
        c.place (left + start, right != nullptr ? right + start : nullptr, std::min (chunkSize, numSamples - start));
    };

    place (*current, 0);
    takeInput (*current);
    detectFirst (*current, cv);
    levelsAndLift<Wide> (*current, cv, peakLift);

    for (int start = current->n;; start += current->n)
    {
        const bool more = start < numSamples;
        const bool beside = more && voicesHeard();
        if (beside)
        {
            place (*next, start);
            takeInput (*next);
            output (*current, [&] (int n, auto&& step) VX03_LAMBDA_INLINE { detect (*next, cv, n, step); });
        }
        else
        {
            // Without a filter chain in the output (the filters are left behind and catch up
            // beside the next chunk's detector), or with no next chunk: the output alone.
            output (*current, [] (int n, auto&& step) VX03_LAMBDA_INLINE { runBeside (n, step, 0, nothing); });
        }

        if (! hasFiniteState())
        {
            // Silence for this chunk, and a fresh start from the next. (The detector, which may
            // have run ahead into the next chunk, cannot leave finite values on clamped input.)
            resetSignalState();
            std::fill (current->left, current->left + current->n, 0.0f);
            if (current->right != nullptr)
                std::fill (current->right, current->right + current->n, 0.0f);
            if (beside)
            {
                writeInput (*next);
                detect (*next, cv, 0, nothing);
            }
        }

        if (! more)
            return;
        if (! beside)
        {
            place (*next, start);
            takeInput (*next);
            detectFirst (*next, cv);
        }
        levelsAndLift<Wide> (*next, cv, peakLift);
        std::swap (current, next);
    }
}

void UpStage::limitForm (Form widest) noexcept
{
    form = std::min (widest, widestAvailable());
}

UpStage::Form UpStage::widestAvailable() noexcept
{
    if (instructionsets::hasAvx512vl())
        return Form::avx512;
    if (instructionsets::hasAvx2())
        return Form::avx2;
    return Form::baseline;
}

void UpStage::processBaseline (float* left, float* right, int numSamples, const CallValues& cv, float& peakLift) noexcept
{
    processChunks<simd::Float4> (left, right, numSamples, cv, peakLift);
}

#if VX03_STAGE_WIDE_FORMS
// The project builds without contracting a multiplication and an addition into one fused
// operation, which AVX-512 would otherwise allow: every form rounds the same.
__attribute__ ((target ("avx2"))) void UpStage::processAvx2 (float* left, float* right, int numSamples,
                                                             const CallValues& cv, float& peakLift) noexcept
{
    processChunks<simd::Float8> (left, right, numSamples, cv, peakLift);
}

__attribute__ ((target ("avx2,avx512f,avx512vl"))) void UpStage::processAvx512 (float* left, float* right, int numSamples,
                                                                              const CallValues& cv, float& peakLift) noexcept
{
    processChunks<simd::Float8> (left, right, numSamples, cv, peakLift);
}
#endif

} // namespace vx03
