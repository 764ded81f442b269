/*
 * Checks what a host learns about the plug-in before any audio is processed. One test scans the
 * bundle and compares the description it yields, without creating an instance. The other loads an
 * instance and holds its buses, MIDI flags, tail and parameters against fixed values; the
 * parameter table is read in step with the host's list, so its row order counts.
 */
#include "HostFixture.h"

namespace
{
struct ExpectedParameter
{
    const char* name;
    const char* defaultText;
    const char* minText;
    const char* maxText;
};

// What a host shows for each parameter: the name, the default and both ends of the range.
const ExpectedParameter expectedParameters[] = {
    { "Input",        "0.0 dB",    "-24.0 dB",   "+24.0 dB" },
    { "Threshold",    "-3.0 dB",   "-30.0 dB",   "0.0 dB" },
    { "Weight",       "40 %",      "0 %",        "100 %" },
    { "Output",       "0.0 dB",    "-24.0 dB",   "+24.0 dB" },
    { "Attack",       "25 ms",     "0.5 ms",     "50 ms" },
    { "Release",      "160 ms",    "40 ms",      "1200 ms" },
    { "Ratio",        "2:1",       "2:1",        "Slam" },
    { "Mix",          "100 %",     "0 %",        "100 %" },
    { "SC HPF",       "80 Hz",     "Off",        "300 Hz" },
    { "Compressor",   "On",        "Off",        "On" },
    { "Character",    "Neutral",   "Warm",       "Bite" },
    { "Gain Mode",    "Auto",      "Off",        "Auto" },
    { "Bypass",       "Off",       "Off",        "On" },
    { "Mode",         "Top Down",  "Top Down",   "Low Lift" },
    { "Up Threshold", "-26.0 dB",  "-60.0 dB",   "-6.0 dB" },
    { "Up Floor",     "-50.0 dB",  "-72.0 dB",   "-20.0 dB" },
    { "Up Range",     "8.0 dB",    "0.0 dB",     "24.0 dB" },
    { "Up Ratio",     "1:2.0",     "1:1.2",      "1:4.0" },
    { "Up Focus",     "Sustain 30", "Attack 100", "Sustain 100" },
    { "Up Release",   "Auto",      "20 ms",      "Auto" },
    { "Up Det. HPF",  "90 Hz",     "Off",        "300 Hz" },
    { "Up Mix",       "100 %",     "0 %",        "100 %" },
};
} // namespace

TEST (HostLoad, FactoryDescribesThePlugIn)
{
    // The bundle is a folder, and a wrong path stops the test with that path instead of a run of
    // mismatches against an empty description.
    ASSERT_TRUE (HostedPlugin::bundle().isDirectory()) << HostedPlugin::bundle().getFullPathName();
    const auto desc = HostedPlugin::describe();

    EXPECT_EQ (desc.name, "Quor ZE-1");
    EXPECT_EQ (desc.manufacturerName, "Quor Audio");
    EXPECT_EQ (desc.version, VX03_VERSION_STRING);
    EXPECT_TRUE (desc.category.contains ("Fx"));
    EXPECT_TRUE (desc.category.contains ("Dynamics"));
    EXPECT_FALSE (desc.isInstrument);
    EXPECT_EQ (desc.numInputChannels, 2);
    EXPECT_EQ (desc.numOutputChannels, 2);
}

TEST (HostLoad, InstanceShowsBusesMidiTailAndParameters)
{
    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);

    // The wrapper adds its own program-change parameter after ours; ours come first, in order.
    const auto& params = plugin->getParameters();
    // The table has 22 rows, so the loop reads indexes 0 to 21; a shorter list has to stop the
    // test before that, while extra parameters pass.
    ASSERT_GE (params.size(), (int) std::size (expectedParameters));

    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = params[(int) i];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (p->getName (64), expected.name);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 64), expected.defaultText);
        // Hosts see values scaled to 0..1, so these two are the ends of the range: for Up Ratio, 0
        // reads 1:1.2 and 1 reads 1:4.0.
        EXPECT_EQ (p->getText (0.0f, 64), expected.minText);
        EXPECT_EQ (p->getText (1.0f, 64), expected.maxText);
        // A new instance must also stand at its defaults, not just report them.
        EXPECT_EQ (p->getCurrentValueAsText(), expected.defaultText);
    }

    // The host finds this parameter by its bypass flag, not its position, so the name shows that
    // the flag sits on the right one.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (64), "Bypass");
}
