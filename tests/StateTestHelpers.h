/*
 * Drives a VX03AudioProcessor through its host-facing calls and reads back what changed. A typical
 * sequence is a drag, a pump so that posted work runs, then a look at the step counts or at
 * Observables taken before and after. Ids given to the parameter helpers must exist in the tree,
 * because the result of the lookup is dereferenced.
 */
#pragma once

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <optional>
#include <thread>

namespace vx03test
{
inline float plain (VX03AudioProcessor& proc, const char* id)
{
    return proc.getParameterTree().getRawParameterValue (id)->load();
}

inline juce::RangedAudioParameter& param (VX03AudioProcessor& proc, const char* id)
{
    auto* p = proc.getParameterTree().getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}

/** A knob drag: begin, a few values on the way, end (plain units). */
inline void drag (VX03AudioProcessor& proc, const char* id, std::initializer_list<float> values)
{
    auto& p = param (proc, id);
    p.beginChangeGesture();
    // The notifying call takes normalised values, hence the conversion from plain units; an empty
    // list gives a gesture without a change.
    for (auto v : values)
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    p.endChangeGesture();
}

inline void dragOnOtherThread (VX03AudioProcessor& proc, const char* id, float value)
{
    std::thread t ([&] { drag (proc, id, { value }); });
    // Joining here keeps the by-reference captures valid and means the gesture has ended on
    // return.
    t.join();
}

/** Lets posted commits run. */
inline void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

inline int undoSteps (VX03AudioProcessor& proc)
{
    return proc.getUndo()->getUndoManager().getUndoDescriptions().size();
}

inline int redoSteps (VX03AudioProcessor& proc)
{
    return proc.getUndo()->getUndoManager().getRedoDescriptions().size();
}

/** A chunk in the saved form around the given XML text, by default with its true length. */
inline juce::MemoryBlock makeChunk (const juce::String& xmlText, std::optional<int> length = {},
                                    juce::uint32 magic = 0x21324356)
{
    const auto utf8 = xmlText.toRawUTF8();
    const auto n = (int) std::strlen (utf8);

    juce::MemoryBlock block;
    {
        // The stream trims the block to the written size when it is destroyed, so it has to go out
        // of scope before the return.
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) magic);
        // Only this field follows the length argument; the text is written whole either way, so
        // the two can disagree on purpose. "abc" gives 4 + 4 + 3 + 1 = 12 bytes.
        out.writeInt (length.value_or (n));
        out.write (utf8, (size_t) n);
        out.writeByte (0);
    }
    return block;
}

inline juce::MemoryBlock save (VX03AudioProcessor& proc)
{
    juce::MemoryBlock block;
    proc.getStateInformation (block);
    return block;
}

inline void restore (VX03AudioProcessor& proc, const juce::MemoryBlock& block)
{
    proc.setStateInformation (block.getData(), (int) block.getSize());
}

/** Everything a restore may change, for before/after comparisons. */
struct Observable
{
    std::vector<float> values;
    int uiWidth, program, upPreset;

    static Observable of (VX03AudioProcessor& proc)
    {
        Observable o;
        // Normalised values in list order; operator== compares them exactly, without a tolerance.
        for (auto* p : proc.juce::AudioProcessor::getParameters())
            o.values.push_back (p->getValue());
        o.uiWidth = proc.getUiWidth();
        o.program = proc.getStoredProgram();
        o.upPreset = proc.getUpPreset();
        return o;
    }

    bool operator== (const Observable& other) const
    {
        return values == other.values && uiWidth == other.uiWidth && program == other.program
            && upPreset == other.upPreset;
    }
};

} // namespace vx03test
