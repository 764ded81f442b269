// Factory presets, host programs and the mode switch.
#include "PluginProcessor.h"

#include <cmath>

namespace
{
    // Every programmatic change is one whole host gesture.
    void setAsGesture (juce::RangedAudioParameter& p, float normalisedValue)
    {
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalisedValue);
        p.endChangeGesture();
    }
} // namespace

void VX03AudioProcessor::setParameterPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    // Tested before the conversion, so a NaN or infinity never reaches the host or the parameter's
    // range mapping.
    if (! std::isfinite (value))
        return;

    // The gesture takes a normalised 0 to 1 value, so the plain value goes through the parameter's
    // own range first.
    if (auto* p = tree.getParameter (id))
        setAsGesture (*p, p->convertTo0to1 (value));
}

void VX03AudioProcessor::applyUpPreset (int index)
{
    // The stored index must stay a valid program - 1: unknown presets change nothing.
    if (index >= vx03::numUpPresets)
        return;

    // Every negative index is stored as -1, so -5 becomes -1 and getCurrentProgram reports 0. The
    // store comes before the parameter changes, so a listener they call already reads the new
    // index.
    upPreset.exchange (juce::jmax (index, -1));

    if (index < 0)
    {
        for (auto* id : { vx03::ids::upRange, vx03::ids::upRatio, vx03::ids::upFocus, vx03::ids::upRelease,
                          vx03::ids::upHpf, vx03::ids::upMix, vx03::ids::colour })
        {
            // The default is already normalised, so it skips setParameterPlain, which would
            // convert it a second time.
            if (auto* p = parameters.getParameter (id))
                setAsGesture (*p, p->getDefaultValue());
        }
        return;
    }

    // The two early returns leave index within 0 to numUpPresets - 1, which this unchecked
    // subscript relies on.
    const auto& row = vx03::upPresets[(size_t) index];
    setParameterPlain (parameters, vx03::ids::upRange, row.rangeDb);
    setParameterPlain (parameters, vx03::ids::upRatio, row.ratio);
    setParameterPlain (parameters, vx03::ids::upFocus, row.focus);
    setParameterPlain (parameters, vx03::ids::upRelease, std::min (row.releaseMs, 1000.0f));
    setParameterPlain (parameters, vx03::ids::upHpf, row.detectorHpfHz);
    setParameterPlain (parameters, vx03::ids::upMix, row.mixPercent);
    setParameterPlain (parameters, vx03::ids::colour, (float) row.character);
}

void VX03AudioProcessor::switchMode (int mode)
{
    if (mode == 1)
        return;

    for (auto* p : juce::AudioProcessor::getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        const auto& id = ranged->getParameterID();
        // Bypass keeps its value; the mode is set separately once the other parameters are at
        // their defaults.
        if (id == vx03::ids::bypass || id == vx03::ids::mode)
            continue;

        setAsGesture (*ranged, ranged->getDefaultValue());
    }

    program.exchange (0);
    upPreset.exchange (-1);

    setParameterPlain (parameters, vx03::ids::mode, 0.0f); // "Top Down"

    const int latency = topDownLatency.load();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

//==============================================================================
int VX03AudioProcessor::getNumPrograms() { return 1 + vx03::numUpPresets; }

// Program 0 is the default state, stored as -1, so preset 3 is program 4.
int VX03AudioProcessor::getCurrentProgram() { return upPreset.load() + 1; }

void VX03AudioProcessor::setCurrentProgram (int index)
{
    // The unsigned cast turns -1 into a huge number, so one comparison rejects both ends.
    // Selecting the current program again does nothing, which keeps edits made since it was
    // applied.
    if ((unsigned int) index < (unsigned int) getNumPrograms() && index != getCurrentProgram())
        applyUpPreset (index - 1);
}

const juce::String VX03AudioProcessor::getProgramName (int index)
{
    if (index <= 0)
        return "Default";

    // Program 1 names row 0; an index past the last preset gets an empty name.
    if (index <= vx03::numUpPresets)
        return vx03::upPresets[(size_t) (index - 1)].name;

    return {};
}

void VX03AudioProcessor::changeProgramName (int, const juce::String&) {}
