/*
 * Pins how parameter values turn into text and back, and which parameters the processor offers its
 * host. The first half calls the formatting and parsing functions directly, one table row per
 * generated test, so a failure names the function and its input. The second half builds real
 * processors, compares their parameter objects with a table in host order, and then sends typed
 * text through parsing, range and formatting in one go. A changed default, range or wording in the
 * plug-in therefore needs the matching row changed here.
 */
#include <gtest/gtest.h>

#include "TestNames.h"

#include "processor/PluginProcessor.h"

namespace
{
// Built from UTF-8 bytes because juce::String's const char* constructor accepts plain ASCII only.
const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92"); // U+2212

struct FormatCase
{
    // The int is the maximum text length in JUCE's callback signature; the test passes 0 for every
    // row.
    juce::String (*format) (float, int);
    float value;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FormatCase. Without it a failing row is printed as raw bytes.
void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.value << " -> " << c.expected; }

// The name of a function in a table of functions and names.
template <typename Function, size_t count>
std::string nameIn (const std::pair<Function, const char*> (&names)[count], Function f)
{
    // Compares function pointers in table order. A function missing from the table ends as
    // "unknownFunction", and two such rows with the same value would give GoogleTest a duplicate
    // test name, which it rejects. A new function therefore belongs in the caller's table as well
    // as in the test rows.
    for (const auto& [function, name] : names)
        if (function == f)
            return name;
    return "unknownFunction";
}

// "formatDb_minus24": the function, then the value.
std::string formatCaseName (const ::testing::TestParamInfo<FormatCase>& info)
{
    const std::pair<juce::String (*) (float, int), const char*> names[] = {
        { vx03::formatDb, "formatDb" }, { vx03::formatUpDb, "formatUpDb" }, { vx03::formatPercent, "formatPercent" },
        { vx03::formatMs, "formatMs" }, { vx03::formatHz, "formatHz" }, { vx03::formatRatio, "formatRatio" },
        { vx03::formatFocus, "formatFocus" }, { vx03::formatRelease, "formatRelease" } };
    // GoogleTest allows only letters, digits and underscores in these names, so identifierFrom has
    // to spell out the sign and the decimal point.
    return nameIn (names, info.param.format) + "_" + vx03test::identifierFrom (juce::String (info.param.value).toStdString());
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P (FormatTest, WritesTheText)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.format (c.value, 0), juce::String (c.expected)) << "value " << c.value;
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatTest, ::testing::Values (
    FormatCase { vx03::formatDb, 3.0f, "+3.0 dB" },
    FormatCase { vx03::formatDb, 0.0f, "0.0 dB" },
    FormatCase { vx03::formatDb, -24.0f, "-24.0 dB" },
    FormatCase { vx03::formatDb, 0.01f, "+0.0 dB" },
    FormatCase { vx03::formatUpDb, -26.0f, "-26.0 dB" },
    FormatCase { vx03::formatUpDb, 8.0f, "8.0 dB" },
    FormatCase { vx03::formatPercent, 40.0f, "40 %" },
    FormatCase { vx03::formatPercent, 99.6f, "100 %" },
    FormatCase { vx03::formatPercent, 2.5f, "2 %" },
    FormatCase { vx03::formatMs, 0.5f, "0.5 ms" },
    FormatCase { vx03::formatMs, 9.96f, "10.0 ms" },
    FormatCase { vx03::formatMs, 10.0f, "10 ms" },
    FormatCase { vx03::formatMs, 160.0f, "160 ms" },
    FormatCase { vx03::formatHz, 0.0f, "Off" },
    FormatCase { vx03::formatHz, 0.99f, "Off" },
    FormatCase { vx03::formatHz, 1.0f, "1 Hz" },
    FormatCase { vx03::formatHz, 80.0f, "80 Hz" },
    FormatCase { vx03::formatRatio, 2.0f, "1:2.0" },
    FormatCase { vx03::formatRatio, 4.0f, "1:4.0" },
    FormatCase { vx03::formatFocus, 30.0f, "Sustain 30" },
    FormatCase { vx03::formatFocus, -60.0f, "Attack 60" },
    FormatCase { vx03::formatFocus, 2.4f, "Even" },
    FormatCase { vx03::formatFocus, -2.4f, "Even" },
    FormatCase { vx03::formatFocus, 2.6f, "Sustain 3" },
    FormatCase { vx03::formatFocus, -2.6f, "Attack 3" },
    FormatCase { vx03::formatRelease, 1000.0f, "Auto" },
    FormatCase { vx03::formatRelease, 999.5f, "Auto" },
    FormatCase { vx03::formatRelease, 999.4f, "999 ms" },
    FormatCase { vx03::formatRelease, 20.0f, "20 ms" }),
    formatCaseName);

