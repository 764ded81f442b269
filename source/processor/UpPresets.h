// The eight factory presets of the upward stage.
#pragma once

#include <array>

namespace vx03
{
/** One factory preset of the upward stage: values for seven of its parameters. */
struct UpPreset
{
    const char* name;
    float rangeDb;       // "upRange"
    float ratio;         // "upRatio"
    float focus;         // "upFocus"
    float releaseMs;     // "upRelease"; 1000 is Auto
    float detectorHpfHz; // "upHpf"; 0 is off
    float mixPercent;    // "upMix"
    int character;       // "colour": 0 Warm, 1 Neutral, 2 Bite
    const char* description;
};

inline constexpr int numUpPresets = 8;

extern const std::array<UpPreset, numUpPresets> upPresets;

} // namespace vx03
