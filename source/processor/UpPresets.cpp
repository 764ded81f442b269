// The eight factory presets of the upward stage.
#include "UpPresets.h"

namespace vx03
{
// The values are matched to the fields of UpPreset by position, so two swapped floats would still
// compile. The last row reads: range 10 dB, ratio 3, focus +40, release Auto, detector high-pass
// 100 Hz, mix 45 percent, character Warm. A missing row would leave an entry with a null name.
const std::array<UpPreset, numUpPresets> upPresets { {
    { "Snare Body",        9.0f,  2.0f,  60.0f, 1000.0f, 120.0f, 100.0f, 0, "Body and ring after the crack" },
    { "Toms",              10.0f, 2.0f,  70.0f, 1000.0f, 70.0f,  100.0f, 0, "Longer, rounder decays" },
    { "Ghost Notes",       8.0f,  2.5f, -60.0f, 150.0f,  120.0f, 100.0f, 2, "Quiet hits come forward" },
    { "Clean Guitar",      8.0f,  2.0f,  40.0f, 1000.0f, 90.0f,  100.0f, 1, "Sustain that doesn't vanish" },
    { "Vocal",             6.0f,  1.6f,  0.0f,  1000.0f, 100.0f, 100.0f, 1, "Soft phrases stay present" },
    { "Brass & Strings",   6.0f,  1.8f,  20.0f, 1000.0f, 80.0f,  100.0f, 1, "Quiet lines keep their detail" },
    { "Bass",              8.0f,  2.0f,  50.0f, 1000.0f, 0.0f,   100.0f, 0, "Notes that hold up underneath" },
    { "Drum Bus Parallel", 10.0f, 3.0f,  40.0f, 1000.0f, 100.0f, 45.0f,  0, "Room and body folded in underneath" },
} };

} // namespace vx03
