#include "PluginProcessor.h"

#include "LearnAnalysis.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int gridSize = 64;           // samples; pieces end on multiples of it
constexpr float outputLimit = 64.0f;
constexpr double learnSeconds = 6.0;
constexpr double decaySeconds = 0.25;

void raiseToMax (std::atomic<float>& member, float value) noexcept
{
    auto seen = member.load (std::memory_order_relaxed);
    while (value > seen && ! member.compare_exchange_weak (seen, value, std::memory_order_relaxed))
    {
    }
}

void addTo (std::atomic<double>& member, double value) noexcept
{
    auto seen = member.load (std::memory_order_relaxed);
    while (! member.compare_exchange_weak (seen, seen + value, std::memory_order_relaxed))
    {
    }
}

float plainValue (const std::atomic<float>* raw, float fallback, float lo, float hi) noexcept
{
    if (raw == nullptr)
        return fallback;
    const float v = raw->load (std::memory_order_relaxed);
    return std::isfinite (v) ? juce::jlimit (lo, hi, v) : fallback;
}

// Exponent bits all ones: an infinity or a NaN.
bool isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}

struct LevelSums
{
    double sumSquares[2] {};
    float peak = 0.0f;
};

LevelSums measure (const juce::AudioBuffer<float>& buffer, int channels, int numSamples, float gain) noexcept
{
    LevelSums sums;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* data = buffer.getReadPointer (ch);
        double sum = 0.0;
        float peak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = gain * data[i];
            sum += (double) x * (double) x;
            peak = std::max (peak, std::abs (x));
        }
        sums.sumSquares[ch] = sum;
        sums.peak = std::max (sums.peak, peak);
    }
    if (channels == 1)
        sums.sumSquares[1] = sums.sumSquares[0];
    return sums;
}
} // namespace

//==============================================================================
struct VX03AudioProcessor::BlockTimer
{
    BlockTimer (VX03AudioProcessor& p, int n) noexcept
        : owner (p), numSamples (n), startTicks (juce::Time::getHighResolutionTicks()) {}

    ~BlockTimer()
    {
        auto* trace = owner.trace.get();
        if (trace == nullptr || numSamples <= 0 || ! (owner.sampleRate > 0.0))
            return;

        const auto ticksToUs = [] (juce::int64 ticks)
        {
            return juce::Time::highResolutionTicksToSeconds (ticks) * 1.0e6;
        };

        const double processUs = ticksToUs (juce::Time::getHighResolutionTicks() - startTicks);
        const double blockUs = numSamples * 1.0e6 / owner.sampleRate;
        const double gapUs = owner.lastBlockStartTicks != 0
                               ? ticksToUs (startTicks - owner.lastBlockStartTicks) - blockUs
                               : 0.0;
        trace->recordBlock (processUs, blockUs, gapUs);
        owner.lastBlockStartTicks = startTicks;
    }

    VX03AudioProcessor& owner;
    const int numSamples;
    const juce::int64 startTicks;

    JUCE_DECLARE_NON_COPYABLE (BlockTimer)
};

void VX03AudioProcessor::LatencySetter::handleAsyncUpdate()
{
    const int samples = latency.load();
    if (samples != owner.getLatencySamples())
        owner.setLatencySamples (samples);
}

//==============================================================================
bool VX03AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

vx03::UpParams VX03AudioProcessor::readUpParams() const noexcept
{
    // Values outside a parameter's range (or not finite) cannot come from the tree itself,
    // but a host may push them through: they are held to the range here.
    vx03::UpParams p;
    p.inputDb       = plainValue (inputValue, 0.0f, -24.0f, 24.0f);
    p.outputDb      = plainValue (outputValue, 0.0f, -24.0f, 24.0f);
    p.gainLink      = plainValue (gainModeValue, 2.0f, 0.0f, 2.0f) > 0.5f;
    p.thresholdDb   = plainValue (upThresholdValue, -26.0f, -60.0f, -6.0f);
    p.floorDb       = plainValue (upFloorValue, -50.0f, -72.0f, -20.0f);
    p.rangeDb       = plainValue (upRangeValue, 8.0f, 0.0f, 24.0f);
    p.ratio         = plainValue (upRatioValue, 2.0f, 1.2f, 4.0f);
    p.focus         = plainValue (upFocusValue, 30.0f, -100.0f, 100.0f);
    p.releaseMs     = plainValue (upReleaseValue, 1000.0f, 20.0f, 1000.0f);
    p.detectorHpfHz = plainValue (upHpfValue, 90.0f, 0.0f, 300.0f);
    p.mix           = plainValue (upMixValue, 100.0f, 0.0f, 100.0f) * 0.01f;
    p.character     = juce::jlimit (0, 2, (int) plainValue (colourValue, 1.0f, 0.0f, 2.0f));
    p.dryThrough    = plainValue (bypassValue, 0.0f, 0.0f, 1.0f) > 0.5f
                   || plainValue (compressValue, 1.0f, 0.0f, 1.0f) < 0.5f;
    return p;
}

