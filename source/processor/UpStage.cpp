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
    constexpr float minGainDivisor = 0.0001f;

    // +100 dBFS: far above anything a host delivers in earnest, low enough that squares,
    // filter states and lifted copies of it stay finite.
    constexpr float maxInput = 1.0e5f;

    float clampInput (float x) noexcept
    {
        if (x >= -maxInput && x <= maxInput)
            return x;
        return x > maxInput ? maxInput : (x < -maxInput ? -maxInput : 0.0f);   // NaN -> 0
    }

    float finiteWithin (float value, float fallback, float lo, float hi) noexcept
    {
        return std::isfinite (value) ? std::clamp (value, lo, hi) : fallback;
    }

    float timeCoeff (double ms, double sampleRate) noexcept
    {
        return (float) std::exp (-1.0 / (ms * 0.001 * sampleRate));
    }

    // Frequencies of the fixed designs stay below Nyquist at very low rates.
    double belowNyquist (double hz, double sampleRate) noexcept
    {
        return std::min (hz, 0.45 * sampleRate);
    }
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
    float atk, sus;
    float thresholdDb, lowerEdge, slope, rangeDb;
    bool autoRelease, runDetector;
};

void UpStage::prepare (double newSampleRate, const UpParams& params)
{
    const double fs = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 48000.0;
    const int newLatency = std::max ((int) std::lround (fs * 0.0015), 1);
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
    cachedFocus = cachedReleaseMs = 1.0e30f;

    resetSignalState();

    detectorFilterHz = -1.0f;

    lowPassCoefficients (warmLowPass, fs, std::min (0.45 * fs, 4200.0), 0.7071);
    lowShelfCoefficients (warmShelf, fs, belowNyquist (220.0, fs), 2.5);
    highPassCoefficients (biteHighPass, fs, belowNyquist (350.0, fs), 0.7071);
    peakingCoefficients (bitePeak, fs, std::min (0.4 * fs, 2800.0), 0.9, 4.0);

    setTargets (params, true);
    clearHistogram();
}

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
    autoRate = 40.0f;

    for (auto* f : { &detectorFilter, &warmLowPass, &warmShelf, &biteHighPass, &bitePeak })
        f->resetState();
}

bool UpStage::hasFiniteState() const noexcept
{
    const float sum = peakEnvelope + heldPeak + slowEnvelope + transientScore + liftDb
                    + crestPeak + crestMeanSquare + autoRate;
    return std::isfinite (sum)
        && detectorFilter.hasFiniteState() && warmLowPass.hasFiniteState() && warmShelf.hasFiniteState()
        && biteHighPass.hasFiniteState() && bitePeak.hasFiniteState();
}

