#pragma once

#include <cstddef>
#include <cstdint>

/** The state-restore fuzz entry point, as libFuzzer calls it: one input, restored and checked.
    A broken invariant aborts. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
