// The upward compressor stage.
#pragma once

#include "Biquad.h"
#include "InstructionSets.h"
#include "LiftCurve.h"
#include "LookAheadDelay.h"
#include "StageMath.h"
#include "Voicing.h"

#include <cstdint>

// Where the compiler can build functions for wider x86-64 instruction sets, the block routine
// is also compiled for two of them (see `UpStage::Form`).
#define VX03_STAGE_WIDE_FORMS VX03_WIDER_INSTRUCTION_SETS

namespace vx03
{
/** One block's parameter snapshot for the upward stage. The initialisers are the stage's own
    defaults for a snapshot made without the parameters (tests, tools); they are not the
    parameters' defaults, which the parameter table holds (range 8 and focus 30 there). */
struct UpParams
{
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    bool gainLink = true;            // the output gain compensates the input gain
    float thresholdDb = -26.0f;
    float floorDb = -50.0f;
    float rangeDb = 12.0f;
    float ratio = 2.0f;
    float focus = 50.0f;             // -100 all attack .. +100 all sustain
    float releaseMs = 1000.0f;       // 999.5 and above: Auto
    float detectorHpfHz = 90.0f;     // below 1: no detector filter
    float mix = 1.0f;                // wet amount 0..1
    int character = 1;               // 0 Warm, 1 Neutral, 2 Bite
    bool dryThrough = false;         // pass the delayed, unprocessed input instead

    /** Non-finite fields fall back to their defaults and every field is held within bounds
        that keep the stage's arithmetic finite. */
    UpParams sanitised() const noexcept;
};

struct UpStats
{
    float peakLiftDb = 0.0f;
};

/**
    The upward compressor: 1.5 ms look-ahead, peak and slow envelopes with a transient weight,
    a gated soft-knee gain computer that fades out toward the floor (`LiftCurve`), fixed or
    automatic release, three voicings of the added signal (`Voicing`), mix and linked gains.
    Audio thread only; `prepare` is the only call that may allocate.
*/
class UpStage
{
public:
    static constexpr int numHistogramBins = 96;
    static constexpr float autoReleaseMs = 999.5f;

    UpStage() = default;

    /** Sets the stage up for a sample rate (Hz) and clears all signal state. May throw
        std::bad_alloc, in which case the stage is left as it was. */
    void prepare (double sampleRate, const UpParams& params);

    void setTargets (const UpParams& params, bool snap) noexcept;

    /** Processes in place; right may be null for one channel. */
    void process (float* left, float* right, int numSamples, const UpParams& params, UpStats& stats) noexcept;

    int getLatencySamples() const noexcept { return lookAhead.getLatencySamples(); }
    double getSampleRate() const noexcept { return sampleRate; }
    float getLiftDb() const noexcept { return liftDb; }
    float getAutoRate() const noexcept { return autoRate; }
    bool isGateOpen() const noexcept { return gateOpen; }

    /** The compiled forms of the block routine: for the baseline instruction set; for AVX2,
        whose four-lane passes take eight lanes at a time; and for AVX-512, as the AVX2 form
        but with 32 registers, which hold every filter state of the pipeline's loops (its lanes
        stay 128 and 256 bits wide). The same arithmetic in each, the same bits. */
    enum class Form { baseline, avx2, avx512 };

    /** The widest form that this processor has and `widest` allows is used; at first, the
        widest it has. */
    void limitForm (Form widest) noexcept;
    Form getForm() const noexcept { return form; }

    const int* getHistogram() const noexcept { return histogram; }
    int* getHistogram() noexcept { return histogram; }
    void clearHistogram() noexcept;
    /** Every bin t becomes t - t/8 (integer division). */
    void decayHistogram() noexcept;

private:
    struct CallValues;

    /** A value that glides toward its target, one step of the 30 ms one-pole per sample. */
    struct Smoothed
    {
        float value, target;
        bool isSettled() const noexcept { return value == target; }
    };

