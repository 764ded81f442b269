// The processor's block routine, preparation, bus layouts and meters.
#include "PluginProcessor.h"

#include "LearnAnalysis.h"
#include "ParameterTable.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define VX03_BLOCK_SSE 1
#else
 #define VX03_BLOCK_SSE 0
#endif

namespace
{
constexpr int gridSize = 64;           // samples; pieces end on multiples of it
constexpr float outputLimit = 64.0f;
constexpr double learnSeconds = 6.0;
constexpr double decaySeconds = 0.25;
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

// Exponent bits all ones: an infinity or a NaN.
bool isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}

// One channel's sum of squares (double) and largest magnitude.
struct ChannelLevel
{
    double sumSquares = 0.0;
    float peak = 0.0f;
};

#if VX03_BLOCK_SSE
// One channel's running measure, four samples at a time: the sum of squares in double, in
// two pairs of lanes, and the largest magnitude in each lane.
struct FourLaneMeasure
{
    __m128d sumLo = _mm_setzero_pd(), sumHi = _mm_setzero_pd();
    __m128 peaks = _mm_setzero_ps();

    void add (__m128 x) noexcept
    {
        peaks = _mm_max_ps (peaks, _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))));
        const __m128d lo = _mm_cvtps_pd (x), hi = _mm_cvtps_pd (_mm_movehl_ps (x, x));
        sumLo = _mm_add_pd (sumLo, _mm_mul_pd (lo, lo));
        sumHi = _mm_add_pd (sumHi, _mm_mul_pd (hi, hi));
    }

    ChannelLevel level() const noexcept
    {
        alignas (16) double sums[2];
        _mm_store_pd (sums, _mm_add_pd (sumLo, sumHi));
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, peaks);
        return { sums[0] + sums[1], std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3])) };
    }
};
#endif

// A pass over the block's channels (one or two) that rewrites every sample (the same rule
// four at a time and one at a time) and measures the result: the sum of squares in double,
// so that a huge but finite sample cannot overflow to infinity on its way to the meters, and
// the largest magnitude. The channels go side by side, so that the additions of one channel's
// sum, each waiting on the one before, overlap with the other's.
template <int numChannels, typename FourAtATime, typename OneAtATime>
void rewriteAndMeasure (float* const* data, int numSamples, FourAtATime rewriteFour, OneAtATime rewriteOne,
                        ChannelLevel* levels) noexcept
{
    int i = 0;
#if VX03_BLOCK_SSE
    FourLaneMeasure measure[(std::size_t) numChannels];
    for (; i + 4 <= numSamples; i += 4)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const __m128 x = rewriteFour (_mm_loadu_ps (data[ch] + i));
            _mm_storeu_ps (data[ch] + i, x);
            measure[ch].add (x);
        }
    }
    for (int ch = 0; ch < numChannels; ++ch)
        levels[ch] = measure[ch].level();
#else
    juce::ignoreUnused (rewriteFour);
    for (int ch = 0; ch < numChannels; ++ch)
        levels[ch] = {};
#endif
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int j = i; j < numSamples; ++j)
        {
            const float x = data[ch][j] = rewriteOne (data[ch][j]);
            levels[ch].sumSquares += (double) x * (double) x;
            levels[ch].peak = std::max (levels[ch].peak, std::abs (x));
        }
    }
}

// Infinities and NaNs become 0.
template <int numChannels>
void zeroNonFiniteAndMeasure (float* const* data, int numSamples, ChannelLevel* levels) noexcept
{
#if VX03_BLOCK_SSE
    const __m128i exponent = _mm_set1_epi32 (0x7f800000);
    const auto four = [exponent] (__m128 x)
    {
        const __m128i bad = _mm_cmpeq_epi32 (_mm_and_si128 (_mm_castps_si128 (x), exponent), exponent);
        return _mm_andnot_ps (_mm_castsi128_ps (bad), x);
    };
#else
    const auto four = [] (auto x) { return x; };
#endif
    rewriteAndMeasure<numChannels> (data, numSamples, four, [] (float x) { return isNonFinite (x) ? 0.0f : x; }, levels);
}

// Held to +-outputLimit, as the framework's clip does it: the smaller of the sample and the
// top, then the larger of that and the bottom.
template <int numChannels>
void clipAndMeasure (float* const* data, int numSamples, ChannelLevel* levels) noexcept
{
#if VX03_BLOCK_SSE
    const __m128 lo = _mm_set1_ps (-outputLimit), hi = _mm_set1_ps (outputLimit);
    const auto four = [lo, hi] (__m128 x) { return _mm_max_ps (_mm_min_ps (x, hi), lo); };
#else
    const auto four = [] (auto x) { return x; };
#endif
    rewriteAndMeasure<numChannels> (data, numSamples, four,
                                    [] (float x) { return juce::jmax (juce::jmin (x, outputLimit), -outputLimit); },
                                    levels);
}

// The passes, for one channel or two.
struct ZeroNonFinite
{
    template <int numChannels>
    static void run (float* const* data, int numSamples, ChannelLevel* levels) noexcept
    {
        zeroNonFiniteAndMeasure<numChannels> (data, numSamples, levels);
    }
};

struct Clip
{
    template <int numChannels>
    static void run (float* const* data, int numSamples, ChannelLevel* levels) noexcept
    {
        clipAndMeasure<numChannels> (data, numSamples, levels);
    }
};
} // namespace

//==============================================================================
// The levels of the block's channels (with one channel, the second is a copy of the first).
struct VX03AudioProcessor::BlockLevels
{
    ChannelLevel channel[2];

    /** Runs Pass (one of the rewrite-and-measure passes above) over the processed channels. */
    template <typename Pass>
    static BlockLevels of (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
    {
        BlockLevels levels;
        float* const data[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };
        if (channels > 1)
        {
            Pass::template run<2> (data, numSamples, levels.channel);
        }
        else
        {
            Pass::template run<1> (data, numSamples, levels.channel);
            levels.channel[1] = levels.channel[0];
        }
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

struct VX03AudioProcessor::BlockTimer
{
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
        const double blockUs = numSamples * 1.0e6 / owner.sampleRate;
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
    p.mix           = plainValue<parameterIndex (ids::upMix)> (upMixValue) * 0.01f;
    p.character     = juce::jlimit (0, 2, (int) plainValue<parameterIndex (ids::colour)> (colourValue));
    p.dryThrough    = plainValue<parameterIndex (ids::bypass)> (bypassValue) > 0.5f
                   || plainValue<parameterIndex (ids::compress)> (compressValue) < 0.5f;
    return p;
}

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
    // Nothing reaches the host: if anything here cannot allocate, the processor stays
    // unprepared and passes audio through until the next preparation.
    try
    {
        prepareProcessing (newSampleRate, samplesPerBlock);
    }
    catch (const std::bad_alloc&)
    {
        oversampler.reset();
        upStagePrepared = -1;
    }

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

    auto os = vx03::makeOversampler (oversamplingStages, subBlockSize);
    topDownLatency = juce::roundToInt (os->getLatencyInSamples());

    if (! prepareStage())
        throw std::bad_alloc();

    oversampler = std::move (os);

    if (upStage.getLatencySamples() != getLatencySamples())
        setLatencySamples (upStage.getLatencySamples());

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

    const auto input = BlockLevels::of<ZeroNonFinite> (buffer, channels, numSamples);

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

    const auto out = BlockLevels::of<Clip> (buffer, channels, numSamples).scaled (1.0f);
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
