// Eight float lanes, for the block routine's forms compiled with AVX2's encodings or wider.
#pragma once

#include "SimdLanes.h"

#include <cstdint>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
 #define VX03_SIMD_WIDE 1
#else
 #define VX03_SIMD_WIDE 0
#endif

/*
    `Float8` is eight float lanes with the operations of `Float4` and the same rules, lane by
    lane, so that the stage's arithmetic, written once over a lane type, runs on it too. It is
    written with the compiler's generic vectors rather than with one instruction set's
    intrinsics: a function compiled for AVX2 gets one 256-bit instruction for each operation,
    and anywhere else (the tests) the compiler splits them into narrower ones, which round
    the same. The stage uses it only in its forms compiled for AVX2 and wider.
*/
#if VX03_SIMD_WIDE
// Passing eight lanes by value differs between code built with and without AVX: every function
// here is always inlined, and the stage uses them only in code built for AVX2, so no call
// crosses the two.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vx03::simd::wide
{
using FloatVector = float __attribute__ ((vector_size (32)));
using IntVector = std::int32_t __attribute__ ((vector_size (32)));
using UintVector = std::uint32_t __attribute__ ((vector_size (32)));

struct Mask8 { IntVector v; };   // all ones or all zeros in each lane

struct Float8
{
    FloatVector v;

    Float8() noexcept = default;
    VX03_LANES_INLINE Float8 (FloatVector x) noexcept : v (x) {}
    VX03_LANES_INLINE Float8 (float x) noexcept : v (FloatVector { x, x, x, x, x, x, x, x }) {}   // every lane

    VX03_LANES_INLINE static Float8 load (const float* p) noexcept
    {
        FloatVector x;
        std::memcpy (&x, p, sizeof x);
        return x;
    }
    VX03_LANES_INLINE void store (float* p) const noexcept { std::memcpy (p, &v, sizeof v); }
};

struct Int8
{
    IntVector v;

    Int8() noexcept = default;
    VX03_LANES_INLINE Int8 (IntVector x) noexcept : v (x) {}
    VX03_LANES_INLINE Int8 (std::int32_t x) noexcept : v (IntVector { x, x, x, x, x, x, x, x }) {}
};

VX03_LANES_INLINE Float8 operator+ (Float8 a, Float8 b) noexcept { return a.v + b.v; }
VX03_LANES_INLINE Float8 operator- (Float8 a, Float8 b) noexcept { return a.v - b.v; }
VX03_LANES_INLINE Float8 operator* (Float8 a, Float8 b) noexcept { return a.v * b.v; }
VX03_LANES_INLINE Mask8 operator< (Float8 a, Float8 b) noexcept { return { a.v < b.v }; }
VX03_LANES_INLINE Mask8 operator> (Float8 a, Float8 b) noexcept { return { a.v > b.v }; }
VX03_LANES_INLINE Mask8 operator>= (Float8 a, Float8 b) noexcept { return { a.v >= b.v }; }
VX03_LANES_INLINE Mask8 operator<= (Float8 a, Float8 b) noexcept { return { a.v <= b.v }; }
VX03_LANES_INLINE Mask8 both (Mask8 a, Mask8 b) noexcept { return { a.v & b.v }; }
VX03_LANES_INLINE Mask8 either (Mask8 a, Mask8 b) noexcept { return { a.v | b.v }; }
VX03_LANES_INLINE Mask8 ordered (Float8 x) noexcept { return { x.v == x.v }; }

VX03_LANES_INLINE bool anyLane (Mask8 m) noexcept
{
    std::uint64_t words[4];
    std::memcpy (words, &m.v, sizeof words);
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// The rules of SSE's min and max: the second operand unless the comparison holds.
VX03_LANES_INLINE Float8 min (Float8 a, Float8 b) noexcept { return a.v < b.v ? a.v : b.v; }
VX03_LANES_INLINE Float8 max (Float8 a, Float8 b) noexcept { return a.v > b.v ? a.v : b.v; }
VX03_LANES_INLINE Float8 abs (Float8 x) noexcept { return (FloatVector) ((IntVector) x.v & 0x7fffffff); }
VX03_LANES_INLINE Float8 select (Mask8 m, Float8 a, Float8 b) noexcept { return m.v ? a.v : b.v; }
VX03_LANES_INLINE Float8 zeroUnless (Mask8 m, Float8 a) noexcept { return (FloatVector) ((IntVector) a.v & m.v); }

VX03_LANES_INLINE Int8 operator+ (Int8 a, Int8 b) noexcept { return (IntVector) ((UintVector) a.v + (UintVector) b.v); }
VX03_LANES_INLINE Int8 operator- (Int8 a, Int8 b) noexcept { return (IntVector) ((UintVector) a.v - (UintVector) b.v); }
VX03_LANES_INLINE Int8 shiftLeft (Int8 x, int bits) noexcept { return (IntVector) ((UintVector) x.v << bits); }
VX03_LANES_INLINE Int8 shiftRight (Int8 x, int bits) noexcept { return x.v >> bits; }   // arithmetic
VX03_LANES_INLINE Int8 bitsOf (Float8 x) noexcept { return (IntVector) x.v; }
VX03_LANES_INLINE Float8 floatOf (Int8 x) noexcept { return (FloatVector) x.v; }
VX03_LANES_INLINE Float8 toFloat (Int8 x) noexcept { return __builtin_convertvector (x.v, FloatVector); }
VX03_LANES_INLINE Int8 maskBits (Mask8 m) noexcept { return m.v; }

/** Towards zero; a value outside the int32 range (or NaN) gives INT32_MIN, as SSE does. The
    conversion is only asked of lanes in range, the others are set apart first. */
VX03_LANES_INLINE Int8 truncate (Float8 x) noexcept
{
    const IntVector inRange = (x.v > -2147483648.0f) & (x.v < 2147483648.0f);
    const FloatVector safe = (FloatVector) ((IntVector) x.v & inRange);
    const IntVector whole = __builtin_convertvector (safe, IntVector);
    return (whole & inRange) | ((IntVector {} + INT32_MIN) & ~inRange);
}
} // namespace vx03::simd::wide

namespace vx03::simd
{
using wide::Float8;
using wide::Mask8;
using wide::Int8;
template <> struct IntLanes<wide::Float8> { using Type = wide::Int8; };
} // namespace vx03::simd

#pragma GCC diagnostic pop
#endif