    // The voicing may fall one chunk behind; the look-ahead takes one chunk at a time.
    static constexpr int chunkSize = Voicing::maxBehind;
    static_assert (chunkSize <= LookAheadDelay::maxRun);

    // The block routine, as a pipeline over the call's chunks, once for each `Form`; `Wide` is
    // the lane type of its passes over whole chunks (four lanes or eight).
    struct Chunk;
    template <typename Wide>
    void processChunks (float* left, float* right, int numSamples, const CallValues&, float& peakLift) noexcept;
    void processBaseline (float* left, float* right, int numSamples, const CallValues&, float& peakLift) noexcept;
   #if VX03_STAGE_WIDE_FORMS
    void processAvx2 (float* left, float* right, int numSamples, const CallValues&, float& peakLift) noexcept;
    void processAvx512 (float* left, float* right, int numSamples, const CallValues&, float& peakLift) noexcept;
   #endif
    static Form widestAvailable() noexcept;
    Form form = widestAvailable();
    void takeInput (Chunk&) noexcept;
    void writeInput (Chunk&) noexcept;
    template <typename Beside>
    void detect (Chunk&, const CallValues&, int besideCount, Beside&& beside) noexcept;
    void detectFirst (Chunk&, const CallValues&) noexcept;
    template <typename Wide>
    void levelsAndLift (Chunk&, const CallValues&, float& peakLift) noexcept;
    bool voicesHeard() const noexcept;
    template <typename Drive>
    void output (Chunk&, Drive&& drive) noexcept;
    template <bool attackFocus, bool autoRelease>
    void ballistics (int n, const CallValues&, const float* levelDb, const float* detector, const float* instantScore,
                     const float* staticTarget, float* lift, float& peakLift) noexcept;
    void applyTargets (const UpParams& sanitisedParams, bool snap) noexcept;
    void updateCallCoefficients (const UpParams&) noexcept;
    void resetSignalState() noexcept;
    bool hasFiniteState() const noexcept;

    double sampleRate = 48000.0;
    LookAheadDelay lookAhead;

    Smoothed inGain { 1.0f, 1.0f }, outGain { 1.0f, 1.0f }, mix { 1.0f, 1.0f }, dryThrough { 0.0f, 0.0f };
    Smoothed warmWeight { 0.0f, 0.0f }, neutralWeight { 1.0f, 1.0f }, biteWeight { 0.0f, 0.0f };
    float gainLink = 1.0f;   // 0 or 1, switched at once

    float smoothingCoeff = 0.001f;

    Biquad detectorFilter;
    float detectorFilterHz = -1.0f;

    stagemath::PeakHold peakHold;   // the held detector peak and its countdown
    float peakEnvelope = 0.0f, peakReleaseCoeff = 0.999f;
    int holdSamples = 384;

    float slowEnvelope = 0.0f, slowRiseCoeff = 0.999f;
    float transientScore = 0.0f;
    bool gateOpen = false;
    float liftDb = 0.0f;

    float crestPeak = 0.0f, crestMeanSquare = 0.0f, crestPeakCoeff = 0.9999f, crestMeanCoeff = 0.9999f;
    float autoRate = 40.0f;   // dB/s

    // Only their value modulo 16 and 32 matters, so unsigned wrap-around keeps the cadence.
    std::uint32_t sampleCounter = 0;

    Voicing voicing;

    int histogram[numHistogramBins] {};
    std::uint32_t histogramCounter = 0;   // samples since construction; preparation keeps it

    // Per-call values are cached and only recomputed when the values they derive from change.
    float cachedInputDb = 0.0f, cachedOutputDb = 0.0f;
    float cachedFocus = 1.0e30f, cachedReleaseMs = 1.0e30f;
    float fallFastCoeff = 0.0f, fallSlowCoeff = 0.0f, scoreDecayCoeff = 0.0f, snapCoeff = 0.0f, releaseCoeff = 0.0f;
};

} // namespace vx03
