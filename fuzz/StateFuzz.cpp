// Feeds arbitrary bytes to setStateInformation and checks what a restore may leave behind.
// An input that starts with "VC2!" is used as a whole chunk; any other input is taken as the
// XML text and wrapped in a chunk with its true length, so mutations reach the parser.

#include "StateFuzz.h"

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce; // makes this thread the message thread
    VX03AudioProcessor processor;
};

Harness& harness()
{
    static auto* h = new Harness(); // lives until exit; destroying JUCE at exit is not under test
    return *h;
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzz: %s\n", what);
    std::abort();
}

void checkInvariants (VX03AudioProcessor& proc)
{
    for (auto* p : proc.juce::AudioProcessor::getParameters())
    {
        const auto v = p->getValue();
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            fail ("parameter value outside 0..1");
    }

    for (auto* id : { vx03::ids::input, vx03::ids::threshold, vx03::ids::upThreshold, vx03::ids::upMix })
        if (! std::isfinite (proc.getParameterTree().getRawParameterValue (id)->load()))
            fail ("raw parameter value not finite");

    if (proc.getUiWidth() < 0 || proc.getUiWidth() > 1520)
        fail ("width out of range");
    if (proc.getStoredProgram() < 0 || proc.getStoredProgram() > 8)
        fail ("program out of range");
    if (proc.getUpPreset() < -1 || proc.getUpPreset() > 7)
        fail ("preset out of range");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& proc = harness().processor;

    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        proc.setStateInformation (data, (int) size);
    }
    else
    {
        juce::MemoryBlock chunk;
        {
            juce::MemoryOutputStream out (chunk, false);
            out.write ("VC2!", 4);
            out.writeInt ((int) size);
            out.write (data, size);
            out.writeByte (0);
        }
        proc.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    checkInvariants (proc);

    // Whatever was accepted must survive a save and restore unchanged.
    juce::MemoryBlock first, second;
    proc.getStateInformation (first);
    proc.setStateInformation (first.getData(), (int) first.getSize());
    proc.getStateInformation (second);
    if (first != second)
    {
        auto text = [] (const juce::MemoryBlock& b) { return juce::String::fromUTF8 (static_cast<const char*> (b.getData()) + 8, (int) b.getSize() - 9); };
        std::fprintf (stderr, "first:  %s\nsecond: %s\n", text (first).toRawUTF8(), text (second).toRawUTF8());
        fail ("save, restore, save is not stable");
    }

    // Leave the undo history bounded across runs.
    proc.getUndo()->undo();
    return 0;
}
