// The block routine's rewrite-and-measure passes, four samples at a time with SSE2 and, where
// the processor has it, eight at a time with AVX2.
#include "BlockPasses.h"

#include "stage/InstructionSets.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define VX03_PASSES_SSE 1
#else
 #define VX03_PASSES_SSE 0
#endif

#if VX03_PASSES_SSE && VX03_WIDER_INSTRUCTION_SETS
 #include <immintrin.h>
 #define VX03_PASSES_AVX2 1
 #define VX03_AVX2 __attribute__ ((target ("avx2")))
#else
 #define VX03_PASSES_AVX2 0
#endif

namespace vx03
{
namespace
{
constexpr float outputLimit = 64.0f;

// Exponent bits all ones: an infinity or a NaN.
bool isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}

// The rules of the passes: one sample, four (SSE2) and eight (AVX2), alike in every lane.
struct ZeroNonFinite
{
    static float one (float x) noexcept { return isNonFinite (x) ? 0.0f : x; }
#if VX03_PASSES_SSE
    static __m128 four (__m128 x) noexcept
    {
        const __m128i exponent = _mm_set1_epi32 (0x7f800000);
        const __m128i bad = _mm_cmpeq_epi32 (_mm_and_si128 (_mm_castps_si128 (x), exponent), exponent);
        return _mm_andnot_ps (_mm_castsi128_ps (bad), x);
    }
#endif
#if VX03_PASSES_AVX2
    VX03_AVX2 static __m256 eight (__m256 x) noexcept
    {
        const __m256i exponent = _mm256_set1_epi32 (0x7f800000);
        const __m256i bad = _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_castps_si256 (x), exponent), exponent);
        return _mm256_andnot_ps (_mm256_castsi256_ps (bad), x);
    }
#endif
};

struct Clip
{
    static float one (float x) noexcept { return std::max (std::min (x, outputLimit), -outputLimit); }
#if VX03_PASSES_SSE
    static __m128 four (__m128 x) noexcept
    {
        return _mm_max_ps (_mm_min_ps (x, _mm_set1_ps (outputLimit)), _mm_set1_ps (-outputLimit));
    }
#endif
#if VX03_PASSES_AVX2
    VX03_AVX2 static __m256 eight (__m256 x) noexcept
    {
        return _mm256_max_ps (_mm256_min_ps (x, _mm256_set1_ps (outputLimit)), _mm256_set1_ps (-outputLimit));
    }
#endif
};

// The samples from `from` on, one at a time, after the lanes' share.
template <typename Rule>
void measureRest (float* const* data, int numChannels, int from, int numSamples, ChannelLevel* levels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int j = from; j < numSamples; ++j)
        {
            const float x = data[ch][j] = Rule::one (data[ch][j]);
            levels[ch].sumSquares += (double) x * (double) x;
            levels[ch].peak = std::max (levels[ch].peak, std::abs (x));
        }
    }
}

#if VX03_PASSES_SSE
// One channel's running measure, four samples at a time: the sum of squares in double, sample
// 4m + j adding into lane j (lanes 0 and 1 in one register, 2 and 3 in another), and the
// largest magnitude in each lane.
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

// The channels go side by side, so that the additions of one channel's sums, each waiting on
// the one before, overlap with the other's.
template <typename Rule, int numChannels>
void fourAtATime (float* const* data, int numSamples, ChannelLevel* levels) noexcept
{
    FourLaneMeasure measure[(std::size_t) numChannels];
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const __m128 x = Rule::four (_mm_loadu_ps (data[ch] + i));
            _mm_storeu_ps (data[ch] + i, x);
            measure[ch].add (x);
        }
    }
    for (int ch = 0; ch < numChannels; ++ch)
        levels[ch] = measure[ch].level();
    measureRest<Rule> (data, numChannels, i, numSamples, levels);
}
#endif

#if VX03_PASSES_AVX2
// FourLaneMeasure's sums and maxima, eight samples at a time: lane j of the one register of
// sums takes sample 4m + j, in the same order, so every sum is made of the same additions.
struct EightLaneMeasure
{
    __m256d sums;
    __m256 peaks;

