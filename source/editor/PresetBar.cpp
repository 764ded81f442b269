// The preset bar: PREV/NEXT, the preset box and its menu.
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

    // The upper clamp keeps the lookup inside the table: with eight presets, an index of 9 would
    // read entry 7.
    return VX03AudioProcessor::getUpPresets()[(size_t) std::min (preset, vx03::numUpPresets - 1)].name;
}

void VX03AudioProcessorEditor::stepPreset (int step)
{
    // Default and the eight presets form a ring: state s stands for preset s - 1.
    constexpr auto states = vx03::numUpPresets + 1;
    const auto preset = processorRef.getUpPreset();

    // Adding 1 moves Default from -1 to state 0. In C++ the remainder keeps the sign of the
    // dividend, so a step of -1 from Default gives -1; adding the nine states once makes it 8,
    // which is applied as preset 7.
    auto next = (preset + 1 + step) % states;
    if (next < 0)
        next += states;

    processorRef.applyUpPreset (next - 1);
    presetWindow.repaint();
}

juce::PopupMenu VX03AudioProcessorEditor::buildPresetMenu()
{
    const auto preset = processorRef.getUpPreset();

    juce::PopupMenu menu;

    // A popup menu does not take the look of the component it is shown for.
    menu.setLookAndFeel (&look);

    menu.addItem (1, "DEFAULT", true, preset < 0);

    const auto& presets = VX03AudioProcessor::getUpPresets();
    // Id 0 is what JUCE reports for a menu closed without a choice, so Default takes 1 and row r
    // takes r + 2. onPresetChosen subtracts 2 again; change both together.
    for (int row = 0; row < (int) presets.size(); ++row)
        menu.addItem (row + 2, juce::String (presets[(size_t) row].name).toUpperCase(), true, preset == row);

    return menu;
}

void VX03AudioProcessorEditor::showPresetMenu()
{
    dismissPresetMenu();

    // showMenuAsync returns no window, so the modal component is compared before and after the
    // call. If nothing new became modal, no window is tracked and dismissPresetMenu has nothing to
    // close.
    const auto* modalBefore = juce::Component::getCurrentlyModalComponent();

    buildPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetWindow)
                                                               .withMinimumWidth (presetWindow.getWidth()),
                                     [editor = SafePointer<VX03AudioProcessorEditor> (this)] (int itemId)
                                     {
                                         onPresetChosen (editor, itemId);
                                     });

    // The menu's window is the newest modal component.
    auto* modalAfter = juce::Component::getCurrentlyModalComponent();
    presetMenuWindow = modalAfter != modalBefore ? modalAfter : nullptr;
}

void VX03AudioProcessorEditor::dismissPresetMenu()
{
    if (auto* window = presetMenuWindow.getComponent())
    {
        // Off the look at once and hidden; the menu's own result callback (with 0) and its
        // deletion follow from the message loop.
        window->setLookAndFeel (nullptr);
        window->setVisible (false);
        window->exitModalState (0);
    }

    presetMenuWindow = nullptr;
}

void VX03AudioProcessorEditor::onPresetChosen (SafePointer<VX03AudioProcessorEditor> editor, int itemId)
{
    // The callback can run after the editor is deleted, in which case the SafePointer reads null.
    // An id of 0 means that the menu closed without a choice, so the preset stays as it is.
    if (editor == nullptr || itemId <= 0)
        return;

    editor->processorRef.applyUpPreset (itemId - 2);
    editor->presetWindow.repaint();
}

void VX03AudioProcessorEditor::onProgramChosen (SafePointer<VX03AudioProcessorEditor> editor, int itemId)
{
    if (editor == nullptr || itemId <= 0)
        return;

    // Programs have no Default entry, so the offset here is 1, not 2: id 1 selects program 0.
    editor->processorRef.setCurrentProgram (itemId - 1);
    editor->shownProgram = -1;
}

//==============================================================================
VX03AudioProcessorEditor::PresetWindow::PresetWindow()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VX03AudioProcessorEditor::PresetWindow::mouseEnter (const juce::MouseEvent&)   { repaint(); }
void VX03AudioProcessorEditor::PresetWindow::mouseExit (const juce::MouseEvent&)    { repaint(); }

void VX03AudioProcessorEditor::PresetWindow::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag does not count as a click.
    if (onClick && ! e.mouseWasDraggedSinceMouseDown())
        onClick();
}

void VX03AudioProcessorEditor::PresetWindow::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat();
    const auto w = box.getWidth();
    const auto h = box.getHeight();

    vx03ui::drawFramedPanel (g, box, 3.0f);

    const auto hovered = isMouseOver (false);
    const auto textColour = hovered ? vx03ui::cream.brighter (0.2f) : vx03ui::cream.withAlpha ((juce::uint8) 235);

    const auto text = getText ? getText().toUpperCase() : juce::String();
    // The name starts 10 px in and leaves 24 px free on the right for the chevron. At a width of
    // 200 it ends at 176, while the chevron spans 183 to 191.
    const juce::Rectangle<float> textArea (10.0f, 0.0f, std::max (std::max (w - 20.0f, 0.0f) - 14.0f, 0.0f), h);
    vx03ui::drawEmbossedText (g, text, textArea, vx03ui::Fonts::makeFontFromSlot (12.0f, 1, 0.0f),
                              textColour, juce::Justification::centredLeft);

    juce::Path chevron;
    chevron.startNewSubPath (w - 17.0f, h * 0.5f - 2.0f);
    chevron.lineTo (w - 13.0f, h * 0.5f + 2.5f);
    chevron.lineTo (w - 9.0f, h * 0.5f - 2.0f);
    // Under the mouse the chevron brightens with the name. The box is dark in both palettes, so
    // the light palette's ink (near black) would all but hide it there.
    g.setColour (hovered ? textColour : vx03ui::Palette::inkDim);
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    vx03ui::drawPanelTopGradient (g, box, 5.0f);
}
