#include "PluginEditor.h"

// The key rows, the meter-source keys, the layer flags, Ctrl+Z / Ctrl+Shift+Z and the
// keyboard focus on click.

//==============================================================================
bool VX03AudioProcessorEditor::ratioKeyIsLit (int) const       { return false; }
void VX03AudioProcessorEditor::ratioKeyClicked (int)           {}
bool VX03AudioProcessorEditor::releaseKeyIsLit (int) const     { return false; }
void VX03AudioProcessorEditor::releaseKeyClicked (int)         {}
bool VX03AudioProcessorEditor::learnKeyIsLit() const           { return false; }
void VX03AudioProcessorEditor::learnKeyClicked()               {}
void VX03AudioProcessorEditor::setMeterSource (bool)           {}
void VX03AudioProcessorEditor::layersChanged()                 {}

bool VX03AudioProcessorEditor::keyPressed (const juce::KeyPress&)
{
    return false;
}

void VX03AudioProcessorEditor::ClickFocus::mouseDown (const juce::MouseEvent&) {}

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
