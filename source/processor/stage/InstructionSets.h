// What the processor at hand offers beyond the baseline x86-64 instruction set, for the code
// that is also compiled for wider ones and picks a form at run time.
#pragma once

// Where the compiler can build single functions for other x86-64 instruction sets (and the
// whole build is not already for AVX2 or wider).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(__AVX2__)
 #define VX03_WIDER_INSTRUCTION_SETS 1
#else
 #define VX03_WIDER_INSTRUCTION_SETS 0
#endif

namespace vx03::instructionsets
{
// True only where the operating system also keeps the wide registers across switches.
inline bool hasAvx2() noexcept
{
#if VX03_WIDER_INSTRUCTION_SETS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

/** AVX-512 with its 128- and 256-bit encodings (F and VL). */
inline bool hasAvx512vl() noexcept
{
#if VX03_WIDER_INSTRUCTION_SETS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
#else
    return false;
#endif
}
} // namespace vx03::instructionsets
