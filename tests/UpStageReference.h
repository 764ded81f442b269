/*
 * Computes how many decibels to raise quiet passages, then adds that lift to a delayed copy of the
 * signal. The undelayed, gain-staged input drives the envelopes, onset score, gate and lift, so
 * the lift reacts before the matching audio leaves the delay line. Call prepare first: it sizes
 * the delay lines and derives the coefficients that process relies on. All state lives in the
 * struct and carries over between calls.
 */
#pragma once

// A plain, sample-by-sample transcription of the upward stage with the exact transcendental
// functions. The shipping stage splits the work into passes, runs the voicing filters side by
// side and uses fast logarithm/exponential approximations; tests hold it to this reference.

#include "processor/stage/Biquad.h"
#include "processor/stage/LiftCurve.h"
#include "processor/stage/UpStage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vx03test
{
// prepare clears the delay lines but not the envelopes, sampleCounter or liftTrace, so start each
// independent run with a fresh object.
struct ReferenceUpStage
{
    double fs = 48000.0;
    int latency = 72, length = 73, writeIndex = 0;
    std::vector<float> lines[2];
    float inGain = 1, outGain = 1, mix = 1, dry = 0, link = 1, warmW = 0, neutralW = 1, biteW = 0;
    float inT = 1, outT = 1, mixT = 1, dryT = 0, warmT = 0, neutralT = 1, biteT = 0;
    float smoothing = 0;
    vx03::Biquad detector, warmLp, warmShelf, biteHp, bitePeak;
    float detectorHz = -1;
    float peakEnv = 0, held = 0, peakRelease = 0; int hold = 0, holdSamples = 0;
    float slowEnv = 0, slowRise = 0, score = 0; bool gate = false; float liftDb = 0;
    float crestPeak = 0, crestMean = 0, crestPeakC = 0, crestMeanC = 0, autoRate = 40;
    long sampleCounter = 0;
    std::vector<float> liftTrace;   // liftDb after every sample

    // One-pole factor that leaves 1/e of the distance after the given time: 0.025 s at 48 kHz
    // gives exp(-1/1200), about 0.99917.
    static float coeff (double seconds, double rate) { return (float) std::exp (-1.0 / (seconds * rate)); }

    void targets (const vx03::UpParams& p, bool snap)
    {
        // The constant is ln(10)/20, so 6 dB becomes about 1.995.
        inT = std::exp (p.inputDb * 0.115129255f);
        outT = std::exp (p.outputDb * 0.115129255f);
        mixT = std::clamp (p.mix, 0.0f, 1.0f);
        dryT = p.dryThrough ? 1.0f : 0.0f;
        // Unlike the gains and weights, link switches at once, without a glide.
        link = p.gainLink ? 1.0f : 0.0f;
        const int c = std::clamp (p.character, 0, 2);
        warmT = c == 0; neutralT = c == 1; biteT = c == 2;
        if (snap)
        {
            // Start on the targets, otherwise the first 30 ms or so would glide from the member
            // defaults.
            inGain = inT; outGain = outT; mix = mixT; dry = dryT; warmW = warmT; neutralW = neutralT; biteW = biteT;
        }
    }

    void prepare (double rate, const vx03::UpParams& p)
    {
        fs = rate;
        // At 48 kHz this is 72 samples; at 300 Hz 0.45 rounds to 0 and is raised to 1.
        latency = std::max ((int) std::lround (fs * 0.0015), 1);
        length = latency + 1;
        for (auto& l : lines)
            l.assign ((size_t) length, 0.0f);
        writeIndex = 0;
        peakRelease = coeff (0.025, fs);
        holdSamples = (int) (fs * 0.008);
        slowRise = coeff (0.02, fs);
        crestPeakC = coeff (0.25, fs);
        crestMeanC = coeff (0.3, fs);
        smoothing = (float) (1.0 - std::exp (-1.0 / (0.03 * fs)));
        // The cap keeps the corner below Nyquist: at 8 kHz it is 3600 Hz instead of 4200.
        vx03::lowPassCoefficients (warmLp, fs, std::min (0.45 * fs, 4200.0), 0.7071);
        vx03::lowShelfCoefficients (warmShelf, fs, 220.0, 2.5);
        vx03::highPassCoefficients (biteHp, fs, 350.0, 0.7071);
        vx03::peakingCoefficients (bitePeak, fs, std::min (0.4 * fs, 2800.0), 0.9, 4.0);
        targets (p, true);
    }

    void process (float* left, float* right, int n, const vx03::UpParams& p)
    {
        targets (p, false);
        // detectorHz starts at -1, so the first call always takes the setting. Later moves of 0.5
        // Hz or less are ignored, and below 1 Hz the filter is bypassed.
        if (std::abs (p.detectorHpfHz - detectorHz) > 0.5f)
        {
            detectorHz = p.detectorHpfHz;
            if (detectorHz >= 1.0f)
                vx03::highPassCoefficients (detector, fs, detectorHz, 0.7071);
        }
        const bool runDetector = detectorHz >= 1.0f;
        // At most one of the two is non-zero: focus -60 gives atk 0.6 and sus 0.
        const float atk = std::max (-p.focus, 0.0f) * 0.01f, sus = std::max (p.focus, 0.0f) * 0.01f;
        const float lowerEdge = std::min (p.thresholdDb - 6.0f, p.floorDb);
        const auto msCoeff = [this] (float ms) { return (float) std::exp (-1.0 / (ms * 0.001 * fs)); };
        const float fastMs = 0.3f + 6.0f * atk;
        const float fallFast = msCoeff (fastMs), fallSlow = msCoeff (std::max (35.0f, fastMs));
        const float decay = msCoeff (6.0f + 24.0f * std::max (atk, sus)), snap = msCoeff (0.8f);
        const float release = msCoeff (std::max (p.releaseMs, 5.0f));
        const bool autoRelease = p.releaseMs >= 999.5f;

        for (int i = 0; i < n; ++i)
        {
            inGain += (inT - inGain) * smoothing; outGain += (outT - outGain) * smoothing;
            mix += (mixT - mix) * smoothing; dry += (dryT - dry) * smoothing;
            warmW += (warmT - warmW) * smoothing; neutralW += (neutralT - neutralW) * smoothing;
            biteW += (biteT - biteW) * smoothing;

            const float xl = left[i], xr = right != nullptr ? right[i] : left[i];
            const float gl = inGain * xl, gr = inGain * xr;
            lines[0][(size_t) writeIndex] = gl; lines[1][(size_t) writeIndex] = gr;
            // The slot after the one just written is the oldest: with latency 72 and writeIndex 0,
            // r is 1, written 72 samples ago.
            const int r = (writeIndex - latency + length) % length;
            const float dl = lines[0][(size_t) r], dr = lines[1][(size_t) r];
            writeIndex = (writeIndex + 1) % length;
            const float rawL = dl / std::max (inGain, 0.0001f), rawR = dr / std::max (inGain, 0.0001f);

            float hl = gl, hr = gr;
            if (runDetector) { hl = detector.process (hl, 0); hr = detector.process (hr, 1); }
            // The louder channel decides, so both channels get the same lift.
            const float v = std::max (std::abs (hl), std::abs (hr));

            // A peak is held for 8 ms (384 samples at 48 kHz) before held may drop, which bridges
            // the dips between the peaks of a wave.
            if (v >= held) { held = v; hold = holdSamples; }
            else if (hold <= 0) held = v;
            else --hold;
            peakEnv = held > peakEnv ? held : held + (peakEnv - held) * peakRelease;
            const float level = peakEnv > 1e-6f ? 20.0f * std::log10 (peakEnv) : -120.0f;
            // Rises over 20 ms but falls at once, so it lags behind peakEnv only while the level
            // climbs. That lag marks an onset: 2 dB scores 0, 5 dB scores 0.5, 8 dB or more scores
            // 1.
            slowEnv = peakEnv > slowEnv ? peakEnv + (slowEnv - peakEnv) * slowRise : peakEnv;
            const float s = peakEnv > 1e-5f
                ? std::clamp ((level - 20.0f * std::log10 (std::max (slowEnv, 1e-6f)) - 2.0f) / 6.0f, 0.0f, 1.0f)
                : 0.0f;
            score = std::max (score * decay, s);
            const float w = score;
            // Between the two limits the gate keeps its state. With a lower edge of -50 it opens
            // above -48 and closes below -52.
            if (level > lowerEdge + 2.0f) gate = true;
            else if (level < lowerEdge - 2.0f) gate = false;

            // The static curve has its own closed-form test; the reference takes it as it is.
            const float T = gate ? vx03::staticLiftDb (level, vx03::LiftCurve::of (p.thresholdDb, p.floorDb, p.rangeDb, p.ratio))
                                 : 0.0f;
            // With focus -100 the lift is a tenth of T away from onsets and all of T at a full
            // onset; with focus +100 a full onset gets none.
            const float A = T * (1.0f - (1.0f - w) * 0.9f * atk) * (1.0f - w * sus);

            float L = liftDb;
            // Lift above its target falls with a 35 ms time constant, moving towards fastMs as the
            // onset score grows.
            if (L > A) L = A + (L - A) * (fallSlow + w * (fallFast - fallSlow));
            else if (autoRelease)
            {
                // Auto climbs in a straight line, in dB per second, and stops at A: 40 dB/s at 48
                // kHz adds about 0.00083 dB a sample.
                const float slew = std::min (L + autoRate / (float) fs, A);
                const float quick = A + (L - A) * snap;
                L = slew + (std::max (slew, quick) - slew) * w * atk;
            }
            else L = A + (L - A) * (release + (snap - release) * w * atk);
            // Ends the exponential tail, so the gain becomes exactly 1 and nothing is added.
            if (L < 1e-5f) L = 0.0f;
            liftDb = L;
            liftTrace.push_back (L);

            crestPeak = v > crestPeak ? v : v + (crestPeak - v) * crestPeakC;
            crestMean = (1.0f - crestMeanC) * v * v + crestMeanC * crestMean;
            // The counter runs on across calls, so block length does not move the updates. A crest
            // of 6 dB steers towards 20 dB/s, 12 dB towards 70 and 18 dB towards 120.
            if (sampleCounter % 16 == 0)
            {
                const float rms = std::sqrt (crestMean);
                const float crestDb = rms > 1e-5f ? 20.0f * std::log10 (std::max (crestPeak / rms, 1e-6f)) : 12.0f;
                const float x = std::clamp ((crestDb - 6.0f) / 12.0f, 0.0f, 1.0f);
                autoRate += 0.02f * (20.0f + 100.0f * x - autoRate);
            }
            ++sampleCounter;

            const float gain = std::exp (L * 0.115129255f);
            // Only the added part goes through the voicing filters; the delayed signal itself
            // stays uncoloured.
            const float e[2] = { (gain - 1.0f) * dl, (gain - 1.0f) * dr };
            const float d[2] = { dl, dr }, raw[2] = { rawL, rawR };
            float out[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                // Both filter chains run even at zero weight, so their memories are current when a
                // weight starts to glide.
                const float warm = warmShelf.process (warmLp.process (e[ch], ch), ch);
                const float bite = bitePeak.process (biteHp.process (e[ch], ch), ch);
                const float wet = neutralW * e[ch] + warmW * warm + biteW * bite;
                const float o = d[ch] + mix * wet;
                // Linked, the input gain is divided out again: it changes what the detector sees,
                // not the output level.
                const float k = link > 0.5f ? outGain / std::max (inGain, 0.0001f) : outGain;
                const float y = k * o;
                out[ch] = y + (raw[ch] - y) * dry;
            }
            left[i] = out[0];
            if (right != nullptr)
                right[i] = out[1];
        }
    }
};
} // namespace vx03test