    VX03_AVX2 void start() noexcept
    {
        sums = _mm256_setzero_pd();
        peaks = _mm256_setzero_ps();
    }

    VX03_AVX2 void addFour (__m128 x) noexcept
    {
        const __m256d d = _mm256_cvtps_pd (x);
        sums = _mm256_add_pd (sums, _mm256_mul_pd (d, d));
    }

    VX03_AVX2 void addLastFour (__m128 x) noexcept
    {
        const __m128 magnitude = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        peaks = _mm256_max_ps (peaks, _mm256_insertf128_ps (_mm256_setzero_ps(), magnitude, 0));
        addFour (x);
    }

    VX03_AVX2 void add (__m256 x) noexcept
    {
        peaks = _mm256_max_ps (peaks, _mm256_and_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff))));
        addFour (_mm256_castps256_ps128 (x));
        addFour (_mm256_extractf128_ps (x, 1));
    }

    VX03_AVX2 ChannelLevel level() const noexcept
    {
        alignas (32) double lanes[4];
        _mm256_store_pd (lanes, sums);
        alignas (32) float largest[8];
        _mm256_store_ps (largest, peaks);
        float peak = 0.0f;
        for (float x : largest)
            peak = std::max (peak, x);
        // As the four lanes pair them: lanes 0 and 2, lanes 1 and 3, then the two.
        return { (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]), peak };
    }
};

template <typename Rule, int numChannels>
VX03_AVX2 void eightAtATime (float* const* data, int numSamples, ChannelLevel* levels) noexcept
{
    EightLaneMeasure measure[(std::size_t) numChannels];
    for (auto& m : measure)
        m.start();
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const __m256 x = Rule::eight (_mm256_loadu_ps (data[ch] + i));
            _mm256_storeu_ps (data[ch] + i, x);
            measure[ch].add (x);
        }
    }
    if (i + 4 <= numSamples)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const __m128 x = Rule::four (_mm_loadu_ps (data[ch] + i));
            _mm_storeu_ps (data[ch] + i, x);
            measure[ch].addLastFour (x);
        }
        i += 4;
    }
    for (int ch = 0; ch < numChannels; ++ch)
        levels[ch] = measure[ch].level();
    measureRest<Rule> (data, numChannels, i, numSamples, levels);
}

const bool haveAvx2 = instructionsets::hasAvx2();
#endif

template <typename Rule, int numChannels>
void pass (float* const* data, int numSamples, bool eightLanes, ChannelLevel* levels) noexcept
{
#if VX03_PASSES_AVX2
    if (eightLanes && haveAvx2)
    {
        eightAtATime<Rule, numChannels> (data, numSamples, levels);
        return;
    }
#else
    (void) eightLanes;
#endif
#if VX03_PASSES_SSE
    fourAtATime<Rule, numChannels> (data, numSamples, levels);
#else
    for (int ch = 0; ch < numChannels; ++ch)
        levels[ch] = {};
    measureRest<Rule> (data, numChannels, 0, numSamples, levels);
#endif
}

template <typename Rule>
void pass (float* const* data, int numChannels, int numSamples, bool eightLanes, ChannelLevel* levels) noexcept
{
    if (numChannels > 1)
        pass<Rule, 2> (data, numSamples, eightLanes, levels);
    else
        pass<Rule, 1> (data, numSamples, eightLanes, levels);
}
} // namespace

void rewriteAndMeasure (BlockPass which, float* const* channels, int numChannels, int numSamples, bool eightLanes,
                        ChannelLevel* levels) noexcept
{
    if (which == BlockPass::zeroNonFinite)
        pass<ZeroNonFinite> (channels, numChannels, numSamples, eightLanes, levels);
    else
        pass<Clip> (channels, numChannels, numSamples, eightLanes, levels);
}

bool eightLanePassesAvailable() noexcept
{
#if VX03_PASSES_AVX2
    return haveAvx2;
#else
    return false;
#endif
}
} // namespace vx03
