// The downward stage: its tables, state and block routine on the oversampler.
#include "DownStage.h"

#include <algorithm>
#include <cmath>

namespace vx03
{
namespace
{
    using stagemath::belowNyquist;
    using stagemath::clampInput;
    using stagemath::finiteWithin;
    using stagemath::timeCoeff;

    // Compresses one or two channels in place, colours them with an oversampled saturator and
    // matches the loudness of the result. prepare must come first, with an oversampler of the same
    // factor and latency as the one passed later, or processTopDown returns false. processTopDown
    // derives the values for the call and cuts the buffer into pieces that stop at multiples of
    // subBlockSize. processPiece runs detection and gain in a first pass, the saturator in between
    // and tone, makeup and output in a second, handing samples over in shared block arrays.
    // resetSignalState serves both prepare and the recovery from non-finite output.
    constexpr float outputLimit = 64.0f;
    // The input gain can be exactly 0, so its inverse in the second pass is bounded to 10000.
    constexpr float minGainDivisor = 0.0001f;
    constexpr int makeupInterval = 16;   // samples between loudness comparisons

    float gainFromDb (float dB) noexcept
    {
        // At -100 dB, the lowest sanitised gain, the result is true silence rather than 0.00001.
        return dB <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * dB);
    }

    // Tracks the mean square, not its root, so ratios of two results need 10 * log10 to become dB.
    // A coeff closer to 1 averages over a longer time.
    float onePoleSquare (float y, float coeff, float previous) noexcept
    {
        return (1.0f - coeff) * y * y + coeff * previous;
    }

    // Takes a mono signal through two sections in series, using the states of channel 0.
    float runPair (Biquad (&filters)[2], float x) noexcept
    {
        return filters[1].process (filters[0].process (x, 0), 0);
    }
} // namespace

DownParams DownParams::sanitised() const noexcept
{
    const DownParams defaults;
    // Starting from a copy carries fields without a numeric range, such as bypass, over unchanged.
    DownParams p = *this;
    p.inputDb       = finiteWithin (inputDb,       defaults.inputDb,       -100.0f, 48.0f);
    p.outputDb      = finiteWithin (outputDb,      defaults.outputDb,      -100.0f, 48.0f);
    p.thresholdDb   = finiteWithin (thresholdDb,   defaults.thresholdDb,   -120.0f, 24.0f);
    p.weightPercent = finiteWithin (weightPercent, defaults.weightPercent, 0.0f, 100.0f);
    p.attackMs      = finiteWithin (attackMs,      defaults.attackMs,      0.01f, 1.0e4f);
    p.releaseMs     = finiteWithin (releaseMs,     defaults.releaseMs,     1.0f, 1.0e5f);
    // The upper bound keeps the truncated ratio a valid index into downRatios.
    p.ratio         = finiteWithin (ratio,         defaults.ratio,         0.0f, (float) DownStage::slamIndex);
    p.mixPercent    = finiteWithin (mixPercent,    defaults.mixPercent,    0.0f, 100.0f);
    p.sidechainHz   = finiteWithin (sidechainHz,   defaults.sidechainHz,   0.0f, 1.0e5f);
    p.compress      = finiteWithin (compress,      defaults.compress,      0.0f, 1.0f);
    p.colour        = finiteWithin (colour,        defaults.colour,        0.0f, 2.0f);
    p.gainMode      = finiteWithin (gainMode,      defaults.gainMode,      0.0f, 2.0f);
    return p;
}

int oversamplingStagesFor (double sampleRate) noexcept
{
    // 48000 Hz gets two doublings and runs the saturator at 192000 Hz; 96000 Hz gets one and
    // reaches the same rate.
    return sampleRate <= 60000.0 ? 2 : 1;
}

