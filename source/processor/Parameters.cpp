#include "Parameters.h"
#include "ParameterIds.h"

#include <cmath>
#include <cstring>

namespace vx03
{
namespace
{
    // Text a user types may carry the typographic minus that the editor's own text boxes
    // show (U+2212); read it as an ordinary minus.
    juce::String withAsciiMinus (const juce::String& text)
    {
        return text.replaceCharacter ((juce::juce_wchar) 0x2212, '-');
    }

    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    // Reads the first number in the text: an optional sign directly followed by digits and at
    // most one decimal point. Anything before it (units, words, blanks) is skipped and nothing
    // after it joins in, so "1,5 dB" reads 1 and "2 3" reads 2. No number gives 0.
    float readFirstNumber (const juce::String& text, bool allowSign)
    {
        const auto* p = text.toRawUTF8();
        const auto length = (int) std::strlen (p);

        for (int i = 0; i < length; ++i)
        {
            int start = i;
            int j = i;
            if (allowSign && (p[j] == '-' || p[j] == '+'))
                ++j;

            const bool startsNumber = isDigit ((juce::juce_wchar) (unsigned char) p[j])
                                      || (p[j] == '.' && isDigit ((juce::juce_wchar) (unsigned char) p[j + 1]));
            if (! startsNumber)
                continue;

            bool seenPoint = false;
            while (j < length && (isDigit ((juce::juce_wchar) (unsigned char) p[j]) || (p[j] == '.' && ! seenPoint)))
            {
                seenPoint = seenPoint || p[j] == '.';
                ++j;
            }

            return juce::String (p + start, (size_t) (j - start)).getFloatValue();
        }

        return 0.0f;
    }

    juce::String oneDecimal (float value) { return juce::String (value, 1); }
    juce::String rounded (float value) { return juce::String (juce::roundToInt (value)); }
} // namespace

juce::String formatDb (float value, int)      { return (value > 0.0f ? "+" : "") + oneDecimal (value) + " dB"; }
juce::String formatUpDb (float value, int)    { return oneDecimal (value) + " dB"; }
juce::String formatPercent (float value, int) { return rounded (value) + " %"; }
juce::String formatMs (float value, int)      { return (value < 10.0f ? oneDecimal (value) : rounded (value)) + " ms"; }
juce::String formatHz (float value, int)      { return value < 1.0f ? juce::String ("Off") : rounded (value) + " Hz"; }
juce::String formatRatio (float value, int)   { return "1:" + oneDecimal (value); }

juce::String formatFocus (float value, int)
{
    const auto magnitude = juce::roundToInt (std::abs (value));
    if (magnitude <= 2)
        return "Even";
    return (value < 0.0f ? "Attack " : "Sustain ") + juce::String (magnitude);
}

juce::String formatRelease (float value, int)
{
    return value >= 999.5f ? juce::String ("Auto") : rounded (value) + " ms";
}

float parseNumber (const juce::String& text)
{
    return readFirstNumber (withAsciiMinus (text), true);
}

float parseHz (const juce::String& text)
{
    return text.trim().equalsIgnoreCase ("off") ? 0.0f : parseNumber (text);
}

float parseRelease (const juce::String& text)
{
    return text.trim().equalsIgnoreCase ("auto") ? 1000.0f : parseNumber (text);
}

float parseRatio (const juce::String& text)
{
    // Only the part after the last colon counts ("1:2.5"); signs are dropped.
    return readFirstNumber (text.fromLastOccurrenceOf (":", false, false), false);
}

float parseFocus (const juce::String& text)
{
    const auto t = withAsciiMinus (text).trim().toLowerCase();
    if (t.startsWith ("even"))
        return 0.0f;

    const auto number = readFirstNumber (t, true);
    const auto magnitude = std::abs (number);

    // A word decides the direction; without one, the typed sign does (negative is Attack).
    if (t.startsWith ("att"))
        return -magnitude;
    if (t.startsWith ("sus"))
        return magnitude;
    return number;
}

//==============================================================================
SnappedBoolParameter::SnappedBoolParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultOn)
    : juce::RangedAudioParameter (parameterID, parameterName),
      defaultValue (defaultOn ? 1.0f : 0.0f),
      value (defaultValue)
{
}

float SnappedBoolParameter::getValue() const { return value.load(); }

void SnappedBoolParameter::setValue (float newValue)
{
    // NaN fails the comparison and stores 0.
    value.exchange (newValue >= 0.5f ? 1.0f : 0.0f);
}

float SnappedBoolParameter::getDefaultValue() const { return defaultValue; }
int SnappedBoolParameter::getNumSteps() const { return 2; }
bool SnappedBoolParameter::isDiscrete() const { return true; }
bool SnappedBoolParameter::isBoolean() const { return true; }

juce::String SnappedBoolParameter::getText (float normalisedValue, int) const
{
    return normalisedValue >= 0.5f ? "On" : "Off";
}

