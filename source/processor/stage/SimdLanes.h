// Four float lanes over SSE2, with a portable fallback of the same arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define VX03_SIMD_SSE2 1
#else
 #define VX03_SIMD_SSE2 0
#endif

/*
    Four float lanes (`Float4`), their masks (`Mask4`) and four 32-bit integer lanes (`Int4`)
    for the stage's arithmetic, with the same operations on plain float, bool and int32 so that
    one function template serves a single value and four lanes.

    Every operation gives the same bits whichever form runs it: min and max follow SSE's rule
    (the second operand when the comparison fails, so for a NaN or for zeros of both signs),
    a masked select is a per-lane choice, and integer arithmetic wraps. `sse::` holds the SSE2
    lanes, `portable::` the same operations on plain arrays for targets without SSE2; `Float4`
    names the one this build uses. Both are compiled where SSE2 exists, so a test can hold
    them to each other.
*/
// Lane arithmetic that is always inlined where the compiler allows it: the eight-lane type
// (WideLanes.h) and the functions written over a lane type, which the block routine's forms
// built for AVX2 call with eight lanes. A copy left out of line would be built for the baseline
// instruction set, which passes eight lanes differently from its callers.
#if defined(__GNUC__) || defined(__clang__)
 #define VX03_LANES_INLINE __attribute__ ((always_inline)) inline
#else
 #define VX03_LANES_INLINE inline
#endif

namespace vx03::simd
{
//==============================================================================
// One value: the rules of the lanes below.
inline float min (float a, float b) noexcept { return a < b ? a : b; }
inline float max (float a, float b) noexcept { return a > b ? a : b; }
inline float select (bool mask, float a, float b) noexcept { return mask ? a : b; }
inline float zeroUnless (bool mask, float a) noexcept { return mask ? a : 0.0f; }
inline bool ordered (float x) noexcept { return x == x; }   // false for NaN
inline bool both (bool a, bool b) noexcept { return a && b; }
inline bool either (bool a, bool b) noexcept { return a || b; }
inline bool anyLane (bool mask) noexcept { return mask; }

inline std::int32_t bitsOf (float x) noexcept
{
    std::int32_t i;
    std::memcpy (&i, &x, sizeof i);
    return i;
}

inline float floatOf (std::int32_t i) noexcept
{
    float x;
    std::memcpy (&x, &i, sizeof x);
    return x;
}

inline float abs (float x) noexcept { return floatOf (bitsOf (x) & 0x7fffffff); }
inline std::int32_t shiftLeft (std::int32_t x, int bits) noexcept { return (std::int32_t) ((std::uint32_t) x << bits); }
inline std::int32_t shiftRight (std::int32_t x, int bits) noexcept { return x >> bits; }   // arithmetic
inline float toFloat (std::int32_t x) noexcept { return (float) x; }
inline std::int32_t maskBits (bool mask) noexcept { return mask ? -1 : 0; }

/** Towards zero; a value outside the int32 range (or NaN) gives INT32_MIN, as SSE does. */
inline std::int32_t truncate (float x) noexcept
{
    return (x > -2147483648.0f && x < 2147483648.0f) ? (std::int32_t) x : INT32_MIN;
}

//==============================================================================
namespace portable
{
    struct Mask4 { bool lane[4]; };

    struct Float4
    {
        float lane[4];

        Float4() noexcept = default;
        Float4 (float x) noexcept : lane { x, x, x, x } {}   // every lane
        Float4 (float a, float b, float c, float d) noexcept : lane { a, b, c, d } {}

        static Float4 load (const float* p) noexcept { return { p[0], p[1], p[2], p[3] }; }
        static Float4 loadUnaligned (const float* p) noexcept { return load (p); }
        /** p[0], p[1], 0, 0. */
        static Float4 loadPair (const float* p) noexcept { return { p[0], p[1], 0.0f, 0.0f }; }
        /** p[0], p[1], p[0], p[1]. */
        static Float4 loadPairTwice (const float* p) noexcept { return { p[0], p[1], p[0], p[1] }; }