void UpStage::setTargets (const UpParams& params, bool snap) noexcept
{
    const UpParams p = params.sanitised();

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

    warmTarget    = p.character == 0 ? 1.0f : 0.0f;
    neutralTarget = p.character == 1 ? 1.0f : 0.0f;
    biteTarget    = p.character == 2 ? 1.0f : 0.0f;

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

void UpStage::settleSmoothedValues() noexcept
{
    // A float one-pole stalls short of a non-zero target once its step falls below half an ulp
    // (about 1e-4 relative at 48 kHz, 3.5e-4 at 192 kHz), which would leave dry-through and the
    // gains forever a hair off. The last 5e-4 (0.004 dB, or -66 dB of a crossfade) go in one step.
    const auto settle = [] (float& value, float target)
    {
        if (std::abs (target - value) <= 5.0e-4f * std::abs (target))
            value = target;
    };
    settle (inGain, inGainTarget);
    settle (outGain, outGainTarget);
    settle (mix, mixTarget);
    settle (dryThrough, dryThroughTarget);
    settle (warmWeight, warmTarget);
    settle (neutralWeight, neutralTarget);
    settle (biteWeight, biteTarget);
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
    setTargets (p, false);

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
    cv.lowerEdge = std::min (p.thresholdDb - 6.0f, p.floorDb);
    cv.slope = 1.0f - 1.0f / std::max (p.ratio, 1.0f);
    cv.rangeDb = std::max (p.rangeDb, 0.0f);
    cv.autoRelease = p.releaseMs >= autoReleaseMs;
    cv.runDetector = detectorFilterHz >= 1.0f;

    if (numSamples < 1 || left == nullptr || delayLines[0].size() < (size_t) delayLength)
        return;

    float peakLift = 0.0f;
    for (int done = 0; done < numSamples; done += chunkSize)
        processChunk (left + done, right != nullptr ? right + done : nullptr,
                      std::min (chunkSize, numSamples - done), cv, peakLift);

    stats.peakLiftDb = peakLift;
}

void UpStage::processChunk (float* left, float* right, int n, const CallValues& cv, float& peakLift) noexcept
{
    alignas (16) float gainIn[chunkSize], delayedL[chunkSize], delayedR[chunkSize];
    alignas (16) float detector[chunkSize], envelope[chunkSize], slow[chunkSize], levelDb[chunkSize];
    alignas (16) float lift[chunkSize], liftSignal[2 * chunkSize], voiced[4 * chunkSize];

    const float sc = smoothingCoeff;

    // Pass 1: input gain, look-ahead, detector and the two envelopes.
    {
        float* lineL = delayLines[0].data();
        float* lineR = delayLines[1].data();
        int w = writeIndex;
        float ig = inGain, pe = peakEnvelope, hp = heldPeak, se = slowEnvelope;
        int hc = holdCounter;

        for (int i = 0; i < n; ++i)
        {
            ig += (inGainTarget - ig) * sc;
            gainIn[i] = ig;

            const float xl = clampInput (left[i]);
            const float xr = right != nullptr ? clampInput (right[i]) : xl;
            float hl = ig * xl, hr = ig * xr;

            lineL[w] = hl;
            lineR[w] = hr;
            int r = w - latencySamples;
            if (r < 0)
                r += delayLength;
            delayedL[i] = lineL[r];
            delayedR[i] = lineR[r];
            if (++w == delayLength)
                w = 0;

            if (cv.runDetector)
                detectorFilter.processPair (hl, hr);

            const float v = std::max (std::abs (hl), std::abs (hr));
            detector[i] = v;

            if (v >= hp)
            {
                hp = v;
                hc = holdSamples;
            }
            else if (hc <= 0)
            {
                hp = v;
            }
            else
            {
                --hc;
            }

            pe = hp > pe ? hp : hp + (pe - hp) * peakReleaseCoeff;
            se = pe > se ? pe + (se - pe) * slowRiseCoeff : pe;

            envelope[i] = pe;
            slow[i] = se;
        }

        writeIndex = w;
        inGain = ig;
        peakEnvelope = pe;
        heldPeak = hp;
        slowEnvelope = se;
        holdCounter = hc;
    }

    for (int i = 0; i < n; ++i)
        levelDb[i] = envelope[i] > 1.0e-6f ? fastmath::gainToDb (envelope[i]) : -120.0f;

    // Pass 2: transient weight, gate, gain computer, ballistics, crest factor, histogram.
    {
        const float invFs = (float) (1.0 / sampleRate);
        const float openAbove = cv.lowerEdge + 2.0f, closeBelow = cv.lowerEdge - 2.0f;
        const float rangeKneeLow = cv.rangeDb - 1.5f, rangeKneeHigh = cv.rangeDb + 1.5f;
        float ts = transientScore, L = liftDb, cp = crestPeak, cm = crestMeanSquare, rate = autoRate;
        bool open = gateOpen;

        for (int i = 0; i < n; ++i)
        {
            const float level = levelDb[i];
            const float pe = envelope[i];
            const float v = detector[i];

            float s = 0.0f;
            if (pe > 1.0e-5f)
            {
                const float slowRef = std::max (slow[i], 1.0e-6f);
                if (pe > slowRef * 1.2589254f)   // otherwise less than 2 dB above: s is 0
                    s = std::clamp ((level - fastmath::gainToDb (slowRef) - 2.0f) / 6.0f, 0.0f, 1.0f);
            }

            ts = std::max (ts * scoreDecayCoeff, s);
            const float w = ts;

            if (level > openAbove)
                open = true;
            else if (level < closeBelow)
                open = false;

            float target = 0.0f;
            if (open)
            {
                const float u = cv.thresholdDb - level;
                float staticLift = 0.0f;
                if (u >= 3.0f)
                    staticLift = cv.slope * u;
                else if (u > -3.0f)
                    staticLift = cv.slope * (u + 3.0f) * (u + 3.0f) / 12.0f;

                if (staticLift > rangeKneeHigh)
                    staticLift = cv.rangeDb;
                else if (staticLift > rangeKneeLow)
                {
                    const float over = staticLift - rangeKneeLow;
                    staticLift = staticLift - over * over / 6.0f;
                }
                staticLift = std::max (std::min (staticLift, cv.rangeDb), 0.0f);

                const float f = std::clamp ((level - cv.lowerEdge) / 8.0f, 0.0f, 1.0f);
                target = staticLift * f * f * (3.0f - 2.0f * f);
            }

            const float A = target * (1.0f - (1.0f - w) * 0.9f * cv.atk) * (1.0f - w * cv.sus);

            if (L > A)
            {
                const float c = fallSlowCoeff + w * (fallFastCoeff - fallSlowCoeff);
                L = A + (L - A) * c;
            }
            else if (cv.autoRelease)
            {
                const float slew = std::min (L + rate * invFs, A);
                const float quick = A + (L - A) * snapCoeff;
                L = slew + (std::max (slew, quick) - slew) * w * cv.atk;
            }
            else
            {
                const float c = releaseCoeff + (snapCoeff - releaseCoeff) * w * cv.atk;
                L = A + (L - A) * c;
            }
            if (L < 1.0e-5f)
                L = 0.0f;

            lift[i] = L;
            peakLift = std::max (peakLift, L);

            cp = v > cp ? v : v + (cp - v) * crestPeakCoeff;
            cm = (1.0f - crestMeanCoeff) * v * v + crestMeanCoeff * cm;
            if ((sampleCounter & 15u) == 0)
            {
                const float rms = std::sqrt (cm);
                const float crestDb = rms > 1.0e-5f ? 20.0f * std::log10 (std::max (cp / rms, 1.0e-6f)) : 12.0f;
                const float x = std::clamp ((crestDb - 6.0f) / 12.0f, 0.0f, 1.0f);
                rate += 0.02f * (20.0f + 100.0f * x - rate);
            }

            // The histogram takes the exact level: it lands on whole-dB bin edges.
            if ((++histogramCounter & 31u) == 0)
            {
                const float exactDb = pe > 1.0e-6f ? 20.0f * std::log10 (pe) : -120.0f;
                if (exactDb > -95.0f)
                    ++histogram[std::min (std::max ((int) (exactDb + 96.0f), 0), numHistogramBins - 1)];
            }

            ++sampleCounter;
        }

        transientScore = ts;
        liftDb = L;
        crestPeak = cp;
        crestMeanSquare = cm;
        autoRate = rate;
        gateOpen = open;
    }

    for (int i = 0; i < n; ++i)
    {
        // No lift adds exactly nothing, so unlifted audio passes bit for bit.
        const float g = lift[i] > 0.0f ? fastmath::dbToGain (lift[i]) - 1.0f : 0.0f;
        liftSignal[2 * i] = g * delayedL[i];
        liftSignal[2 * i + 1] = g * delayedR[i];
    }

    // Pass 3: the voicing filters. Lanes: warm low-pass L, R and Bite high-pass L, R, then warm
    // shelf L, R and Bite peak L, R. All four run whatever the weights so that a change of
    // character crossfades without a click.
#if VX03_UPSTAGE_SSE
    {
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

        for (int i = 0; i < n; ++i)
        {
            const __m128 x = _mm_castpd_ps (_mm_load1_pd (reinterpret_cast<const double*> (liftSignal + 2 * i)));

            const __m128 yA = _mm_add_ps (_mm_mul_ps (b0A, x), s1A);
            s1A = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1A, x), _mm_mul_ps (a1A, yA)), s2A);
            s2A = _mm_sub_ps (_mm_mul_ps (b2A, x), _mm_mul_ps (a2A, yA));

            const __m128 yB = _mm_add_ps (_mm_mul_ps (b0B, yA), s1B);
            s1B = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1B, yA), _mm_mul_ps (a1B, yB)), s2B);
            s2B = _mm_sub_ps (_mm_mul_ps (b2B, yA), _mm_mul_ps (a2B, yB));

            _mm_store_ps (voiced + 4 * i, yB);
        }

        alignas (16) float st[4];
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
    for (int i = 0; i < n; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float e = liftSignal[2 * i + ch];
            voiced[4 * i + ch] = warmShelf.process (warmLowPass.process (e, ch), ch);
            voiced[4 * i + 2 + ch] = bitePeak.process (biteHighPass.process (e, ch), ch);
        }
    }
