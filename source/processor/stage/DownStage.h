// The downward stage: its tables, state and block routine on the oversampler.
#pragma once

#include "Biquad.h"
#include "StageMath.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace vx03
{
/** The parameter values that the downward design reads, in plain units. */
struct DownParams
{
    float inputDb = 0.0f;        // -100 and below: silence
    float outputDb = 0.0f;       // -100 and below: silence
    float thresholdDb = -3.0f;
    float weightPercent = 40.0f;
    float attackMs = 25.0f;
    float releaseMs = 160.0f;
    float ratio = 0.0f;          // choice index: 2:1, 4:1, 8:1, 20:1, Slam
    float mixPercent = 100.0f;
    float sidechainHz = 80.0f;   // below 1: no side-chain filter
    float compress = 1.0f;       // on above 0.5
    float colour = 1.0f;         // choice index: Warm, Neutral, Bite
    float gainMode = 2.0f;       // choice index: Off, Link, Auto
    bool bypass = false;

    /** Non-finite fields take their defaults; every field is held within bounds that keep
        the stage's arithmetic finite. */
    DownParams sanitised() const noexcept;
};

/** What one block call leaves for the meters. */
struct DownStats
{
    float largestReductionDb = 0.0f;
    float inputPeak = 0.0f;      // after the input gain
    float outputPeak = 0.0f;
    double inputSumSquares[2] {};
    double outputSumSquares[2] {};
};

/** Oversampling stages for a sample rate: 4x up to 60 kHz, 2x above. */
int oversamplingStagesFor (double sampleRate) noexcept;

/** Two channels of polyphase IIR half-band stages at maximum quality with integer latency,
    initialised for blocks of `blockSize` samples and reset. */
std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (int stages, int blockSize);

/**
    A downward compressor with a saturating, oversampled colour stage, a tone shaper,
    automatic loudness matching and a ceiling.

    It runs on a 64-sample grid counted from the last preparation: per-grid values (the Slam
    blend and the tone filters) move at each start of the grid, and a call is cut at the grid
    whatever its length. Input is held to +100 dBFS (NaN to 0), output to +-64; a state that
    turns non-finite resets the stage and silences that piece. Only `prepare` allocates.
*/
class DownStage
{
public:
    static constexpr int subBlockSize = 64;
    static constexpr int numVoicingColumns = 7;

    static constexpr float downRatios[5] = { 2.0f, 4.0f, 8.0f, 20.0f, 20.0f };
    static constexpr int slamIndex = 4;

    // Per voicing (Warm, Neutral, Bite): emphasis dB, saturation bias, then the 95 Hz shelf,
    // 320 Hz peak, 3400 Hz peak and 11 kHz shelf in dB per unit of weight, then the drive factor.
    static constexpr float downVoicings[3][numVoicingColumns] = {
        { 6.0f, 0.34f, 2.2f, -1.0f, 0.0f, -1.2f, 1.0f },
        { 6.0f, 0.20f, 1.5f, -1.2f, 0.4f,  0.0f, 0.9f },
        { 6.0f, 0.08f, 0.8f, -1.5f, 1.6f,  0.4f, 1.15f },
    };

    /** The static gain reduction in dB (never negative) for a detector level `overDb` above
        the threshold, with the ratio choice's slope and soft knee (2 dB for Slam, else 8 dB). */
    static float staticReductionDb (float overDb, int ratioIndex) noexcept;

    /** Sets the stage up for a sample rate and the oversampler that will run its colour stage
        (whose latency the dry path matches), and clears all signal state; the gains, mix,
        switches, weight and voicing take their values from `params` here and only here.
        May throw std::bad_alloc, in which case the stage is left as it was. */
    void prepare (double sampleRate, const DownParams& params, juce::dsp::Oversampling<float>& oversampler);

    /** Redesigns the emphasis and tone filters when forced or when the weight or voicing has
        moved by more than 0.0001 since the last design. */
    void updateToneFilters (bool force) noexcept;

    /** Processes samples [start, start + numSamples) of the first `channels` (1 or 2) channels
        of `buffer` in place, through the oversampler the stage was prepared with, and fills
        `stats`. Refuses (returns false, touching nothing) arguments outside the buffer, a
        channel count other than 1 or 2, an unprepared stage or another oversampler. */
    bool processTopDown (juce::dsp::Oversampling<float>& oversampler, juce::AudioBuffer<float>& buffer,
                         int start, int numSamples, int channels, const DownParams& params,
                         DownStats& stats) noexcept;

    /** The filters of the wet and loudness paths as last designed (states included), and the
        DC blocker's coefficient: for looking at, not for running. */
    struct FilterDesigns
    {
        Biquad preEmphasis, deEmphasis, toneLowShelf, toneLowPeak, toneHighPeak, toneHighShelf;
        Biquad dryLoudness[2], wetLoudness[2];   // each the K-weighting: its shelf, then its high-pass
        float dcBlockerCoeff;
    };
    FilterDesigns getFilterDesigns() const noexcept
    {
        return { preEmphasis, deEmphasis, toneLowShelf, toneLowPeak, toneHighPeak, toneHighShelf,
                 { dryLoudnessFilters[0], dryLoudnessFilters[1] }, { wetLoudnessFilters[0], wetLoudnessFilters[1] },
                 dcBlockerCoeff };
    }

    bool isPrepared() const noexcept { return prepared; }
    int getLatencySamples() const noexcept { return topDownLatency; }
    int getOversamplingStages() const noexcept { return oversamplingStages; }
    float getMakeupDb() const noexcept { return makeupDb; }
    float getMakeupGain() const noexcept { return makeupGain; }
    float getCeilingGain() const noexcept { return ceilingGain; }
    float getSlamBlend() const noexcept { return slamSmoother.getCurrentValue(); }   // 0 no Slam .. 1 Slam

private:
    struct CallValues;
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void processPiece (juce::dsp::Oversampling<float>&, float* left, float* right, int n,
                       const CallValues&, DownStats&) noexcept;
    void resetSignalState (juce::dsp::Oversampling<float>&) noexcept;
    bool hasFiniteState() const noexcept;

    double sampleRate = 48000.0;
    int oversamplingStages = 2;
    bool prepared = false;

    int topDownPhase = 0;   // samples into the 64-sample grid since the last preparation

    float wetBlock[2][subBlockSize] {};
    float dryBlock[2][subBlockSize] {};
    float reductionBlock[subBlockSize] {};
    float weightBlock[subBlockSize] {};
    float inGainBlock[subBlockSize] {};
    float driveBlock[subBlockSize] {};
    float biasTanhBlock[subBlockSize] {};
    float slopeNormBlock[subBlockSize] {};
    float dryLoudnessBlock[subBlockSize] {};

    Smoother downInGain, downOutGain, downMix, downCompress, downBypass, downWeight, downLink;
    Smoother characterSmoothers[numVoicingColumns];
    Smoother slamSmoother;

    Biquad sidechainFilters[2];
    float sidechainFilterHz = -1.0f;

    stagemath::PeakHold downHold;   // the held detector peak and its countdown
    int downHoldSamples = 0;

    float reductionFastDb = 0.0f, reductionSlowDb = 0.0f;

    Biquad preEmphasis, deEmphasis, toneLowShelf, toneLowPeak, toneHighPeak, toneHighShelf;

    float dcBlockerState[4] {};   // last input and last output of channel 0, then of channel 1
    float dcBlockerCoeff = 0.0f;

    float toneInputs[6] {};       // weight, then voicing columns 0, 2, 3, 4, 5 as last designed

    Biquad dryLoudnessFilters[2], wetLoudnessFilters[2];   // K-weighting: 1681 Hz shelf, 38 Hz high-pass
    float dryLoudness = 0.0f, wetLoudness = 0.0f;
    float makeupDb = 0.0f, makeupGain = 1.0f, makeupStep = 0.0f;
    float loudnessCoeff = 0.0f, makeupCoeff = 0.0f;

    float dryPeak = 0.0f, ceilingGain = 1.0f;
    float dryPeakReleaseCoeff = 0.0f, ceilingReleaseCoeff = 0.0f;

    std::vector<float> dryDelayLines[2];
    std::vector<float> inGainDelayLine;
    int dryDelayIndex = 0;

    int topDownLatency = 0;
};

} // namespace vx03
