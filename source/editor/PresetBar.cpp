#include "PluginEditor.h"

#include "Drawing.h"
#include "Palette.h"

#include <algorithm>

//==============================================================================
juce::String VX03AudioProcessorEditor::presetName() const
{
    const auto preset = processorRef.getUpPreset();

    if (preset < 0)
        return "Default";

    return VX03AudioProcessor::getUpPresets()[(size_t) std::min (preset, vx03::numUpPresets - 1)].name;
}

void VX03AudioProcessorEditor::stepPreset (int) {}

void VX03AudioProcessorEditor::showPresetMenu() {}

//==============================================================================
VX03AudioProcessorEditor::PresetWindow::PresetWindow()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VX03AudioProcessorEditor::PresetWindow::mouseEnter (const juce::MouseEvent&)   { repaint(); }
void VX03AudioProcessorEditor::PresetWindow::mouseExit (const juce::MouseEvent&)    { repaint(); }

void VX03AudioProcessorEditor::PresetWindow::mouseUp (const juce::MouseEvent& e)
{
    if (onClick && ! e.mouseWasDraggedSinceMouseDown())
        onClick();
}

void VX03AudioProcessorEditor::PresetWindow::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat();
    vx03ui::drawFramedPanel (g, box, 3.0f);

    const auto text = getText ? getText().toUpperCase() : juce::String();
    const juce::Rectangle<float> textArea (10.0f, 0.0f, std::max (std::max (box.getWidth() - 20.0f, 0.0f) - 14.0f, 0.0f), box.getHeight());
    vx03ui::drawEmbossedText (g, text, textArea, vx03ui::Fonts::makeFontFromSlot (12.0f, 1, 0.0f),
                              vx03ui::cream.withAlpha ((juce::uint8) 235), juce::Justification::centredLeft);
}