struct ParseCase
{
    float (*parse) (const juce::String&);
    // A juce::String and not a const char*, since some rows hold the non-ASCII minus.
    juce::String text;
    float expected;
};

void PrintTo (const ParseCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

// "parseNumber_minus12point5_dB": the function, then the text.
std::string parseCaseName (const ::testing::TestParamInfo<ParseCase>& info)
{
    const std::pair<float (*) (const juce::String&), const char*> names[] = {
        { vx03::parseNumber, "parseNumber" }, { vx03::parseHz, "parseHz" }, { vx03::parseRelease, "parseRelease" },
        { vx03::parseRatio, "parseRatio" }, { vx03::parseFocus, "parseFocus" } };
    // Rows that differ only in the kind of minus, such as the two spellings of -40 for parseFocus,
    // still need different names, so identifierFrom must keep the two signs apart.
    return nameIn (names, info.param.parse) + "_" + vx03test::identifierFrom (info.param.text.toStdString());
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P (ParseTest, ReadsTheValue)
{
    const auto& c = GetParam();
    // EXPECT_FLOAT_EQ allows 4 units in the last place, enough for the rounding of decimal text to
    // float.
    EXPECT_FLOAT_EQ (c.parse (c.text), c.expected) << "text '" << c.text << "'";
}

// Text without a number or a known word reads as 0. A word has to match whole: "AUTO" is 1000, in
// any case, but "autumn" is 0. parseRatio reads what follows the colon, so "3:1" is 1, and drops a
// minus, so "1:-3" is 3; without a colon the whole text is the number. parseFocus puts attack on
// the negative side: "Attack 40" is -40, and "sustain -40" ends at +40.
INSTANTIATE_TEST_SUITE_P (Parsers, ParseTest, ::testing::Values (
    ParseCase { vx03::parseNumber, "-12.5 dB", -12.5f },
    ParseCase { vx03::parseNumber, "+3.0 dB", 3.0f },
    ParseCase { vx03::parseNumber, minus + "12", -12.0f },    // the typographic minus of our text boxes
    ParseCase { vx03::parseNumber, minus + "6.5 dB", -6.5f },
    ParseCase { vx03::parseNumber, "1,5 dB", 1.0f },          // no joining across a comma...
    ParseCase { vx03::parseNumber, "2 3", 2.0f },             // ...or a blank
    ParseCase { vx03::parseNumber, "gain -4", -4.0f },
    ParseCase { vx03::parseNumber, ".5", 0.5f },
    ParseCase { vx03::parseNumber, "", 0.0f },
    ParseCase { vx03::parseNumber, "dB", 0.0f },
    ParseCase { vx03::parseHz, " OFF ", 0.0f },
    ParseCase { vx03::parseHz, "80 Hz", 80.0f },
    ParseCase { vx03::parseHz, "offset", 0.0f },
    ParseCase { vx03::parseRelease, "AUTO", 1000.0f },
    ParseCase { vx03::parseRelease, "150 ms", 150.0f },
    ParseCase { vx03::parseRelease, "autumn", 0.0f },
    ParseCase { vx03::parseRatio, "1:2.5", 2.5f },
    ParseCase { vx03::parseRatio, "2.5", 2.5f },
    ParseCase { vx03::parseRatio, "1:-3", 3.0f },
    ParseCase { vx03::parseRatio, "3:1", 1.0f },
    ParseCase { vx03::parseRatio, "1:2 3", 2.0f },
    ParseCase { vx03::parseFocus, "Even", 0.0f },
    ParseCase { vx03::parseFocus, "evenly", 0.0f },
    ParseCase { vx03::parseFocus, "Attack 40", -40.0f },
    ParseCase { vx03::parseFocus, "Sustain 40", 40.0f },
    ParseCase { vx03::parseFocus, "-40", -40.0f },            // a typed sign is kept...
    ParseCase { vx03::parseFocus, minus + "40", -40.0f },
    ParseCase { vx03::parseFocus, "40", 40.0f },
    ParseCase { vx03::parseFocus, "att -40", -40.0f },
    ParseCase { vx03::parseFocus, "sustain -40", 40.0f }),    // ...but a word wins over it
    parseCaseName);

// The parameter holds exactly 0 or 1 whatever it is given, so the comparisons need no tolerance.
TEST (SnappedBool, SnapsHostValuesAndReadsTexts)
{
    vx03::SnappedBoolParameter p ({ "compress", 2 }, "Compressor", true);
    EXPECT_EQ (p.getValue(), 1.0f);
    EXPECT_EQ (p.getDefaultValue(), 1.0f);

    // The switching point 0.5 already counts as on, and NaN has to come out as 0.
    const std::pair<float, float> values[] = { { 0.49f, 0.0f }, { 0.5f, 1.0f }, { 0.9f, 1.0f },
                                               { 0.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (auto [in, out] : values)
    {
        p.setValue (in);
        EXPECT_EQ (p.getValue(), out) << in;
    }

    // Besides "on" in any case, a whole number above 0 means on; other words, 0 and negative
    // numbers mean off. The two long rows exceed a 64-bit integer: their sign still decides, so an
    // overflow must not flip the result.
    const std::pair<const char*, float> texts[] = { { " on ", 1.0f }, { "ON", 1.0f }, { "1", 1.0f }, { "12", 1.0f },
                                                    { "  +7", 1.0f }, { "off", 0.0f }, { "0", 0.0f }, { "-1", 0.0f },
                                                    { "yes", 0.0f }, { "", 0.0f }, { "000", 0.0f },
                                                    { "99999999999999999999999999", 1.0f },
                                                    { "-99999999999999999999999999", 0.0f } };
    for (auto [text, out] : texts)
        EXPECT_EQ (p.getValueForText (text), out) << "'" << text << "'";

    // The second argument is the maximum length, and 8 leaves both words whole.
    EXPECT_EQ (p.getText (0.5f, 8), "On");
    EXPECT_EQ (p.getText (0.49f, 8), "Off");
    EXPECT_EQ (p.getNumSteps(), 2);
    EXPECT_TRUE (p.isBoolean());
    EXPECT_TRUE (p.isDiscrete());
    EXPECT_EQ (p.getAllValueStrings(), juce::StringArray ({ "Off", "On" }));
    EXPECT_EQ (p.getNormalisableRange().interval, 1.0f);
}

//==============================================================================
struct LayoutRow
{
    const char* id;
    int hint;
    const char* name;
    float start, end, interval, skew, defaultValue;
    const char* label;
    const char* defaultText;
};

// The host order of the parameter set. Choices list their index range.
const LayoutRow layoutRows[] = {
    { "input",       2, "Input",        -24,  24,  0.1f,  1,     0,   "dB", "0.0 dB" },
    { "threshold",   2, "Threshold",    -30,   0,  0.1f,  1,    -3,   "dB", "-3.0 dB" },
    { "weight",      2, "Weight",         0, 100,  0.1f,  1,    40,   "%",  "40 %" },
    { "output",      2, "Output",       -24,  24,  0.1f,  1,     0,   "dB", "0.0 dB" },
    { "attack",      2, "Attack",       0.5,  50,  0.01f, 0.35f, 25,  "ms", "25 ms" },
    { "release",     2, "Release",       40, 1200, 1,     0.4f, 160,  "ms", "160 ms" },
    { "ratio",       2, "Ratio",          0,   4,  1,     1,     0,   "",   "2:1" },
    { "mix",         2, "Mix",            0, 100,  0.1f,  1,   100,   "%",  "100 %" },
    { "sidechain",   2, "SC HPF",         0, 300,  1,     0.6f, 80,   "Hz", "80 Hz" },
    { "compress",    2, "Compressor",     0,   1,  1,     1,     1,   "",   "On" },
    { "colour",      2, "Character",      0,   2,  1,     1,     1,   "",   "Neutral" },
    { "gainMode",    2, "Gain Mode",      0,   2,  1,     1,     2,   "",   "Auto" },
    { "bypass",      2, "Bypass",         0,   1,  1,     1,     0,   "",   "Off" },
    { "mode",        3, "Mode",           0,   1,  1,     1,     0,   "",   "Top Down" },
    { "upThreshold", 3, "Up Threshold", -60,  -6,  0.1f,  1,   -26,   "dB", "-26.0 dB" },
    { "upFloor",     3, "Up Floor",     -72, -20,  0.1f,  1,   -50,   "dB", "-50.0 dB" },
    { "upRange",     3, "Up Range",       0,  24,  0.1f,  1,     8,   "dB", "8.0 dB" },
    { "upRatio",     3, "Up Ratio",     1.2f,  4,  0.01f, 0.6f,  2,   "",   "1:2.0" },
    { "upFocus",     3, "Up Focus",    -100, 100,  1,     1,    30,   "",   "Sustain 30" },
    { "upRelease",   3, "Up Release",    20, 1000, 1,     0.45f, 1000, "",  "Auto" },
    { "upHpf",       3, "Up Det. HPF",    0, 300,  1,     0.6f, 90,   "Hz", "90 Hz" },
    { "upMix",       3, "Up Mix",         0, 100,  0.1f,  1,   100,   "%",  "100 %" },
};

TEST (ParameterLayout, MatchesTheTableInHostOrder)
{
    VX03AudioProcessor processor;
    const auto& params = processor.getParameters();
    // ASSERT and not EXPECT: the loop runs to the processor's count, so a longer parameter list
    // would read past the end of layoutRows.
    ASSERT_EQ (params.size(), (int) std::size (layoutRows));
    ASSERT_EQ (params.size(), vx03::ids::numParameters);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = layoutRows[i];
        SCOPED_TRACE (row.id);
        // The list holds base class pointers, while the range and its conversions belong to
        // RangedAudioParameter.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), row.hint);
        EXPECT_EQ (p->getName (64), row.name);
        EXPECT_EQ (p->getLabel(), row.label);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // getDefaultValue() is normalised and has to be converted back first. For "threshold", -3
        // in a range of -30 to 0 is stored as 27 / 30 = 0.9.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }

    // Index 9 is "compress" in the table above; it moves if a row is inserted before it. "bypass"
    // is checked as a juce::AudioParameterBool instead, and must be the very object the host gets
    // as its bypass parameter.
    EXPECT_NE (dynamic_cast<vx03::SnappedBoolParameter*> (params[9]), nullptr);
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameterTree().getParameter ("bypass"));
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (processor.getBypassParameter()), nullptr);
}

TEST (ParameterLayout, TypedTextIsClampedAndSnappedByTheRange)
{
    VX03AudioProcessor processor;
    auto& tree = processor.getParameterTree();

    // Id, typed text, text shown afterwards. "5000" is clamped to 1000, which reads "Auto"; -99
    // stops at the range start of -60; 3.04 snaps to the 0.1 grid and shows 3.0.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "upRelease", "5000", "Auto" },
        { "upRelease", "150 ms", "150 ms" },
        { "upHpf", "off", "Off" },
        { "upThreshold", "-99 dB", "-60.0 dB" },
        { "upRatio", "1:2.555", "1:2.6" },
        { "upFocus", "Attack 40", "Attack 40" },
        { "input", "+3.04 dB", "+3.0 dB" },
    };

    for (auto [id, text, shown] : cases)
    {
        auto* p = tree.getParameter (id);
        // getValueForText returns a normalised value, so the text compared below is made from what
        // the parameter stored, not from what was typed.
        p->setValueNotifyingHost (p->getValueForText (text));
        EXPECT_EQ (p->getCurrentValueAsText(), shown) << id << " <- " << text;
    }
}
} // namespace