float SnappedBoolParameter::getValueForText (const juce::String& text) const
{
    if (text.trim().equalsIgnoreCase ("on"))
        return 1.0f;

    // The integer the text starts with (after blanks, with an optional sign) counts as on when
    // it is greater than 0. Read without converting, so no length of digits can overflow.
    const auto trimmed = text.trimStart();
    auto p = trimmed.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    while (*p == '0')
        ++p;

    return (! negative && *p >= '1' && *p <= '9') ? 1.0f : 0.0f;
}

juce::StringArray SnappedBoolParameter::getAllValueStrings() const { return { "Off", "On" }; }
const juce::NormalisableRange<float>& SnappedBoolParameter::getNormalisableRange() const { return range; }

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    using FloatAttributes = juce::AudioParameterFloatAttributes;
    using StringFromValue = juce::String (*) (float, int);
    using ValueFromString = float (*) (const juce::String&);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto addFloat = [&layout] (const char* id, int hint, const char* name, Range range, float defaultValue,
                               const char* label, StringFromValue toText, ValueFromString fromText)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, hint }, name, range, defaultValue,
            FloatAttributes().withLabel (label)
                             .withStringFromValueFunction (toText)
                             .withValueFromStringFunction (fromText)));
    };

    auto addChoice = [&layout] (const char* id, int hint, const char* name, juce::StringArray choices, int defaultIndex)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, hint }, name, choices, defaultIndex));
    };

    //       ID                hint  name            range (start, end, interval, skew)        default  label
    addFloat (ids::input,        2, "Input",       Range (-24.0f, 24.0f, 0.1f, 1.0f),          0.0f,  "dB", formatDb,      parseNumber);
    addFloat (ids::threshold,    2, "Threshold",   Range (-30.0f, 0.0f, 0.1f, 1.0f),          -3.0f,  "dB", formatDb,      parseNumber);
    addFloat (ids::weight,       2, "Weight",      Range (0.0f, 100.0f, 0.1f, 1.0f),          40.0f,  "%",  formatPercent, parseNumber);
    addFloat (ids::output,       2, "Output",      Range (-24.0f, 24.0f, 0.1f, 1.0f),          0.0f,  "dB", formatDb,      parseNumber);
    addFloat (ids::attack,       2, "Attack",      Range (0.5f, 50.0f, 0.01f, 0.35f),         25.0f,  "ms", formatMs,      parseNumber);
    addFloat (ids::release,      2, "Release",     Range (40.0f, 1200.0f, 1.0f, 0.4f),       160.0f,  "ms", formatMs,      parseNumber);
    addChoice (ids::ratio,       2, "Ratio",       { "2:1", "4:1", "8:1", "20:1", "Slam" }, 0);
    addFloat (ids::mix,          2, "Mix",         Range (0.0f, 100.0f, 0.1f, 1.0f),         100.0f,  "%",  formatPercent, parseNumber);
    addFloat (ids::sidechain,    2, "SC HPF",      Range (0.0f, 300.0f, 1.0f, 0.6f),          80.0f,  "Hz", formatHz,      parseHz);
    layout.add (std::make_unique<SnappedBoolParameter> (juce::ParameterID { ids::compress, 2 }, "Compressor", true));
    addChoice (ids::colour,      2, "Character",   { "Warm", "Neutral", "Bite" }, 1);
    addChoice (ids::gainMode,    2, "Gain Mode",   { "Off", "Link", "Auto" }, 2);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::bypass, 2 }, "Bypass", false));
    addChoice (ids::mode,        3, "Mode",        { "Top Down", "Low Lift" }, 0);
    addFloat (ids::upThreshold,  3, "Up Threshold", Range (-60.0f, -6.0f, 0.1f, 1.0f),       -26.0f,  "dB", formatUpDb,    parseNumber);
    addFloat (ids::upFloor,      3, "Up Floor",    Range (-72.0f, -20.0f, 0.1f, 1.0f),       -50.0f,  "dB", formatUpDb,    parseNumber);
    addFloat (ids::upRange,      3, "Up Range",    Range (0.0f, 24.0f, 0.1f, 1.0f),            8.0f,  "dB", formatUpDb,    parseNumber);
    addFloat (ids::upRatio,      3, "Up Ratio",    Range (1.2f, 4.0f, 0.01f, 0.6f),            2.0f,  "",   formatRatio,   parseRatio);
    addFloat (ids::upFocus,      3, "Up Focus",    Range (-100.0f, 100.0f, 1.0f, 1.0f),       30.0f,  "",   formatFocus,   parseFocus);
    addFloat (ids::upRelease,    3, "Up Release",  Range (20.0f, 1000.0f, 1.0f, 0.45f),     1000.0f,  "",   formatRelease, parseRelease);
    addFloat (ids::upHpf,        3, "Up Det. HPF", Range (0.0f, 300.0f, 1.0f, 0.6f),          90.0f,  "Hz", formatHz,      parseHz);
    addFloat (ids::upMix,        3, "Up Mix",      Range (0.0f, 100.0f, 0.1f, 1.0f),         100.0f,  "%",  formatPercent, parseNumber);

    return layout;
}

} // namespace vx03