#endif

    // Pass 4: mix, output gain and dry-through.
    {
        float og = outGain, mx = mix, dt = dryThrough, ww = warmWeight, nw = neutralWeight, bw = biteWeight;
        const bool linked = gainLink > 0.5f;

        for (int i = 0; i < n; ++i)
        {
            og += (outGainTarget - og) * sc;
            mx += (mixTarget - mx) * sc;
            dt += (dryThroughTarget - dt) * sc;
            ww += (warmTarget - ww) * sc;
            nw += (neutralTarget - nw) * sc;
            bw += (biteTarget - bw) * sc;

            const float inverseIn = 1.0f / std::max (gainIn[i], minGainDivisor);
            const float k = linked ? og * inverseIn : og;
            const float* v = voiced + 4 * i;

            const float wetL = nw * liftSignal[2 * i] + ww * v[0] + bw * v[2];
            const float yL = k * (delayedL[i] + mx * wetL);
            left[i] = yL + (delayedL[i] * inverseIn - yL) * dt;

            if (right != nullptr)
            {
                const float wetR = nw * liftSignal[2 * i + 1] + ww * v[1] + bw * v[3];
                const float yR = k * (delayedR[i] + mx * wetR);
                right[i] = yR + (delayedR[i] * inverseIn - yR) * dt;
            }
        }

        outGain = og;
        mix = mx;
        dryThrough = dt;
        warmWeight = ww;
        neutralWeight = nw;
        biteWeight = bw;
    }

    settleSmoothedValues();

    if (! hasFiniteState())
    {
        resetSignalState();
        std::fill (left, left + n, 0.0f);
        if (right != nullptr)
            std::fill (right, right + n, 0.0f);
    }
}

} // namespace vx03