        void store (float* p) const noexcept { for (int i = 0; i < 4; ++i) p[i] = lane[i]; }
        void storeUnaligned (float* p) const noexcept { store (p); }
        float first() const noexcept { return lane[0]; }
        float second() const noexcept { return lane[1]; }
    };

    struct Int4
    {
        std::int32_t lane[4];

        Int4() noexcept = default;
        Int4 (std::int32_t x) noexcept : lane { x, x, x, x } {}
    };

    template <typename Lanes, typename Op>
    inline Lanes eachLane (Op op) noexcept
    {
        Lanes r;
        for (int i = 0; i < 4; ++i)
            r.lane[i] = op (i);
        return r;
    }

    inline Float4 operator+ (Float4 a, Float4 b) noexcept { return eachLane<Float4> ([&] (int i) { return a.lane[i] + b.lane[i]; }); }
    inline Float4 operator- (Float4 a, Float4 b) noexcept { return eachLane<Float4> ([&] (int i) { return a.lane[i] - b.lane[i]; }); }
    inline Float4 operator* (Float4 a, Float4 b) noexcept { return eachLane<Float4> ([&] (int i) { return a.lane[i] * b.lane[i]; }); }
    inline Mask4 operator< (Float4 a, Float4 b) noexcept { return eachLane<Mask4> ([&] (int i) { return a.lane[i] < b.lane[i]; }); }
    inline Mask4 operator> (Float4 a, Float4 b) noexcept { return eachLane<Mask4> ([&] (int i) { return a.lane[i] > b.lane[i]; }); }
    inline Mask4 operator>= (Float4 a, Float4 b) noexcept { return eachLane<Mask4> ([&] (int i) { return a.lane[i] >= b.lane[i]; }); }
    inline Mask4 operator<= (Float4 a, Float4 b) noexcept { return eachLane<Mask4> ([&] (int i) { return a.lane[i] <= b.lane[i]; }); }
    inline Mask4 both (Mask4 a, Mask4 b) noexcept { return eachLane<Mask4> ([&] (int i) { return a.lane[i] && b.lane[i]; }); }
    inline Mask4 either (Mask4 a, Mask4 b) noexcept { return eachLane<Mask4> ([&] (int i) { return a.lane[i] || b.lane[i]; }); }
    inline bool anyLane (Mask4 m) noexcept { return m.lane[0] || m.lane[1] || m.lane[2] || m.lane[3]; }
    inline Mask4 ordered (Float4 x) noexcept { return eachLane<Mask4> ([&] (int i) { return simd::ordered (x.lane[i]); }); }

    inline Float4 min (Float4 a, Float4 b) noexcept { return eachLane<Float4> ([&] (int i) { return simd::min (a.lane[i], b.lane[i]); }); }
    inline Float4 max (Float4 a, Float4 b) noexcept { return eachLane<Float4> ([&] (int i) { return simd::max (a.lane[i], b.lane[i]); }); }
    inline Float4 abs (Float4 x) noexcept { return eachLane<Float4> ([&] (int i) { return simd::abs (x.lane[i]); }); }
    inline Float4 select (Mask4 m, Float4 a, Float4 b) noexcept { return eachLane<Float4> ([&] (int i) { return m.lane[i] ? a.lane[i] : b.lane[i]; }); }
    inline Float4 zeroUnless (Mask4 m, Float4 a) noexcept { return eachLane<Float4> ([&] (int i) { return m.lane[i] ? a.lane[i] : 0.0f; }); }