bool VX03AudioProcessor::prepareStage() noexcept
{
    try
    {
        upStage.prepare (sampleRate, readUpParams());
    }
    catch (const std::bad_alloc&)
    {
        upStagePrepared = -1;
        return false;
    }
    upStagePrepared = 1;
    subBlockPhase = 0;
    return true;
}

void VX03AudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    trace->log ("prepareToPlay " + juce::String (newSampleRate) + " Hz, block " + juce::String (samplesPerBlock));

    // A running capture never survives a preparation, whatever its outcome.
    learnSamplesLeft = 0;
    learning = false;

    const auto leaveUnprepared = [this]
    {
        oversampler.reset();
        upStagePrepared = -1;
    };

    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
    {
        // Nothing to prepare for: blocks pass through unchanged until a usable rate arrives.
        leaveUnprepared();
        trace->log ("prepareToPlay done");
        return;
    }

    sampleRate = newSampleRate;
    subBlockSize = gridSize;
    oversamplingStages = newSampleRate <= 60000.0 ? 2 : 1;

    try
    {
        oversampler.reset();
        auto os = std::make_unique<juce::dsp::Oversampling<float>> (
            2, (size_t) oversamplingStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        os->initProcessing ((size_t) subBlockSize);
        os->reset();
        topDownLatency = juce::roundToInt (os->getLatencyInSamples());

        if (! prepareStage())
            throw std::bad_alloc();

        oversampler = std::move (os);

        if (upStage.getLatencySamples() != getLatencySamples())
            setLatencySamples (upStage.getLatencySamples());
    }
    catch (const std::bad_alloc&)
    {
        // Nothing reaches the host: the processor stays unprepared and passes audio through.
        leaveUnprepared();
    }

    trace->log ("prepareToPlay done");
}

//==============================================================================
void VX03AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const BlockTimer timer (*this, numSamples);

    const int channels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels(), 2);
    if (channels <= 0 || numSamples <= 0 || oversampler == nullptr)
        return;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (isNonFinite (data[i]))
                data[i] = 0.0f;
    }

    if (upStagePrepared != 1)
    {
        if (! prepareStage())
            return;
        latencySetter.latency = upStage.getLatencySamples();
        latencySetter.triggerAsyncUpdate();
    }

    processUp (buffer, channels, numSamples);
}

void VX03AudioProcessor::processUp (juce::AudioBuffer<float>& buffer, int channels, int numSamples)
{
    if (learnRequested.exchange (false))
    {
        upStage.clearHistogram();
        learnSamplesLeft = (juce::int64) (sampleRate * learnSeconds);
        learnDone = false;
        learning = true;
    }

    const vx03::UpParams p = readUpParams();

    const float inputGain = p.inputDb > -100.0f ? std::pow (10.0f, 0.05f * p.inputDb) : 0.0f;
    const auto in = measure (buffer, channels, numSamples, inputGain);

    float blockLift = 0.0f;
    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int done = 0; done < numSamples;)
    {
        const int len = juce::jmin (numSamples - done, gridSize - subBlockPhase);
        vx03::UpStats stats;
        upStage.process (left + done, right != nullptr ? right + done : nullptr, len, p, stats);
        blockLift = juce::jmax (blockLift, stats.peakLiftDb);
        subBlockPhase = (subBlockPhase + len) % gridSize;
        done += len;
    }

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::clip (buffer.getWritePointer (ch), buffer.getReadPointer (ch),
                                           -outputLimit, outputLimit, numSamples);
    for (int ch = channels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    const auto out = measure (buffer, channels, numSamples, 1.0f);

    raiseToMax (liftPeakDb, blockLift);
    if (in.peak > 0.0f)
        raiseToMax (inputPeakDb, 20.0f * std::log10 (in.peak));
    if (out.peak > 0.0f)
        raiseToMax (outputPeakDb, 20.0f * std::log10 (out.peak));
    for (int ch = 0; ch < 2; ++ch)
    {
        addTo (inputSumSquares[ch], in.sumSquares[ch]);
        addTo (outputSumSquares[ch], out.sumSquares[ch]);
    }
    meterSampleCount.fetch_add ((std::uint32_t) numSamples, std::memory_order_relaxed);
    weightDb.exchange (-120.0f);

    if (learning.load (std::memory_order_relaxed))
    {
        learnSamplesLeft -= numSamples;
        if (learnSamplesLeft <= 0)
        {
            // The proposal is made from this copy, whatever the live histogram does next.
            learnHistogram.publish (upStage.getHistogram());
            learning = false;
            learnDone = true;
        }
    }
    else
    {
        histogramDecayCounter += numSamples;
        if (histogramDecayCounter >= (int) (sampleRate * decaySeconds))
        {
            histogramDecayCounter = 0;
            upStage.decayHistogram();
        }
    }

    levelHistogram.publish (upStage.getHistogram());
}

//==============================================================================
bool VX03AudioProcessor::takeLearnResult (float& threshold, float& floor)
{
    if (! learnDone.exchange (false))
        return false;

    int bins[vx03::UpStage::numHistogramBins];
    if (! learnHistogram.read (bins))
        return false;

    const auto proposal = vx03::analyseLearnHistogram (bins);
    if (! proposal)
        return false;

    threshold = proposal->thresholdDb;
    floor = proposal->floorDb;
    return true;
}
