// The parameters' value-to-text and text-to-value formats.
#include "Parameters.h"
#include "ParameterTable.h"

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
        // U+2212 takes three bytes in UTF-8 while readFirstNumber compares single bytes, so
        // without this step the sign would be skipped as text and a typed minus 3 would read as 3.
        return text.replaceCharacter ((juce::juce_wchar) 0x2212, '-');
    }

    // ASCII digits only. The bytes of a multi-byte UTF-8 character are all 0x80 or above, so none
    // can pass as a digit in the byte scan.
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

            // Reads stay inside the buffer: p[j] is at worst the terminating zero, and p[j + 1] is
            // read only after a point was found at j. A point counts only with a digit behind it,
            // so "dB. 5" reads 5.
            const bool startsNumber = isDigit ((juce::juce_wchar) (unsigned char) p[j])
                                      || (p[j] == '.' && isDigit ((juce::juce_wchar) (unsigned char) p[j + 1]));
            if (! startsNumber)
                continue;

            bool seenPoint = false;
            // A second point ends the number: "1.2.3" reads 1.2.
            while (j < length && (isDigit ((juce::juce_wchar) (unsigned char) p[j]) || (p[j] == '.' && ! seenPoint)))
            {
                seenPoint = seenPoint || p[j] == '.';
                ++j;
            }

            // Only the scanned span is converted, sign included, so an exponent cannot join in:
            // "2e3" reads 2.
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
// parseHz turns "Off" back into 0, the low end of both filter ranges.
juce::String formatHz (float value, int)      { return value < 1.0f ? juce::String ("Off") : rounded (value) + " Hz"; }
juce::String formatRatio (float value, int)   { return "1:" + oneDecimal (value); }

juce::String formatFocus (float value, int)
{
    // Rounding comes first, so 2.4 reads "Even" and -3 reads "Attack 3". The whole zone around
    // zero shares one text, which parseFocus reads back as exactly 0.
    const auto magnitude = juce::roundToInt (std::abs (value));
    if (magnitude <= 2)
        return "Even";
    return (value < 0.0f ? "Attack " : "Sustain ") + juce::String (magnitude);
}

juce::String formatRelease (float value, int)
{
    // From 999.5 on, rounding would give 1000, the top of the range, which stands for "Auto";
    // 999.4 still reads "999 ms".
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
    // "Auto" holds no digits and would otherwise read 0, which the range would clamp to its 20 ms
    // low end instead of the top.
    return text.trim().equalsIgnoreCase ("auto") ? 1000.0f : parseNumber (text);
}

float parseRatio (const juce::String& text)
{
    // Only the part after the last colon counts ("1:2.5"); signs are dropped.
    return readFirstNumber (text.fromLastOccurrenceOf (":", false, false), false);
}

float parseFocus (const juce::String& text)
{
    // Trimmed and lower-cased so that the startsWith tests below ignore leading blanks and case.
    const auto t = withAsciiMinus (text).trim().toLowerCase();
    if (t.startsWith ("even"))
        return 0.0f;

    const auto number = readFirstNumber (t, true);
    // "Attack 60" and "att -60" both give -60, "Sustain 30" gives 30, and a bare "-45" stays -45.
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

// The range is 0 to 1 with no skew, so plain and normalised values coincide and the default needs
// no conversion.
float SnappedBoolParameter::getDefaultValue() const { return defaultValue; }
int SnappedBoolParameter::getNumSteps() const { return 2; }
bool SnappedBoolParameter::isDiscrete() const { return true; }
bool SnappedBoolParameter::isBoolean() const { return true; }

juce::String SnappedBoolParameter::getText (float normalisedValue, int) const
{
    // Same threshold as setValue, so the text for a value names the state that storing it would
    // produce.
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

    // With leading zeros gone, the next character alone decides: "007" stops at 7 and is on, "0.9"
    // stops at the point and is off, and "-5" is off by its sign.
    while (*p == '0')
        ++p;

    return (! negative && *p >= '1' && *p <= '9') ? 1.0f : 0.0f;
}

juce::StringArray SnappedBoolParameter::getAllValueStrings() const { return { "Off", "On" }; }
const juce::NormalisableRange<float>& SnappedBoolParameter::getNormalisableRange() const { return range; }

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The order of the rows becomes the order in which the host sees the parameters.
    for (const auto& row : parameterTable)
    {
        const juce::ParameterID id { row.id, row.versionHint };
        switch (row.kind)
        {
            case ParameterKind::floatRange:
                // A skew below 1 gives low values more of the control's travel: attack runs from
                // 0.5 to 50 with skew 0.35, so its midpoint is about 7.3 ms rather than 25.25.
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, row.name, juce::NormalisableRange<float> (row.start, row.end, row.interval, row.skew), row.defaultValue,
                    juce::AudioParameterFloatAttributes().withLabel (row.label)
                                                         .withStringFromValueFunction (row.toText)
                                                         .withValueFromStringFunction (row.fromText)));
                break;

            case ParameterKind::choice:
            {
                juce::StringArray choices;
                // Unused slots of the five are null. Skipping them keeps the choice count in step
                // with the row's range: three names for "colour", indices 0 to 2.
                for (const char* choice : row.choices)
                    if (choice != nullptr)
                        choices.add (choice);
                // The default is an index held as a float: 2.0 for "gainMode" selects "Auto".
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, row.name, choices, (int) row.defaultValue));
                break;
            }

            case ParameterKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, row.name, row.defaultValue > 0.5f));
                break;

            case ParameterKind::snappedToggle:
                layout.add (std::make_unique<SnappedBoolParameter> (id, row.name, row.defaultValue > 0.5f));
                break;
        }
    }

    return layout;
}

} // namespace vx03
