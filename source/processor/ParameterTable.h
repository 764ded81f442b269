// The parameter table: every parameter's range, default and fallback, in host order.
#pragma once

#include "ParameterIds.h"
#include "Parameters.h"

#include <array>
#include <string_view>

namespace vx03
{
enum class ParameterKind
{
    floatRange,      // juce::AudioParameterFloat with a label and its text functions
    choice,          // juce::AudioParameterChoice over `choices`
    toggle,          // juce::AudioParameterBool (the host's bypass)
    snappedToggle    // vx03::SnappedBoolParameter
};

/** One parameter as the layout creates it. Ranges and defaults are plain values: a choice
    runs from 0 to its last index and defaults to an index, a toggle runs from 0 to 1. */
struct ParameterRow
{
    const char* id;
    int versionHint;
    const char* name;
    ParameterKind kind;
    float start, end, interval, skew;
    float defaultValue;
    const char* label = "";
    juce::String (*toText) (float, int) = nullptr;
    float (*fromText) (const juce::String&) = nullptr;
    std::array<const char*, 5> choices {};
};

/** The parameter set in host order: the layout is built from it, and the block routine holds
    the values it reads to these ranges (falling back to these defaults). */
inline constexpr std::array<ParameterRow, ids::numParameters> parameterTable { {
    // ID                hint  name             kind                           start    end   interval  skew  default  label
    { ids::input,          2, "Input",         ParameterKind::floatRange,    -24.0f,  24.0f,  0.1f,  1.0f,     0.0f, "dB", formatDb,      parseNumber },
    { ids::threshold,      2, "Threshold",     ParameterKind::floatRange,    -30.0f,   0.0f,  0.1f,  1.0f,    -3.0f, "dB", formatDb,      parseNumber },
    { ids::weight,         2, "Weight",        ParameterKind::floatRange,      0.0f, 100.0f,  0.1f,  1.0f,    40.0f, "%",  formatPercent, parseNumber },
    { ids::output,         2, "Output",        ParameterKind::floatRange,    -24.0f,  24.0f,  0.1f,  1.0f,     0.0f, "dB", formatDb,      parseNumber },
    { ids::attack,         2, "Attack",        ParameterKind::floatRange,      0.5f,  50.0f,  0.01f, 0.35f,   25.0f, "ms", formatMs,      parseNumber },
    { ids::release,        2, "Release",       ParameterKind::floatRange,     40.0f, 1200.0f, 1.0f,  0.4f,   160.0f, "ms", formatMs,      parseNumber },
    { ids::ratio,          2, "Ratio",         ParameterKind::choice,          0.0f,   4.0f,  1.0f,  1.0f,     0.0f, "", nullptr, nullptr, { "2:1", "4:1", "8:1", "20:1", "Slam" } },
    { ids::mix,            2, "Mix",           ParameterKind::floatRange,      0.0f, 100.0f,  0.1f,  1.0f,   100.0f, "%",  formatPercent, parseNumber },
    { ids::sidechain,      2, "SC HPF",        ParameterKind::floatRange,      0.0f, 300.0f,  1.0f,  0.6f,    80.0f, "Hz", formatHz,      parseHz },
    { ids::compress,       2, "Compressor",    ParameterKind::snappedToggle,   0.0f,   1.0f,  1.0f,  1.0f,     1.0f },
    { ids::colour,         2, "Character",     ParameterKind::choice,          0.0f,   2.0f,  1.0f,  1.0f,     1.0f, "", nullptr, nullptr, { "Warm", "Neutral", "Bite" } },
    { ids::gainMode,       2, "Gain Mode",     ParameterKind::choice,          0.0f,   2.0f,  1.0f,  1.0f,     2.0f, "", nullptr, nullptr, { "Off", "Link", "Auto" } },
    { ids::bypass,         2, "Bypass",        ParameterKind::toggle,          0.0f,   1.0f,  1.0f,  1.0f,     0.0f },
    { ids::mode,           3, "Mode",          ParameterKind::choice,          0.0f,   1.0f,  1.0f,  1.0f,     0.0f, "", nullptr, nullptr, { "Top Down", "Low Lift" } },
    { ids::upThreshold,    3, "Up Threshold",  ParameterKind::floatRange,    -60.0f,  -6.0f,  0.1f,  1.0f,   -26.0f, "dB", formatUpDb,    parseNumber },
    { ids::upFloor,        3, "Up Floor",      ParameterKind::floatRange,    -72.0f, -20.0f,  0.1f,  1.0f,   -50.0f, "dB", formatUpDb,    parseNumber },
    { ids::upRange,        3, "Up Range",      ParameterKind::floatRange,      0.0f,  24.0f,  0.1f,  1.0f,     8.0f, "dB", formatUpDb,    parseNumber },
    { ids::upRatio,        3, "Up Ratio",      ParameterKind::floatRange,      1.2f,   4.0f,  0.01f, 0.6f,     2.0f, "",   formatRatio,   parseRatio },
    { ids::upFocus,        3, "Up Focus",      ParameterKind::floatRange,   -100.0f, 100.0f,  1.0f,  1.0f,    30.0f, "",   formatFocus,   parseFocus },
    { ids::upRelease,      3, "Up Release",    ParameterKind::floatRange,     20.0f, 1000.0f, 1.0f,  0.45f, 1000.0f, "",   formatRelease, parseRelease },
    { ids::upHpf,          3, "Up Det. HPF",   ParameterKind::floatRange,      0.0f, 300.0f,  1.0f,  0.6f,    90.0f, "Hz", formatHz,      parseHz },
    { ids::upMix,          3, "Up Mix",        ParameterKind::floatRange,      0.0f, 100.0f,  0.1f,  1.0f,   100.0f, "%",  formatPercent, parseNumber },
} };

/** The row of a parameter ID in the table, for constant expressions: an unknown ID does not
    compile there. */
constexpr int parameterIndex (std::string_view id)
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return (int) i;
    throw "unknown parameter ID";
}

} // namespace vx03