std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (int stages, int blockSize)
{
    // The last argument asks for a whole-sample latency, which the dry delay line needs to line up
    // exactly. There are two channels even for mono, because processPiece duplicates a mono input.
    auto os = std::make_unique<juce::dsp::Oversampling<float>> (
        2, (size_t) stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    os->initProcessing ((size_t) blockSize);
    os->reset();
    return os;
}

//==============================================================================
struct DownStage::CallValues
{
    // Worked out once per processTopDown call and shared by its pieces.
    int ratioIndex;
    float thresholdDb;
    float attackCoeff, releaseCoeff, slowAttackCoeff, slowReleaseCoeff;
    bool runSidechain, autoGain;
};

// Returns the reduction as a positive number of dB for a level overDb above the threshold,
// following a quadratic soft knee. With a slope of 0.75 and the 8 dB knee, 12 dB over gives 9 dB,
// 0 dB over gives 0.75 dB and -4 dB or less gives none. Both branches give 4 * slope at 4 dB over,
// so the curve has no jump.
float DownStage::staticReductionDb (float overDb, int ratioIndex) noexcept
{
    const int index = std::clamp (ratioIndex, 0, slamIndex);
    const float slope = 1.0f - 1.0f / downRatios[index];
    const float knee = index == slamIndex ? 2.0f : 8.0f;

    float reduction = 0.0f;
    if (2.0f * overDb >= knee)
        reduction = overDb * slope;
    else if (2.0f * overDb > -knee)
        reduction = (overDb + 0.5f * knee) * (overDb + 0.5f * knee) * slope / (2.0f * knee);

    // The extra term starts from 0 at 4 dB over, so it adds no step; at 10 dB over it adds 2.1 dB.
    if (index == slamIndex && overDb > 4.0f)
        reduction += (overDb - 4.0f) * 0.35f;

    return reduction;
}

void DownStage::prepare (double newSampleRate, const DownParams& params, juce::dsp::Oversampling<float>& oversampler)
{
    // A NaN fails the comparison as well, so a bad rate falls back to 48000 Hz.
    const double fs = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 48000.0;
    const DownParams p = params.sanitised();
    const int latency = std::max (juce::roundToInt (oversampler.getLatencyInSamples()), 0);
    // One slot is kept even at zero latency, when processPiece bypasses the lines.
    const auto lineLength = (size_t) std::max (latency, 1);
    const float inGain = gainFromDb (p.inputDb);

    // The only allocations, made first so that a failure leaves every field as it was.
    std::vector<float> newDryLines[2] { std::vector<float> (lineLength, 0.0f), std::vector<float> (lineLength, 0.0f) };
    std::vector<float> newGainLine (lineLength, inGain);
    for (int ch = 0; ch < 2; ++ch)
        dryDelayLines[ch].swap (newDryLines[ch]);
    inGainDelayLine.swap (newGainLine);
    dryDelayIndex = 0;

    sampleRate = fs;
    topDownLatency = latency;
    oversamplingStages = 0;
    // Recovers the stage count from the factor: 4 is halved twice and gives 2. processPiece uses
    // it as a shift.
    for (auto factor = oversampler.getOversamplingFactor(); factor > 1; factor >>= 1)
        ++oversamplingStages;

    for (auto* block : { &wetBlock, &dryBlock })
        for (auto& channel : *block)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
    for (auto* work : { &reductionBlock, &weightBlock, &driveBlock, &biasTanhBlock, &slopeNormBlock, &dryLoudnessBlock })
        std::fill (std::begin (*work), std::end (*work), 0.0f);
    std::fill (std::begin (inGainBlock), std::end (inGainBlock), 1.0f);

    // Sets the ramp length and jumps to the value, so playback starts at the current settings
    // instead of gliding to them.
    const auto settle = [fs] (Smoother& s, double rampSeconds, float value)
    {
        s.reset (fs, rampSeconds);
        s.setCurrentAndTargetValue (value);
    };
    const int ratioIndex = (int) p.ratio;
    const int colour = std::clamp ((int) p.colour, 0, 2);
    settle (downInGain, 0.03, inGain);
    settle (downOutGain, 0.03, gainFromDb (p.outputDb));
    settle (downMix, 0.03, p.mixPercent * 0.01f);
    settle (downCompress, 0.025, p.compress > 0.5f ? 1.0f : 0.0f);
    // Modes 1 and 2 both undo the input gain at the output; automatic makeup needs more than 1.5
    // and so runs in mode 2 alone.
    settle (downLink, 0.03, p.gainMode > 0.5f ? 1.0f : 0.0f);
    settle (downBypass, 0.025, p.bypass ? 1.0f : 0.0f);
    settle (downWeight, 0.04, p.weightPercent * 0.01f);
    settle (slamSmoother, 0.06, ratioIndex == slamIndex ? 1.0f : 0.0f);
    for (int c = 0; c < numVoicingColumns; ++c)
        settle (characterSmoothers[c], 0.06, downVoicings[colour][c]);

    // Lies more than 0.5 from any sanitised frequency, so the first processTopDown call takes up
    // the sidechain setting and designs its filters if needed.
    sidechainFilterHz = -1.0f;
    downHoldSamples = (int) (0.015 * fs);

    dcBlockerCoeff = (float) std::exp (-juce::MathConstants<double>::twoPi * 3.0 / fs);
    // Dry and wet get the same weighting filters, so their loudness ratio reflects level
    // differences and not a difference in measurement.
    for (auto* f : { &dryLoudnessFilters, &wetLoudnessFilters })
    {
        highShelfCoefficients ((*f)[0], fs, belowNyquist (1681.0, fs), 4.0);
        highPassCoefficients ((*f)[1], fs, belowNyquist (38.0, fs), 0.5);
    }
    // Per-sample decay with a 2 s time constant: what is left falls to 1/e in that time. The peak
    // and ceiling coefficients below follow the same form with 1.5 s and 0.08 s.
    loudnessCoeff = (float) std::exp (-1.0 / (2.0 * fs));
    // Applied once per makeup update, so the 16 must stay equal to makeupInterval for the 0.3 s to
    // hold.
    makeupCoeff = (float) std::exp (-16.0 / (0.3 * fs));
    dryPeakReleaseCoeff = (float) std::exp (-1.0 / (1.5 * fs));
    ceilingReleaseCoeff = (float) std::exp (-1.0 / (0.08 * fs));

    // Has to follow the settling of downInGain, whose current value refills the gain delay line.
    resetSignalState (oversampler);

    topDownPhase = 0;
    // Forced because a changed sample rate needs new coefficients even when the tone inputs have
    // not moved.
    updateToneFilters (true);
    prepared = true;
}

// Clears signal memory but leaves coefficients, parameter smoothers and the grid phase alone, so
// processing can go on with the next piece at the current settings.
void DownStage::resetSignalState (juce::dsp::Oversampling<float>& oversampler) noexcept
{
    for (auto& line : dryDelayLines)
        std::fill (line.begin(), line.end(), 0.0f);
    // Filled with the current gain, not 0: the second pass divides by these values, and zeros
    // would give the linked gain a factor of up to 10000.
    std::fill (inGainDelayLine.begin(), inGainDelayLine.end(), downInGain.getCurrentValue());
    dryDelayIndex = 0;

    for (auto* f : { &sidechainFilters[0], &sidechainFilters[1], &preEmphasis, &deEmphasis, &toneLowShelf,
                     &toneLowPeak, &toneHighPeak, &toneHighShelf, &dryLoudnessFilters[0], &dryLoudnessFilters[1],
                     &wetLoudnessFilters[0], &wetLoudnessFilters[1] })
        f->resetState();
    std::fill (std::begin (dcBlockerState), std::end (dcBlockerState), 0.0f);

    downHold = {};
    reductionFastDb = reductionSlowDb = 0.0f;
    dryLoudness = wetLoudness = 0.0f;
    makeupDb = 0.0f;
    makeupGain = 1.0f;
    makeupStep = 0.0f;
    dryPeak = 0.0f;
    ceilingGain = 1.0f;

    oversampler.reset();
}

bool DownStage::hasFiniteState() const noexcept
{
    // One NaN or infinity makes the whole sum non-finite, so a single test covers all the scalars.
    float sum = downHold.held + reductionFastDb + reductionSlowDb + dryLoudness + wetLoudness
              + makeupDb + makeupGain + makeupStep + dryPeak + ceilingGain;
    for (float s : dcBlockerState)
        sum += s;
    if (! std::isfinite (sum))
        return false;

    // This list must match the one in resetSignalState. A filter checked here but not reset there
    // would keep failing and silence piece after piece.
    for (auto* f : { &sidechainFilters[0], &sidechainFilters[1], &preEmphasis, &deEmphasis, &toneLowShelf,
                     &toneLowPeak, &toneHighPeak, &toneHighShelf, &dryLoudnessFilters[0], &dryLoudnessFilters[1],
                     &wetLoudnessFilters[0], &wetLoudnessFilters[1] })
        if (! f->hasFiniteState())
            return false;
    return true;
}

void DownStage::updateToneFilters (bool force) noexcept
{
    // Smoothers 1 and 6 are left out because processPiece reads them directly as saturation bias
    // and drive factor.
    const float inputs[6] = { downWeight.getCurrentValue(),           characterSmoothers[0].getCurrentValue(),
                              characterSmoothers[2].getCurrentValue(), characterSmoothers[3].getCurrentValue(),
                              characterSmoothers[4].getCurrentValue(), characterSmoothers[5].getCurrentValue() };
    if (! force)
    {
        bool moved = false;
        // Compares with the inputs of the last redesign, not of the last call, so a slow drift
        // still adds up to a redesign.
        for (int k = 0; k < 6; ++k)
            moved = moved || std::abs (inputs[k] - toneInputs[k]) > 0.0001f;
        if (! moved)
            return;
    }
    std::copy (std::begin (inputs), std::end (inputs), std::begin (toneInputs));

    const double fs = sampleRate;
    const double w = inputs[0], emphasisDb = inputs[1];
    // Equal and opposite shelf gains make the two emphasis filters inverses of each other, so
    // without saturation they cancel apart from rounding.
    highShelfCoefficients (preEmphasis, fs, belowNyquist (2400.0, fs), -emphasisDb);
    highShelfCoefficients (deEmphasis, fs, belowNyquist (2400.0, fs), emphasisDb);
    // The four tone gains scale with the weight; at weight 0 they are 0 dB and the filters pass
    // the signal unchanged.
    lowShelfCoefficients (toneLowShelf, fs, belowNyquist (95.0, fs), inputs[2] * w);
    peakingCoefficients (toneLowPeak, fs, belowNyquist (320.0, fs), 0.9, inputs[3] * w);
    peakingCoefficients (toneHighPeak, fs, belowNyquist (3400.0, fs), 0.8, inputs[4] * w);
    highShelfCoefficients (toneHighShelf, fs, belowNyquist (11000.0, fs), inputs[5] * w);
}

//==============================================================================
bool DownStage::processTopDown (juce::dsp::Oversampling<float>& oversampler, juce::AudioBuffer<float>& buffer,
                                int start, int numSamples, int channels, const DownParams& params,
                                DownStats& stats) noexcept
{
    // Cleared before the checks, so a refused call also leaves zeroed stats.
    stats = {};

    // The range test subtracts instead of adding start and numSamples, whose sum could overflow an
    // int.
    if (! prepared || channels < 1 || channels > 2 || buffer.getNumChannels() < channels
        || start < 0 || numSamples < 0 || start > buffer.getNumSamples() - numSamples)
        return false;

    // The colour stage must run through the oversampler whose latency the dry path matches.
    if (oversampler.getOversamplingFactor() != ((size_t) 1 << oversamplingStages)
        || juce::roundToInt (oversampler.getLatencyInSamples()) != topDownLatency)
        return false;

    const DownParams p = params.sanitised();

    CallValues cv;
    cv.ratioIndex = std::min ((int) p.ratio, slamIndex);
    // The last ratio attacks in 60 % of the set time but not below 0.3 ms: 10 ms becomes 6 ms, and
    // 0.2 ms becomes 0.3 ms.
    const double attackMs = cv.ratioIndex == slamIndex ? std::max (0.6 * p.attackMs, 0.3) : (double) p.attackMs;
    cv.thresholdDb = p.thresholdDb;
    cv.attackCoeff = timeCoeff (attackMs, sampleRate);
    cv.releaseCoeff = timeCoeff (p.releaseMs, sampleRate);
    cv.slowAttackCoeff = timeCoeff (90.0, sampleRate);
    // The slow release follows the set one up to a cap: 100 ms gives 250 ms, 2000 ms gives 2500
    // ms.
    cv.slowReleaseCoeff = timeCoeff (std::min (2.5 * p.releaseMs, 2500.0), sampleRate);

    // Redesigns only on a move of more than 0.5 Hz. A setting below 1 Hz switches the filter off
    // and leaves its coefficients as they were.
    if (std::abs (p.sidechainHz - sidechainFilterHz) > 0.5f)
    {
        sidechainFilterHz = p.sidechainHz;
        if (sidechainFilterHz >= 1.0f)
            for (auto& f : sidechainFilters)
                highPassCoefficients (f, sampleRate, belowNyquist (sidechainFilterHz, sampleRate), 0.7071);
    }
    cv.runSidechain = sidechainFilterHz >= 1.0f;
    cv.autoGain = p.gainMode > 1.5f;

    float* left = buffer.getWritePointer (0) + start;
    float* right = channels == 2 ? buffer.getWritePointer (1) + start : nullptr;

    // Pieces end on the grid, whatever the call's length.
    for (int done = 0; done < numSamples;)
    {
        // Stopping at the grid keeps a piece within subBlockSize and puts parameter steps at the
        // same sample positions however the caller splits its buffers.
        const int len = std::min (numSamples - done, subBlockSize - topDownPhase);
        processPiece (oversampler, left + done, right != nullptr ? right + done : nullptr, len, cv, stats);
        done += len;
    }
    return true;
}

// Reads left and right fully in the first pass and overwrites them in the second. right is null
// for mono.
void DownStage::processPiece (juce::dsp::Oversampling<float>& oversampler, float* left, float* right, int n,
                              const CallValues& cv, DownStats& stats) noexcept
{
    // Runs once per grid cell, which is why the smoothers skip a whole subBlockSize even if this
    // piece is shorter.
    if (topDownPhase == 0)
    {
        slamSmoother.setTargetValue (cv.ratioIndex == slamIndex ? 1.0f : 0.0f);
        for (auto& s : characterSmoothers)
            s.skip (subBlockSize);
        slamSmoother.skip (subBlockSize);
        updateToneFilters (false);
    }
    // The first pass moves topDownPhase on, but the second still needs the starting phase to time
    // its makeup updates.
    const int phaseAtStart = topDownPhase;

    // Pass 1: input gain, dry delay, dry loudness, detector, static curve, ballistics, mix.
    float largestReduction = stats.largestReductionDb, inputPeak = stats.inputPeak;
    double inSum0 = 0.0, inSum1 = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float x0 = clampInput (left[i]);
        const float x1 = right != nullptr ? clampInput (right[i]) : x0;
        const float g = downInGain.getNextValue();

        if (topDownLatency > 0)
        {
            // The slot is read before it is overwritten, so it returns the sample from
            // topDownLatency steps ago. The gain is delayed too, because the second pass must
            // invert the gain that the delayed wet sample received.
            const auto at = (size_t) dryDelayIndex;
            dryBlock[0][i] = dryDelayLines[0][at];
            dryBlock[1][i] = dryDelayLines[1][at];
            inGainBlock[i] = inGainDelayLine[at];
            dryDelayLines[0][at] = x0;
            dryDelayLines[1][at] = x1;
            inGainDelayLine[at] = g;
            dryDelayIndex = (dryDelayIndex + 1) % topDownLatency;
        }
        else
        {
            dryBlock[0][i] = x0;
            dryBlock[1][i] = x1;
            inGainBlock[i] = g;
        }

        const float gL = g * x0, gR = g * x1;

        dryLoudness = onePoleSquare (runPair (dryLoudnessFilters, 0.5f * (gL + gR)), loudnessCoeff, dryLoudness);
        dryLoudnessBlock[i] = dryLoudness;

        const float hL = cv.runSidechain ? sidechainFilters[0].process (gL, 0) : gL;
        const float hR = cv.runSidechain ? sidechainFilters[1].process (gR, 0) : gR;
        // The louder channel drives one shared reduction, so compression does not shift the stereo
        // balance.
        const float held = downHold.next (std::max (std::abs (hL), std::abs (hR)), downHoldSamples);

        const float over = 20.0f * std::log10 (std::max (held, 1.0e-6f)) - cv.thresholdDb;
        const float reduction = staticReductionDb (over, cv.ratioIndex);

        reductionFastDb = reduction + (reductionFastDb - reduction)
                                          * (reduction > reductionFastDb ? cv.attackCoeff : cv.releaseCoeff);
        // The slow envelope aims at 55 % of the reduction. A steady 10 dB is held by the fast one;
        // after the signal drops, the slow one takes over from at most 5.5 dB, giving a quick
        // first recovery and a longer tail.
        const float slowTarget = 0.55f * reduction;
        reductionSlowDb = slowTarget + (reductionSlowDb - slowTarget)
                                           * (slowTarget > reductionSlowDb ? cv.slowAttackCoeff : cv.slowReleaseCoeff);
        // Fading here, after the envelopes, keeps them tracking while compression is switched off.
        const float total = std::max (reductionFastDb, reductionSlowDb) * downCompress.getNextValue();

        const float gain = std::pow (10.0f, -0.05f * total);
        const float m = downMix.getNextValue();
        // The mix happens ahead of the saturator, so its uncompressed share is coloured as well.
        wetBlock[0][i] = gL + (gain * gL - gL) * m;
        wetBlock[1][i] = gR + (gain * gR - gR) * m;
        // Reduction that remains after the mix: a gain of 0.5 at half mix is 0.75, or 2.5 dB. The
        // floor caps it at 80 dB.
        reductionBlock[i] = -20.0f * std::log10 (std::max (1.0f + (gain - 1.0f) * m, 0.0001f));
        weightBlock[i] = downWeight.getNextValue();

        largestReduction = std::max (largestReduction, total);
        inputPeak = std::max (inputPeak, std::max (std::abs (gL), std::abs (gR)));
        inSum0 += (double) gL * gL;
        inSum1 += (double) gR * gR;
    }
    topDownPhase = (topDownPhase + n) % subBlockSize;

    stats.largestReductionDb = largestReduction;
    stats.inputPeak = inputPeak;
    stats.inputSumSquares[0] += inSum0;
    stats.inputSumSquares[1] += inSum1;

    // Saturation terms per base sample, so the oversampled loop costs one tanh per sample.
    const float bias = characterSmoothers[1].getCurrentValue();
    const float slam = slamSmoother.getCurrentValue();
    const float driveFactor = characterSmoothers[6].getCurrentValue();
    bool anyDrive = false;
    for (int i = 0; i < n; ++i)
    {
        // A drive of 0 marks the sample as clean for the loop below and avoids dividing by zero in
        // the slope term.
        if (weightBlock[i] < 0.002f)
        {
            driveBlock[i] = 0.0f;
            continue;
        }
        // Deeper compression saturates harder: with slam at 0, 10 dB of reduction multiplies the
        // drive by 1.7.
        const float drive = std::pow (weightBlock[i], 1.3f) * 1.1f * (1.0f + 0.5f * slam) * driveFactor
                          * (1.0f + (0.07f + 0.05f * slam) * reductionBlock[i]);
        driveBlock[i] = drive;
        biasTanhBlock[i] = std::tanh (drive * bias);
        // The inverse of the derivative of tanh ((x + bias) * drive) at x = 0, so small signals
        // keep their level at any drive.
        slopeNormBlock[i] = 1.0f / ((1.0f - biasTanhBlock[i] * biasTanhBlock[i]) * drive);
        anyDrive = anyDrive || drive > 0.0f;
    }

    // Colour: pre-emphasis, then a biased tanh with slope 1 and value 0 at 0, oversampled.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            wetBlock[ch][i] = preEmphasis.process (wetBlock[ch][i], ch);

    float* wetChannels[2] = { wetBlock[0], wetBlock[1] };
    juce::dsp::AudioBlock<float> wet (wetChannels, 2, 0, (size_t) n);
    // Runs even when no sample is driven, so the latency and filter history stay continuous as
    // saturation comes and goes.
    auto up = oversampler.processSamplesUp (wet);
    if (anyDrive)
    {
        const int upSamples = n << oversamplingStages;
        for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
        {
            float* x = up.getChannelPointer (ch);
            for (int j = 0; j < upSamples; ++j)
            {
                // Maps an oversampled index to its base sample: with two stages, 0 to 3 share the
                // terms of sample 0.
                const int i = j >> oversamplingStages;
                if (driveBlock[i] > 0.0f)
                    x[j] = (std::tanh ((x[j] + bias) * driveBlock[i]) - biasTanhBlock[i]) * slopeNormBlock[i];
            }
        }
    }
    // Writes back into wetBlock, now late by the latency that dryBlock and inGainBlock were
    // delayed by.
    oversampler.processSamplesDown (wet);

    // Pass 2: de-emphasis, DC blocker, tone, loudness matching, link, ceiling, output.
    float outputPeak = stats.outputPeak;
    double outSum0 = 0.0, outSum1 = 0.0, outputCheck = 0.0;
    for (int i = 0; i < n; ++i)
    {
        float w[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = deEmphasis.process (wetBlock[ch][i], ch);
            float& lastIn = dcBlockerState[2 * ch];
            float& lastOut = dcBlockerState[2 * ch + 1];
            // Removes the offset the biased tanh can create. The state holds the last input and
            // last output per channel.
            const float y = x - lastIn + dcBlockerCoeff * lastOut;
            lastIn = x;
            lastOut = y;
            w[ch] = toneHighShelf.process (toneHighPeak.process (toneLowPeak.process (toneLowShelf.process (y, ch), ch), ch), ch);
        }
        const float wL = w[0], wR = w[1];

        wetLoudness = onePoleSquare (runPair (wetLoudnessFilters, 0.5f * (wL + wR)), loudnessCoeff, wetLoudness);

        if ((phaseAtStart + i) % makeupInterval == 0)
        {
            float target = 0.0f;
            // On near silence the target is the present makeup, so the gain holds instead of
            // chasing noise. With automatic gain off, it glides back to 0 dB.
            if (cv.autoGain)
                target = (dryLoudnessBlock[i] > 1.0e-7f && wetLoudness > 1.0e-9f)
                           ? std::clamp (10.0f * std::log10 (dryLoudnessBlock[i] / wetLoudness), -24.0f, 24.0f)
                           : makeupDb;
            makeupDb = target + (makeupDb - target) * makeupCoeff;
            // Spreads the change over the interval; starting from the actual gain keeps rounding
            // errors from building up.
            makeupStep = (std::pow (10.0f, makeupDb / 20.0f) - makeupGain) * (1.0f / (float) makeupInterval);
        }
        makeupGain += makeupStep;

        // With the link fully on, an input gain of 4 is answered by 0.25; fully off, the factor is
        // 1.
        const float k = 1.0f + (1.0f / std::max (inGainBlock[i], minGainDivisor) - 1.0f) * downLink.getNextValue();

        const float dryL = dryBlock[0][i], dryR = dryBlock[1][i];
        const float dryNow = std::max (std::abs (dryL), std::abs (dryR));
        dryPeak = dryNow > dryPeak ? dryNow : dryPeak * dryPeakReleaseCoeff;

        const float S = std::max (std::abs (wL), std::abs (wR));
        float h = 1.0f;
        if (makeupGain > 1.0f)
        {
            // Limits makeup to 1.06 times the recent dry peak, but not below 0.5. The floor of 1 /
            // makeupGain means it can cancel the boost but not go further: makeup 2, S * k = 0.6
            // and dryPeak 0.5 ask for 0.44 and get 0.5.
            const float limit = std::max (0.5f, 1.06f * dryPeak);
            if (makeupGain * S * k > limit && S * k > 1.0e-9f)
                h = std::max (1.0f / makeupGain, std::min (1.0f, limit / (makeupGain * S * k)));
        }
        // Drops at once to catch a peak, then recovers gradually.
        ceilingGain = h < ceilingGain ? h : h + (ceilingGain - h) * ceilingReleaseCoeff;

        const float U = downOutGain.getNextValue() * k * makeupGain * ceilingGain;
        const float b = downBypass.getNextValue();

        // Bypass fades to the delayed dry input without input gain, so switching keeps the timing
        // intact.
        const float outL = std::clamp (U * wL + (dryL - U * wL) * b, -outputLimit, outputLimit);
        left[i] = outL;
        // std::clamp lets a NaN through, so it shows up in this sum; an infinity is clamped and is
        // left to the state check.
        outputCheck += outL;
        if (right != nullptr)
        {
            const float outR = std::clamp (U * wR + (dryR - U * wR) * b, -outputLimit, outputLimit);
            right[i] = outR;
            outputCheck += outR;
        }

        // Measured before the bypass fade and the clamp, so the meters show the processed signal
        // even in bypass.
        outputPeak = std::max (outputPeak, S * U);
        outSum0 += (double) (wL * U) * (wL * U);
        outSum1 += (double) (wR * U) * (wR * U);
    }

    if (! std::isfinite (outputCheck) || ! hasFiniteState())
    {
        // Nothing non-finite leaves the stage or stays in it: start again from rest.
        resetSignalState (oversampler);
        std::fill (left, left + n, 0.0f);
        if (right != nullptr)
            std::fill (right, right + n, 0.0f);
        return;
    }

    // Output figures are added only for a piece that passed the check; the input figures were
    // stored after the first pass.
    stats.outputPeak = outputPeak;
    stats.outputSumSquares[0] += outSum0;
    stats.outputSumSquares[1] += outSum1;
}

} // namespace vx03
