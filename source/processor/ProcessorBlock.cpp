// The processor's block routine, preparation, bus layouts and meters.
#include "PluginProcessor.h"

#include "BlockPasses.h"
#include "LearnAnalysis.h"
#include "ParameterTable.h"

#include <cmath>
#include <limits>
#include <new>

namespace
{
constexpr int gridSize = 64;           // samples; pieces end on multiples of it
constexpr double learnSeconds = 6.0;
constexpr double decaySeconds = 0.25;
// At this limit the longest count formed here, six seconds, is 60,000,000 samples, which still
// fits an int.
constexpr double maxSampleRate = 1.0e7;   // Hz

// A parameter's plain value held to its range in the parameter table; its default when the
// value is not finite (or there is no parameter).
template <int tableRow>
float plainValue (const std::atomic<float>* raw) noexcept
{
    constexpr const auto& row = vx03::parameterTable[(size_t) tableRow];
    if (raw == nullptr)
        return row.defaultValue;
    const float v = raw->load (std::memory_order_relaxed);
    return std::isfinite (v) ? juce::jlimit (row.start, row.end, v) : row.defaultValue;
}
} // namespace

//==============================================================================
// The levels of the block's channels (with one channel, the second is a copy of the first).
struct VX03AudioProcessor::BlockLevels
{
    vx03::ChannelLevel channel[2];

    /** Runs a rewrite-and-measure pass over the processed channels (one or two). */
    static BlockLevels of (vx03::BlockPass pass, juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
    {
        BlockLevels levels;
        float* const data[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };
        vx03::rewriteAndMeasure (pass, data, channels, numSamples, true, levels.channel);
        if (channels == 1)
            levels.channel[1] = levels.channel[0];
        return levels;
    }

    struct Scaled
    {
        double sumSquares[2];
        float peak;
    };

    /** The sums of squares and the largest magnitude of every channel times gain (at least 0),
        formed in double. */
    Scaled scaled (float gain) const noexcept
    {
        const double g = gain;
        Scaled s {};
        for (int ch = 0; ch < 2; ++ch)
        {
            s.sumSquares[ch] = g * g * channel[ch].sumSquares;
            s.peak = std::max (s.peak, (float) std::min (g * (double) channel[ch].peak,
                                                         (double) std::numeric_limits<float>::max()));
        }
        return s;
    }
};

//==============================================================================
struct VX03AudioProcessor::BlockTimer
{
    // Takes the start time on construction and reports on destruction, so a block is timed
    // whichever return processBlock leaves by.
    BlockTimer (VX03AudioProcessor& p, int n) noexcept
        : owner (p), numSamples (n), startTicks (juce::Time::getHighResolutionTicks()) {}

    ~BlockTimer()
    {
        auto* startupTrace = owner.trace.get();
        if (startupTrace == nullptr || numSamples <= 0 || ! (owner.sampleRate > 0.0))
            return;

        const auto ticksToUs = [] (juce::int64 ticks)
        {
            return juce::Time::highResolutionTicksToSeconds (ticks) * 1.0e6;
        };

        const double processUs = ticksToUs (juce::Time::getHighResolutionTicks() - startTicks);
        // The block's real-time budget: 512 samples at 48 kHz give about 10,667 us.
        const double blockUs = numSamples * 1.0e6 / owner.sampleRate;
        // Time between two block starts beyond this block's own length. Starts 12,000 us apart
        // with a 10,667 us block give a gap of about 1,333 us; the first block has no predecessor
        // and reports 0.
        const double gapUs = owner.lastBlockStartTicks != 0
                               ? ticksToUs (startTicks - owner.lastBlockStartTicks) - blockUs
                               : 0.0;
        startupTrace->recordBlock (processUs, blockUs, gapUs);
        owner.lastBlockStartTicks = startTicks;
    }

    VX03AudioProcessor& owner;
    const int numSamples;
    const juce::int64 startTicks;

