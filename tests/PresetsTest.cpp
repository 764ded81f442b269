/*
 * Checks the factory programs as the host and the editor reach them, and the mode switch that
 * clears them. Program 0 stands for the defaults and program n for up preset n - 1, so the tests
 * move between both countings. Values are set through setCurrentProgram, applyUpPreset or
 * simulated drags and read back in plain units. Undo steps are counted only after pump(), because
 * the commit that closes a group runs later than the change itself.
 */
#include "StateTestHelpers.h"

using namespace vx03test;
namespace ids = vx03::ids;

namespace
{
// Parallel to ProgramCase::values: the same order and the same count. The test loops to the size
// of this list, so a further id needs a larger values array and a new number in each row.
const char* const presetIds[] = { ids::upRange, ids::upRatio, ids::upFocus, ids::upRelease,
                                  ids::upHpf, ids::upMix, ids::colour };

struct ProgramCase
{
    int program;
    const char* name;
    float values[7]; // in the order of presetIds
};

// Row 0 repeats the defaults of the parameter layout. The last column is the index of the colour
// choice, and a release of 1000 is the setting shown as "Auto".
const ProgramCase programCases[] = {
    { 0, "Default",           { 8,  2.0f, 30,  1000, 90,  100, 1 } },
    { 1, "Snare Body",        { 9,  2.0f, 60,  1000, 120, 100, 0 } },
    { 2, "Toms",              { 10, 2.0f, 70,  1000, 70,  100, 0 } },
    { 3, "Ghost Notes",       { 8,  2.5f, -60, 150,  120, 100, 2 } },
    { 4, "Clean Guitar",      { 8,  2.0f, 40,  1000, 90,  100, 1 } },
    { 5, "Vocal",             { 6,  1.6f, 0,   1000, 100, 100, 1 } },
    { 6, "Brass & Strings",   { 6,  1.8f, 20,  1000, 80,  100, 1 } },
    { 7, "Bass",              { 8,  2.0f, 50,  1000, 0,   100, 0 } },
    { 8, "Drum Bus Parallel", { 10, 3.0f, 40,  1000, 100, 45,  0 } },
};
} // namespace

TEST (Presets, EachProgramSetsItsSevenParametersAndNothingElse)
{
    for (const auto& c : programCases)
    {
        SCOPED_TRACE (c.name);
        VX03AudioProcessor proc;

        // Start from another program with hand-set values that no program touches.
        proc.setCurrentProgram (c.program == 4 ? 5 : 4);
        // These three values differ from their defaults, so a program that reset them would be
        // noticed. The other starting program matters too: a request for the current program is
        // ignored and would test nothing.
        drag (proc, ids::upThreshold, { -40 });
        drag (proc, ids::upFloor, { -60 });
        drag (proc, ids::input, { 3 });

        proc.setCurrentProgram (c.program);

        EXPECT_EQ (proc.getCurrentProgram(), c.program);
        // Program 0 gives -1, which means no preset.
        EXPECT_EQ (proc.getUpPreset(), c.program - 1);
        EXPECT_EQ (proc.getProgramName (c.program), c.name);

        // The values pass through the normalised 0 to 1 range and back, hence the small tolerance.
        for (size_t i = 0; i < std::size (presetIds); ++i)
            EXPECT_NEAR (plain (proc, presetIds[i]), c.values[i], 1.0e-4f) << presetIds[i];

        EXPECT_FLOAT_EQ (plain (proc, ids::upThreshold), -40);
        EXPECT_FLOAT_EQ (plain (proc, ids::upFloor), -60);
        EXPECT_FLOAT_EQ (plain (proc, ids::input), 3);
    }
}