    /** a0, b0, a1, b1 and a2, b2, a3, b3. */
    inline Float4 interleaveLow (Float4 a, Float4 b) noexcept { return { a.lane[0], b.lane[0], a.lane[1], b.lane[1] }; }
    inline Float4 interleaveHigh (Float4 a, Float4 b) noexcept { return { a.lane[2], b.lane[2], a.lane[3], b.lane[3] }; }
    /** a2, a3, a2, a3. */
    inline Float4 upperHalf (Float4 a) noexcept { return { a.lane[2], a.lane[3], a.lane[2], a.lane[3] }; }
    /** Lane `index` (0..3) in every lane. */
    template <int index>
    inline Float4 broadcastLane (Float4 a) noexcept { return a.lane[index]; }
    /** a0, a0, b0, b0. */
    inline Float4 twoPairs (float a, float b) noexcept { return { a, a, b, b }; }

    inline Int4 operator+ (Int4 a, Int4 b) noexcept { return eachLane<Int4> ([&] (int i) { return (std::int32_t) ((std::uint32_t) a.lane[i] + (std::uint32_t) b.lane[i]); }); }
    inline Int4 operator- (Int4 a, Int4 b) noexcept { return eachLane<Int4> ([&] (int i) { return (std::int32_t) ((std::uint32_t) a.lane[i] - (std::uint32_t) b.lane[i]); }); }
    inline Int4 shiftLeft (Int4 x, int bits) noexcept { return eachLane<Int4> ([&] (int i) { return simd::shiftLeft (x.lane[i], bits); }); }
    inline Int4 shiftRight (Int4 x, int bits) noexcept { return eachLane<Int4> ([&] (int i) { return simd::shiftRight (x.lane[i], bits); }); }
    inline Int4 bitsOf (Float4 x) noexcept { return eachLane<Int4> ([&] (int i) { return simd::bitsOf (x.lane[i]); }); }
    inline Float4 floatOf (Int4 x) noexcept { return eachLane<Float4> ([&] (int i) { return simd::floatOf (x.lane[i]); }); }
    inline Float4 toFloat (Int4 x) noexcept { return eachLane<Float4> ([&] (int i) { return simd::toFloat (x.lane[i]); }); }
    inline Int4 truncate (Float4 x) noexcept { return eachLane<Int4> ([&] (int i) { return simd::truncate (x.lane[i]); }); }
    inline Int4 maskBits (Mask4 m) noexcept { return eachLane<Int4> ([&] (int i) { return simd::maskBits (m.lane[i]); }); }
} // namespace portable

//==============================================================================
#if VX03_SIMD_SSE2
namespace sse
{
    struct Mask4 { __m128 v; };

    struct Float4
    {
        __m128 v;

        Float4() noexcept = default;
        Float4 (__m128 x) noexcept : v (x) {}
        Float4 (float x) noexcept : v (_mm_set1_ps (x)) {}   // every lane
        Float4 (float a, float b, float c, float d) noexcept : v (_mm_setr_ps (a, b, c, d)) {}