    JUCE_DECLARE_NON_COPYABLE (BlockTimer)
};

// Runs on the message thread, because setLatencySamples notifies the host and does not belong in
// the audio callback that posts the value.
void VX03AudioProcessor::LatencySetter::handleAsyncUpdate()
{
    const int samples = latency.load();
    if (samples != owner.getLatencySamples())
        owner.setLatencySamples (samples);
}

//==============================================================================
bool VX03AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Input and output must match, which lets processUp work in place on the same channels.
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

vx03::UpParams VX03AudioProcessor::readUpParams() const noexcept
{
    // Values outside a parameter's range (or not finite) cannot come from the tree itself,
    // but a host may push them through: they are held to the parameter table's range here.
    using vx03::parameterIndex;
    namespace ids = vx03::ids;
    vx03::UpParams p;
    p.inputDb       = plainValue<parameterIndex (ids::input)> (inputValue);
    p.outputDb      = plainValue<parameterIndex (ids::output)> (outputValue);
    p.gainLink      = plainValue<parameterIndex (ids::gainMode)> (gainModeValue) > 0.5f;
    p.thresholdDb   = plainValue<parameterIndex (ids::upThreshold)> (upThresholdValue);
    p.floorDb       = plainValue<parameterIndex (ids::upFloor)> (upFloorValue);
    p.rangeDb       = plainValue<parameterIndex (ids::upRange)> (upRangeValue);
    p.ratio         = plainValue<parameterIndex (ids::upRatio)> (upRatioValue);
    p.focus         = plainValue<parameterIndex (ids::upFocus)> (upFocusValue);
    p.releaseMs     = plainValue<parameterIndex (ids::upRelease)> (upReleaseValue);
    p.detectorHpfHz = plainValue<parameterIndex (ids::upHpf)> (upHpfValue);
    // The stage takes the mix as a fraction, so 50 percent becomes 0.5.
    p.mix           = plainValue<parameterIndex (ids::upMix)> (upMixValue) * 0.01f;
    p.character     = juce::jlimit (0, 2, (int) plainValue<parameterIndex (ids::colour)> (colourValue));
    // Bypass on or compression off both select the dry path. The stage still runs, so its latency
    // does not depend on either switch being read here.
    p.dryThrough    = plainValue<parameterIndex (ids::bypass)> (bypassValue) > 0.5f
                   || plainValue<parameterIndex (ids::compress)> (compressValue) < 0.5f;
    return p;
}

// Unlike in readUpParams, the mix stays in percent and the switches other than bypass stay raw
// values.
vx03::DownParams VX03AudioProcessor::readDownParams() const noexcept
{
    using vx03::parameterIndex;
    namespace ids = vx03::ids;
    vx03::DownParams p;
    p.inputDb       = plainValue<parameterIndex (ids::input)> (inputValue);
    p.outputDb      = plainValue<parameterIndex (ids::output)> (outputValue);
    p.thresholdDb   = plainValue<parameterIndex (ids::threshold)> (thresholdValue);
    p.weightPercent = plainValue<parameterIndex (ids::weight)> (weightValue);
    p.attackMs      = plainValue<parameterIndex (ids::attack)> (attackValue);
    p.releaseMs     = plainValue<parameterIndex (ids::release)> (releaseValue);
    p.ratio         = plainValue<parameterIndex (ids::ratio)> (ratioValue);
    p.mixPercent    = plainValue<parameterIndex (ids::mix)> (mixValue);
    p.sidechainHz   = plainValue<parameterIndex (ids::sidechain)> (sidechainValue);
    p.compress      = plainValue<parameterIndex (ids::compress)> (compressValue);
    p.colour        = plainValue<parameterIndex (ids::colour)> (colourValue);
    p.gainMode      = plainValue<parameterIndex (ids::gainMode)> (gainModeValue);
    p.bypass        = plainValue<parameterIndex (ids::bypass)> (bypassValue) > 0.5f;
    return p;
}

// Needs `sampleRate` to be set already. It is noexcept because processBlock may call it too:
// running out of memory becomes a false return, with the stage marked unprepared.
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
    // The grid restarts together with the freshly prepared stage.
    subBlockPhase = 0;
    return true;
}

void VX03AudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // Nothing reaches the host: if anything here cannot allocate, the processor stays
    // unprepared and passes audio through until the next preparation.
    try
    {
        prepareProcessing (newSampleRate, samplesPerBlock);
    }
    catch (const std::bad_alloc&)
    {
        // Needed even when the failure comes late: the downward stage is prepared after
        // `oversampler` has been filled, and only a null pointer makes processBlock pass audio
        // through.
        oversampler.reset();
        upStagePrepared = -1;
    }

    // Kept in its own try block, so that a log line that cannot be allocated does not undo a
    // successful preparation.
    try
    {
        trace->log ("prepareToPlay done");
    }
    catch (const std::bad_alloc&)
    {
    }
}

