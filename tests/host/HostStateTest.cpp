/*
 * Checks that programs and parameter values set through the host end up in the plug-in's saved
 * state and come back from it. Changes are first carried over by a block and a spell of the
 * message loop, then the saved state is unwrapped to the plug-in's own XML and its values
 * compared. The last test also moves a state into a second instance and then offers that one a
 * chunk it has to refuse.
 */
#include "HostFixture.h"

namespace
{
// Host order of the parameters that matter here.
enum : int { colourIndex = 10, upThresholdIndex = 14, upRangeIndex = 16, upRatioIndex = 17, upFocusIndex = 18,
             // Positions count from zero in the plug-in's parameter list, so a parameter inserted
             // ahead of these shifts them all.
             upReleaseIndex = 19, upHpfIndex = 20, upMixIndex = 21 };

std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
{
    auto plugin = HostedPlugin::load();
    if (plugin != nullptr)
        plugin->prepareToPlay (48000.0, 512);
    return plugin;
}

// Lets the plug-in hand its parameter changes on: through the next block and the message loop.
void processAndPump (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 512);
    // Silence is enough: the block is there to carry the parameter changes, and its output is not
    // looked at.
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

/** The plug-in's own chunk inside the state the host saved, as XML. Plug-in-side parameter
    changes made off the plug-in's message thread do not reach this host's parameter cache,
    so the saved chunk is where they show. */
std::unique_ptr<juce::XmlElement> pluginChunk (juce::AudioPluginInstance& plugin)
{
    // Two layers come off: the host's state is XML in JUCE's binary form, and its IComponent
    // element holds the plug-in's bytes as text, which are again XML in that form. The result is
    // null if either layer can't be read.
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    // JUCE's own base64 variant, which starts with the size; a standard decoder would not read it.
    component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

double plainValue (const juce::XmlElement& chunk, const char* id)
{
    if (auto* p = chunk.getChildByAttribute ("id", id))
        return p->getDoubleAttribute ("value");
    // Zero can be a genuine value, as colour is for program 8, so the recorded failure is what
    // marks a missing parameter.
    ADD_FAILURE() << "no PARAM " << id;
    return 0.0;
}
} // namespace

TEST (HostState, NineProgramsByName)
{
    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);

    const char* const names[] = { "Default", "Snare Body", "Toms", "Ghost Notes", "Clean Guitar", "Vocal",
                                  "Brass & Strings", "Bass", "Drum Bus Parallel" };

    ASSERT_EQ (plugin->getNumPrograms(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (plugin->getProgramName (i), names[i]) << i;
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

TEST (HostState, SelectingAProgramSetsItsParameters)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    // Plain values, not the host's 0..1. Program 0 comes last, so it has to bring back what
    // program 8 changed.
    const struct { int program; double range, ratio, focus, release, hpf, mix, colour; } cases[] = {
        { 3, 8,  2.5, -60, 150,  120, 100, 2 },
        { 8, 10, 3.0, 40,  1000, 100, 45,  0 },
        { 0, 8,  2.0, 30,  1000, 90,  100, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        plugin->setCurrentProgram (c.program);
        processAndPump (*plugin);

        EXPECT_EQ (plugin->getCurrentProgram(), c.program);

        auto chunk = pluginChunk (*plugin);
        ASSERT_NE (chunk, nullptr);
        // The chunk counts presets from the first one after Default: program 3 is stored as 2,
        // program 0 as -1.
        EXPECT_EQ (chunk->getIntAttribute ("upPreset"), c.program - 1);
        EXPECT_NEAR (plainValue (*chunk, "upRange"), c.range, 1e-4);
        EXPECT_NEAR (plainValue (*chunk, "upRatio"), c.ratio, 1e-4);
        EXPECT_NEAR (plainValue (*chunk, "upFocus"), c.focus, 1e-4);
        EXPECT_NEAR (plainValue (*chunk, "upRelease"), c.release, 1e-4);
        EXPECT_NEAR (plainValue (*chunk, "upHpf"), c.hpf, 1e-4);
        EXPECT_NEAR (plainValue (*chunk, "upMix"), c.mix, 1e-4);
        EXPECT_NEAR (plainValue (*chunk, "colour"), c.colour, 1e-4);
        EXPECT_NEAR (plainValue (*chunk, "upThreshold"), -26, 1e-4); // not a preset parameter
    }
}

TEST (HostState, SavedStateRestoresIntoASecondInstance)
{
    auto first = loadPrepared();
    ASSERT_NE (first, nullptr);

    first->setCurrentProgram (5); // "Vocal"
    processAndPump (*first);

    auto* threshold = first->getParameters()[upThresholdIndex];
    threshold->beginChangeGesture();
    // A quarter of the way from -60 to -6 dB: -60 + 0.25 * 54 = -46.5 dB, the text expected below.
    threshold->setValueNotifyingHost (0.25f);
    threshold->endChangeGesture();
    processAndPump (*first);

    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = loadPrepared();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    processAndPump (*second);

    // Read from the host's parameters instead of the chunk, so the loaded state must have reached
    // the host's side too.
    const struct { int index; const char* text; } expected[] = {
        { upThresholdIndex, "-46.5 dB" }, { upRangeIndex, "6.0 dB" }, { upRatioIndex, "1:1.6" },
        { upFocusIndex, "Even" }, { upReleaseIndex, "Auto" }, { upHpfIndex, "100 Hz" },
        { upMixIndex, "100 %" }, { colourIndex, "Neutral" },
    };

    EXPECT_EQ (second->getCurrentProgram(), 5);
    for (const auto& e : expected)
        EXPECT_EQ (second->getParameters()[e.index]->getCurrentValueAsText(), e.text) << e.index;

    auto a = pluginChunk (*first);
    auto b = pluginChunk (*second);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (a->isEquivalentTo (b.get(), false));

    // A crafted chunk from the host leaves the instance as it was.
    juce::MemoryBlock crafted;
    {
        // The upPreset of 1 differs from the 4 stored for program 5, so accepting this chunk would
        // show in the comparison.
        const juce::String text ("<!DOCTYPE VX03 [<!ENTITY a \"b\">]><VX03 upPreset=\"1\"/>");
        // The stream trims the block to its final size when it is destroyed, so this scope has to
        // end before crafted is encoded.
        juce::MemoryOutputStream out (crafted, false);
        // Written by hand in the layout of copyXmlToBinary, which has no way to add a DOCTYPE:
        // marker, text length without the terminator, text, zero byte.
        out.write ("VC2!", 4);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
    }
    juce::MemoryBlock hostState;
    {
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (crafted.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (head, hostState);
    }
    second->setStateInformation (hostState.getData(), (int) hostState.getSize());
    processAndPump (*second);

    auto c = pluginChunk (*second);
    ASSERT_NE (c, nullptr);
    EXPECT_TRUE (c->isEquivalentTo (b.get(), false));
}
