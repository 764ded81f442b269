// The meters the audio thread gathers and the editor's timer takes.
#pragma once

#include <atomic>
#include <cstdint>

namespace vx03
{
/** What the meters gathered between two takes. Peaks are in dBFS, lift and gain reduction
    in dB; the sums are of squared samples per channel over `sampleCount` sample frames.
*/
struct MeterSnapshot
{
    static constexpr float silentDb = -120.0f;

    float gainReductionDb = 0.0f;
    float liftPeakDb = 0.0f;
    float inputPeakDb = silentDb;
    float outputPeakDb = silentDb;
    std::uint32_t sampleCount = 0;   // zero means no samples arrived
    double inputSumSquares[2] {};
    double outputSumSquares[2] {};

    bool hasSamples() const noexcept { return sampleCount != 0; }

    /** The louder channel's mean square of the input or the output over the frames taken;
        0 when no samples arrived.
    */
    double louderMeanSquare (bool input) const noexcept
    {
        if (! hasSamples())
            return 0.0;

        const auto& sums = input ? inputSumSquares : outputSumSquares;
        const double louder = sums[0] > sums[1] ? sums[0] : sums[1];
        return louder / (double) sampleCount;
    }
};

/**
    The meters the audio thread keeps for the editor. The audio thread raises maxima and adds
    sums (one lock-free operation per value and block); the editor's timer takes everything
    at once, which resets each value in the same atomic step, so every sample is counted once.
*/
class MeterAccumulator
{
public:
    // Audio thread -------------------------------------------------------------------------
    void raiseLift (float db) noexcept           { raiseToMax (liftPeakDb, db); }
    void raiseGainReduction (float db) noexcept  { raiseToMax (gainReductionDb, db); }
    void raiseInputPeak (float db) noexcept      { raiseToMax (inputPeakDb, db); }
    void raiseOutputPeak (float db) noexcept     { raiseToMax (outputPeakDb, db); }

    /** Channel 0 or 1. */
    void addSums (int channel, double inputSum, double outputSum) noexcept
    {
        const int ch = channel != 0 ? 1 : 0;
        addTo (inputSumSquares[ch], inputSum);
        addTo (outputSumSquares[ch], outputSum);
    }

    /** Wraps after 2^32 frames (defined for an unsigned count). */
    void addSamples (std::uint32_t frames) noexcept
    {
        sampleCount.fetch_add (frames, std::memory_order_relaxed);
    }

    void setWeight (float db) noexcept           { weightDb.exchange (db); }

    // Editor's timer -----------------------------------------------------------------------
    /** Everything gathered since the last take; peaks return to -120 dBFS, lift and gain
        reduction to 0, the sums and the count to 0.
    */
    MeterSnapshot take() noexcept
    {
        MeterSnapshot s;
        s.gainReductionDb = gainReductionDb.exchange (0.0f);
        s.liftPeakDb      = liftPeakDb.exchange (0.0f);
        s.inputPeakDb     = inputPeakDb.exchange (MeterSnapshot::silentDb);
        s.outputPeakDb    = outputPeakDb.exchange (MeterSnapshot::silentDb);
        s.sampleCount     = sampleCount.exchange (0);
        for (int ch = 0; ch < 2; ++ch)
            s.outputSumSquares[ch] = outputSumSquares[ch].exchange (0.0);
        for (int ch = 0; ch < 2; ++ch)
            s.inputSumSquares[ch] = inputSumSquares[ch].exchange (0.0);
        return s;
    }

    /** The weighting level of the last block; not reset by reading. */
    float getWeight() const noexcept             { return weightDb.load(); }

    /** What has gathered so far, without resetting anything (for tests and diagnostics). */
    MeterSnapshot peek() const noexcept
    {
        MeterSnapshot s;
        s.gainReductionDb = gainReductionDb.load();
        s.liftPeakDb      = liftPeakDb.load();
        s.inputPeakDb     = inputPeakDb.load();
        s.outputPeakDb    = outputPeakDb.load();
        s.sampleCount     = sampleCount.load();
        for (int ch = 0; ch < 2; ++ch)
        {
            s.inputSumSquares[ch]  = inputSumSquares[ch].load();
            s.outputSumSquares[ch] = outputSumSquares[ch].load();
        }
        return s;
    }

private:
    static void raiseToMax (std::atomic<float>& member, float value) noexcept
    {
        auto seen = member.load (std::memory_order_relaxed);
        while (value > seen && ! member.compare_exchange_weak (seen, value, std::memory_order_relaxed))
        {
        }
    }

    static void addTo (std::atomic<double>& member, double value) noexcept
    {
        auto seen = member.load (std::memory_order_relaxed);
        while (! member.compare_exchange_weak (seen, seen + value, std::memory_order_relaxed))
        {
        }
    }

    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> inputPeakDb { MeterSnapshot::silentDb };
    std::atomic<float> outputPeakDb { MeterSnapshot::silentDb };
    std::atomic<float> weightDb { MeterSnapshot::silentDb };
    std::atomic<double> inputSumSquares[2] { { 0.0 }, { 0.0 } };
    std::atomic<double> outputSumSquares[2] { { 0.0 }, { 0.0 } };
    std::atomic<std::uint32_t> sampleCount { 0 };
    std::atomic<float> liftPeakDb { 0.0f };
};

} // namespace vx03