void VX03AudioProcessor::prepareProcessing (double newSampleRate, int samplesPerBlock)
{
    // A running capture never survives a preparation, whatever its outcome.
    learn.cancel();

    // Unprepared until every step below has succeeded.
    oversampler.reset();
    upStagePrepared = -1;

    trace->log ("prepareToPlay " + juce::String (newSampleRate) + " Hz, block " + juce::String (samplesPerBlock));

    // Nothing to prepare for: blocks pass through until a usable rate arrives. The upper bound
    // (far above any audio device) keeps every sample count derived from the rate in range.
    if (! (newSampleRate > 0.0 && newSampleRate <= maxSampleRate))
        return;

    sampleRate = newSampleRate;
    subBlockSize = gridSize;
    oversamplingStages = vx03::oversamplingStagesFor (newSampleRate);

    // Held locally until the upward stage is ready, so a failure in between leaves `oversampler`
    // null.
    auto os = vx03::makeOversampler (oversamplingStages, subBlockSize);
    topDownLatency = juce::roundToInt (os->getLatencyInSamples());

    if (! prepareStage())
        throw std::bad_alloc();

    oversampler = std::move (os);

    if (upStage.getLatencySamples() != getLatencySamples())
        setLatencySamples (upStage.getLatencySamples());

    // Comes after the move, since the stage is handed the oversampler that the processor now owns.
    downStage.prepare (sampleRate, readDownParams(), *oversampler);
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

    const auto input = BlockLevels::of (vx03::BlockPass::zeroNonFinite, buffer, channels, numSamples);

    if (upStagePrepared != 1)
    {
        if (! prepareStage())
            return;
        latencySetter.latency = upStage.getLatencySamples();
        latencySetter.triggerAsyncUpdate();
    }

    processUp (buffer, channels, numSamples, input);
}

void VX03AudioProcessor::processUp (juce::AudioBuffer<float>& buffer, int channels, int numSamples, const BlockLevels& input)
{
    if (learn.takeRequest())
    {
        upStage.clearHistogram();
        learn.start ((std::int64_t) (sampleRate * learnSeconds));
    }

    const vx03::UpParams p = readUpParams();

    const float inputGain = p.inputDb > -100.0f ? std::pow (10.0f, 0.05f * p.inputDb) : 0.0f;
    const auto in = input.scaled (inputGain);

    float blockLift = 0.0f;
    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    // The stage cuts a call into 64-sample chunks from its start: a first piece up to the grid,
    // then the rest of the block in one call, which it cuts on the grid.
    for (int done = 0; done < numSamples;)
    {
        const int len = subBlockPhase == 0 ? numSamples - done : juce::jmin (numSamples - done, gridSize - subBlockPhase);
        vx03::UpStats stats;
        upStage.process (left + done, right != nullptr ? right + done : nullptr, len, p, stats);
        blockLift = juce::jmax (blockLift, stats.peakLiftDb);
        subBlockPhase = (subBlockPhase + len) % gridSize;
        done += len;
    }

    const auto out = BlockLevels::of (vx03::BlockPass::clip, buffer, channels, numSamples).scaled (1.0f);
    for (int ch = channels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    meters.raiseLift (blockLift);
    if (in.peak > 0.0f)
        meters.raiseInputPeak (20.0f * std::log10 (in.peak));
    if (out.peak > 0.0f)
        meters.raiseOutputPeak (20.0f * std::log10 (out.peak));
    for (int ch = 0; ch < 2; ++ch)
        meters.addSums (ch, in.sumSquares[ch], out.sumSquares[ch]);
    meters.addSamples ((std::uint32_t) numSamples);
    meters.setWeight (-120.0f);

    // A capture that ends here keeps this histogram, whatever the live one does next.
    if (! learn.advance (numSamples, upStage.getHistogram()))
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
static_assert (vx03::LearnCapture::numBins == vx03::UpStage::numHistogramBins);

// Both false returns leave `threshold` and `floor` untouched.
bool VX03AudioProcessor::takeLearnResult (float& threshold, float& floor)
{
    int bins[vx03::LearnCapture::numBins];
    if (! learn.takeResult (bins))
        return false;

    const auto proposal = vx03::analyseLearnHistogram (bins);
    if (! proposal)
        return false;

    threshold = proposal->thresholdDb;
    floor = proposal->floorDb;
    return true;
}
