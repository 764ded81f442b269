// The parameters' value-to-text and text-to-value formats.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vx03
{
// Value-to-text functions. Each takes a plain value in the parameter's own units and the
// maximum length the caller allows (ignored), and returns the text hosts and text boxes show.
juce::String formatDb (float value, int maximumLength = 0);      // "+3.0 dB", "-24.0 dB"
juce::String formatUpDb (float value, int maximumLength = 0);    // "-26.0 dB", no plus sign
juce::String formatPercent (float value, int maximumLength = 0); // "40 %"
juce::String formatMs (float value, int maximumLength = 0);      // "0.5 ms", "160 ms"
juce::String formatHz (float value, int maximumLength = 0);      // "Off" below 1 Hz, "80 Hz"
juce::String formatRatio (float value, int maximumLength = 0);   // "1:2.0"
juce::String formatFocus (float value, int maximumLength = 0);   // "Even", "Attack 60", "Sustain 30"
juce::String formatRelease (float value, int maximumLength = 0); // "Auto" from 999.5 ms on

// Text-to-value functions: plain values; the framework clamps and snaps them to the range.
float parseNumber (const juce::String& text);
float parseHz (const juce::String& text);
float parseRelease (const juce::String& text);
float parseRatio (const juce::String& text);
float parseFocus (const juce::String& text);

//==============================================================================
/** An on/off parameter whose normalised value is always exactly 0 or 1. */
class SnappedBoolParameter : public juce::RangedAudioParameter
{
public:
    SnappedBoolParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultOn);
    ~SnappedBoolParameter() override = default;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::StringArray getAllValueStrings() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

private:
    float defaultValue;
    std::atomic<float> value;
    juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f, 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnappedBoolParameter)
};

/** The 22 host-visible parameters in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace vx03