TEST (Presets, ProgramQueriesAndIgnoredRequests)
{
    VX03AudioProcessor proc;
    EXPECT_EQ (proc.getNumPrograms(), 9);
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    // Names are lenient at the low end only: a negative index reads as program 0, while one past
    // the last gives an empty string.
    EXPECT_EQ (proc.getProgramName (-3), "Default");
    EXPECT_EQ (proc.getProgramName (9), "");

    ASSERT_EQ (proc.getUpPresets().size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (proc.getProgramName (i + 1), proc.getUpPresets()[(size_t) i].name);

    proc.setCurrentProgram (3);
    drag (proc, ids::upRange, { 20 }); // by hand: the preset stays
    EXPECT_EQ (proc.getCurrentProgram(), 3);

    // 3 is the current program. Applying it again would put upRange back to 8 and lose the 20 set
    // by hand; the other indices are out of range and must change nothing either.
    for (int index : { 3, -1, 9, 1000 })
    {
        SCOPED_TRACE (index);
        proc.setCurrentProgram (index);
        EXPECT_EQ (proc.getCurrentProgram(), 3);
        EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 20);
    }

    proc.changeProgramName (3, "Renamed");
    EXPECT_EQ (proc.getProgramName (3), "Ghost Notes");

    // Presets outside the table never leave an invalid program behind.
    proc.applyUpPreset (8);
    EXPECT_EQ (proc.getCurrentProgram(), 3);
    // A preset past the end is ignored, but a negative one selects "Default" and writes its
    // values, so upRange goes from 20 back to 8.
    proc.applyUpPreset (-5);
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 8);
}

TEST (Presets, PresetFromTheEditorIsOneUndoStepAndFromTheHostThreadNone)
{
    VX03AudioProcessor proc;
    // Preset 2 is "Ghost Notes", which changes five of the seven parameters from their defaults.
    // They have to land in one group, so that the single undo() below restores them all.
    proc.applyUpPreset (2);
    pump();
    EXPECT_EQ (undoSteps (proc), 1);

    EXPECT_TRUE (proc.getUndo()->undo());
    for (auto* id : presetIds)
        EXPECT_FLOAT_EQ (plain (proc, id), param (proc, id).convertFrom0to1 (param (proc, id).getDefaultValue())) << id;

    VX03AudioProcessor hosted;
    // Stands in for a host that changes programs off the message thread. join() comes before the
    // reads, so they see the finished change and the captured reference stays valid.
    std::thread ([&] { hosted.setCurrentProgram (8); }).join();
    pump();
    EXPECT_EQ (hosted.getCurrentProgram(), 8);
    EXPECT_FLOAT_EQ (plain (hosted, ids::upMix), 45);
    EXPECT_EQ (undoSteps (hosted), 0);
}

TEST (Presets, SetParameterPlainSnapsClampsAndIgnoresBadInput)
{
    VX03AudioProcessor proc;
    auto& tree = proc.getParameterTree();

    // Takes plain units: 12.34 snaps to the 0.1 grid as 12.3, and 99 is clamped to the range end
    // of 24.
    VX03AudioProcessor::setParameterPlain (tree, ids::upRange, 12.34f);
    EXPECT_NEAR (plain (proc, ids::upRange), 12.3f, 1.0e-4f);
    VX03AudioProcessor::setParameterPlain (tree, ids::upRange, 99.0f);
    EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 24);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        VX03AudioProcessor::setParameterPlain (tree, ids::upRange, bad);
        EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 24);
    }

    VX03AudioProcessor::setParameterPlain (tree, "noSuchParameter", 1.0f); // nothing happens
    pump();
    EXPECT_EQ (undoSteps (proc), 1); // two gestures before the commit ran: one group
}

TEST (Presets, ModeSwitch)
{
    VX03AudioProcessor proc;
    proc.setCurrentProgram (6);
    drag (proc, ids::threshold, { -20 });
    drag (proc, ids::bypass, { 1 });
    drag (proc, ids::mode, { 1 });
    const auto before = Observable::of (proc);

    // Mode 1 is already set, so this must not reset anything.
    proc.switchMode (1);
    EXPECT_TRUE (Observable::of (proc) == before);

    // A real change of mode puts the parameters back to their defaults and drops the preset. Only
    // bypass survives, which is why the loop below leaves it out.
    proc.switchMode (0);
    EXPECT_EQ (proc.getUpPreset(), -1);
    EXPECT_EQ (proc.getStoredProgram(), 0);
    EXPECT_FLOAT_EQ (plain (proc, ids::mode), 0);   // "Top Down"
    EXPECT_FLOAT_EQ (plain (proc, ids::bypass), 1); // kept
    EXPECT_EQ (proc.getLatencySamples(), 0);        // never prepared: no oversampler, no latency

    for (auto* p : proc.juce::AudioProcessor::getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        if (ranged->getParameterID() != ids::bypass)
        {
            EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << ranged->getParameterID();
        }
    }
}
