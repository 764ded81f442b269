#include "PluginEditor.h"

#include <cmath>
#include <iterator>

// The key rows, the meter-source keys, the layer flags, Ctrl+Z / Ctrl+Shift+Z and the
// keyboard focus on click.

namespace ids = vx03::ids;

namespace
{
    // "upRatio" of each ratio key, in key order.
    constexpr float ratioTable[] { 1.5f, 2.0f, 3.0f, 4.0f };

    // "upRelease" of FAST and AUTO; the parameter reads as AUTO from autoFromMs up.
    constexpr float fastReleaseMs = 150.0f;
    constexpr float autoReleaseMs = 1000.0f;
    constexpr float autoFromMs = 999.5f;

    /** The ratio key nearest to x on a log scale; a tie goes to the lower key. */
    int nearestRatioKey (float x) noexcept
    {
        const auto distance = [x] (int key) { return std::abs (std::log (ratioTable[key] / x)); };

        int best = 0;
        for (int key = 1; key < (int) std::size (ratioTable); ++key)
            if (distance (key) < distance (best))
                best = key;

        return best;
    }
}

//==============================================================================
bool VX03AudioProcessorEditor::ratioKeyIsLit (int index) const
{
    const auto* ratio = processorRef.getParameterTree().getRawParameterValue (ids::upRatio);
    return ratio != nullptr && nearestRatioKey (ratio->load()) == index;
}

void VX03AudioProcessorEditor::ratioKeyClicked (int index)
{
    if (index >= 0 && index < (int) std::size (ratioTable))
        VX03AudioProcessor::setParameterPlain (processorRef.getParameterTree(), ids::upRatio, ratioTable[index]);
}

bool VX03AudioProcessorEditor::releaseKeyIsLit (int index) const
{
    const auto* release = processorRef.getParameterTree().getRawParameterValue (ids::upRelease);
    return release != nullptr && (index == 1) == (release->load() >= autoFromMs);
}

void VX03AudioProcessorEditor::releaseKeyClicked (int index)
{
    VX03AudioProcessor::setParameterPlain (processorRef.getParameterTree(), ids::upRelease,
                                           index == 1 ? autoReleaseMs : fastReleaseMs);
}

bool VX03AudioProcessorEditor::learnKeyIsLit() const
{
    const auto& learn = processorRef.getLearn();
    return learn.isRunning() || learn.isRequested();
}

void VX03AudioProcessorEditor::learnKeyClicked()
{
    // The next processed block takes the request; a second click while it waits changes nothing.
    processorRef.getLearn().request();
}

//==============================================================================
void VX03AudioProcessorEditor::setMeterSource (bool showInput)
{
    meterSourceIsInput = showInput;

    outKey.repaint();
    inKey.repaint();

    content.repaint (juce::roundToInt (rightMeterArea.getX()), juce::roundToInt (rightMeterArea.getY()),
                     juce::roundToInt (rightMeterArea.getWidth()), juce::roundToInt (rightMeterArea.getHeight()));
}

void VX03AudioProcessorEditor::layersChanged()
{
    display.showGainReduction = layerSelector.layerIsOn (0);
    display.showInput = layerSelector.layerIsOn (1);
    display.showOutput = layerSelector.layerIsOn (2);
    display.repaint();
}

//==============================================================================
bool VX03AudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (! modifiers.isCtrlDown() || modifiers.isAltDown()
        || juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) != 'z')
        return false;

    const auto redo = modifiers.isShiftDown();
    const juce::String action (redo ? "redo" : "undo");

    auto* history = processorRef.getUndo();
    const auto done = history != nullptr && (redo ? history->redo() : history->undo());

    log (done ? action : action + " (nothing to " + action + ")");

    // Consumed either way, so the host never sees the editor's undo keys.
    return true;
}

void VX03AudioProcessorEditor::ClickFocus::mouseDown (const juce::MouseEvent& e)
{
    if (! editor.contentRevealed || ! editor.isShowing() || editor.hasKeyboardFocus (false))
        return;

    // Text fields keep the focus they take.
    for (auto* c = e.eventComponent; c != nullptr && c != &editor; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor.grabKeyboardFocus();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;

    if (took > 2.0)
        editor.log ("editor: taking keyboard focus took " + juce::String (took, 1) + " ms");
}

//==============================================================================
void VX03AudioProcessorEditor::disableClickFocus (juce::Component& component)
{
    // Text fields keep taking the focus they need; every other control leaves it to the
    // editor, so the editor's keys work wherever the user clicked last.
    if (dynamic_cast<juce::TextEditor*> (&component) == nullptr)
        component.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : component.getChildren())
        disableClickFocus (*child);
}