        static Float4 load (const float* p) noexcept { return _mm_load_ps (p); }   // 16-byte aligned
        static Float4 loadUnaligned (const float* p) noexcept { return _mm_loadu_ps (p); }
        /** p[0], p[1], 0, 0. */
        static Float4 loadPair (const float* p) noexcept
        {
            return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)));
        }
        /** p[0], p[1], p[0], p[1]. */
        static Float4 loadPairTwice (const float* p) noexcept
        {
            return _mm_castpd_ps (_mm_load1_pd (reinterpret_cast<const double*> (p)));
        }

        void store (float* p) const noexcept { _mm_store_ps (p, v); }   // 16-byte aligned
        void storeUnaligned (float* p) const noexcept { _mm_storeu_ps (p, v); }
        float first() const noexcept { return _mm_cvtss_f32 (v); }
        float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }
    };

    struct Int4
    {
        __m128i v;

        Int4() noexcept = default;
        Int4 (__m128i x) noexcept : v (x) {}
        Int4 (std::int32_t x) noexcept : v (_mm_set1_epi32 (x)) {}
    };

    inline Float4 operator+ (Float4 a, Float4 b) noexcept { return _mm_add_ps (a.v, b.v); }
    inline Float4 operator- (Float4 a, Float4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
    inline Float4 operator* (Float4 a, Float4 b) noexcept { return _mm_mul_ps (a.v, b.v); }
    inline Mask4 operator< (Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
    inline Mask4 operator> (Float4 a, Float4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
    inline Mask4 operator>= (Float4 a, Float4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
    inline Mask4 operator<= (Float4 a, Float4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
    inline Mask4 both (Mask4 a, Mask4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
    inline Mask4 either (Mask4 a, Mask4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }
    inline bool anyLane (Mask4 m) noexcept { return _mm_movemask_ps (m.v) != 0; }
    inline Mask4 ordered (Float4 x) noexcept { return { _mm_cmpord_ps (x.v, x.v) }; }

    inline Float4 min (Float4 a, Float4 b) noexcept { return _mm_min_ps (a.v, b.v); }
    inline Float4 max (Float4 a, Float4 b) noexcept { return _mm_max_ps (a.v, b.v); }
    inline Float4 abs (Float4 x) noexcept { return _mm_and_ps (x.v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
    inline Float4 select (Mask4 m, Float4 a, Float4 b) noexcept { return _mm_or_ps (_mm_and_ps (m.v, a.v), _mm_andnot_ps (m.v, b.v)); }
    inline Float4 zeroUnless (Mask4 m, Float4 a) noexcept { return _mm_and_ps (m.v, a.v); }

    inline Float4 interleaveLow (Float4 a, Float4 b) noexcept { return _mm_unpacklo_ps (a.v, b.v); }
    inline Float4 interleaveHigh (Float4 a, Float4 b) noexcept { return _mm_unpackhi_ps (a.v, b.v); }
    inline Float4 upperHalf (Float4 a) noexcept { return _mm_movehl_ps (a.v, a.v); }
    template <int index>
    inline Float4 broadcastLane (Float4 a) noexcept { return _mm_shuffle_ps (a.v, a.v, index * 0x55); }
    inline Float4 twoPairs (float a, float b) noexcept { return _mm_setr_ps (a, a, b, b); }

    inline Int4 operator+ (Int4 a, Int4 b) noexcept { return _mm_add_epi32 (a.v, b.v); }
    inline Int4 operator- (Int4 a, Int4 b) noexcept { return _mm_sub_epi32 (a.v, b.v); }
    inline Int4 shiftLeft (Int4 x, int bits) noexcept { return _mm_slli_epi32 (x.v, bits); }
    inline Int4 shiftRight (Int4 x, int bits) noexcept { return _mm_srai_epi32 (x.v, bits); }
    inline Int4 bitsOf (Float4 x) noexcept { return _mm_castps_si128 (x.v); }
    inline Float4 floatOf (Int4 x) noexcept { return _mm_castsi128_ps (x.v); }
    inline Float4 toFloat (Int4 x) noexcept { return _mm_cvtepi32_ps (x.v); }
    inline Int4 truncate (Float4 x) noexcept { return _mm_cvttps_epi32 (x.v); }
    inline Int4 maskBits (Mask4 m) noexcept { return _mm_castps_si128 (m.v); }
} // namespace sse

using Float4 = sse::Float4;
using Mask4 = sse::Mask4;
using Int4 = sse::Int4;
using sse::twoPairs;
using sse::broadcastLane;
#else
using Float4 = portable::Float4;
using Mask4 = portable::Mask4;
using Int4 = portable::Int4;
using portable::twoPairs;
using portable::broadcastLane;
#endif

/** The integer lanes that go with a float type: int32 for float, Int4 for four lanes. */
template <typename V> struct IntLanes;
template <> struct IntLanes<float> { using Type = std::int32_t; };
template <> struct IntLanes<portable::Float4> { using Type = portable::Int4; };
#if VX03_SIMD_SSE2
template <> struct IntLanes<sse::Float4> { using Type = sse::Int4; };
#endif

} // namespace vx03::simd
