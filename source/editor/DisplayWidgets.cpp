// The level display's companions: the layer selector, the link glyph and the harmonic bar.
#include "DisplayWidgets.h"

#include "Palette.h"
#include "Widgets.h"
#include "fonts/Fonts.h"

#include <algorithm>
#include <cmath>

namespace vx03ui
{

//==============================================================================
LayerSelector::LayerSelector()
{
    setTooltip ("Choose what the display draws: gain reduction, the driven input, the output.");
    setTitle ("Display layers");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int LayerSelector::segmentAt (float x) const noexcept
{
    return segmentIndexAt (x, (float) getWidth(), 3);
}

void LayerSelector::mouseDown (const juce::MouseEvent& e)
{
    // segmentAt clamps to 0..2, so the result can index layers without a check. The flag flips
    // before onChange runs, so a callback that reads layerIsOn gets the new state.
    const auto index = segmentAt (e.position.x);
    layers[index] = ! layers[index];
    repaint();

    if (onChange)
        onChange();
}

void LayerSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto index = segmentAt (e.position.x);

    // Movement inside one segment arrives here repeatedly; only a change of segment costs a
    // repaint.
    if (index != hover)
    {
        hover = index;
        repaint();
    }
}

void LayerSelector::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void LayerSelector::paint (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved (g);
    drawSegmentTab (g, getLocalBounds().toFloat(), { "GR", "IN", "OUT" },
                    [this] (int index) { return layerIsOn (index); }, hover, 8.0f);
}

//==============================================================================
LinkGlyph::LinkGlyph (juce::RangedAudioParameter& gainMode)
    : attachment (gainMode, [this] (float v) { linkValueChanged (v); }, nullptr)
{
    // Sent from the body because modeIndex is declared after attachment: an update made while
    // attachment was being initialised would be overwritten by the default of 1. Without this call
    // the glyph would show link until the parameter next changed.
    attachment.sendInitialUpdate();
    setTooltip ("Input and Output linked: driving harder doesn't get louder. "
                "Click to switch Link on or off (Auto is in the GAIN keys).");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Link Input and Output");
}

void LinkGlyph::linkValueChanged (float newValue)
{
    modeIndex = juce::roundToInt (newValue);
    repaint();
}

// No hover flag is kept: paint asks isMouseOver, so crossing the edge only has to trigger a
// redraw.
void LinkGlyph::mouseEnter (const juce::MouseEvent&)   { repaint(); }
void LinkGlyph::mouseExit (const juce::MouseEvent&)    { repaint(); }

void LinkGlyph::mouseUp (const juce::MouseEvent& e)
{
    // A drag that ended outside the glyph changes nothing. Auto goes to off, like link.
    if (getLocalBounds().contains (e.getPosition()))
        attachment.setValueAsCompleteGesture (modeIndex <= 0 ? 1.0f : 0.0f);
}

juce::Path LinkGlyph::linkShape (juce::Point<float> centre)
{
    juce::Path link;
    link.addRoundedRectangle (centre.x - 6.5f, centre.y - 3.5f, 13.0f, 7.0f, 3.5f);
    return link;
}

void LinkGlyph::paint (juce::Graphics& g)
{
    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;
    const auto hovered = isMouseOver (false);
    const auto linked = modeIndex >= 1;

    auto stroke = hovered ? greyLight : greyMid;
    // How far each link is moved outward from its linked position. At 3 the 13 px outlines span cx
    // - 14 to cx - 1 and cx + 1 to cx + 14, so they stand apart; at 0 they span cx - 11 to cx + 2
    // and cx - 2 to cx + 11, overlapping by 4 px.
    auto gap = 3.0f;

    if (linked)
    {
        g.setColour (cream.withAlpha ((juce::uint8) 41));
        g.fillRoundedRectangle (cx - 15.0f, cy - 9.0f, 30.0f, 18.0f, 3.0f);
        stroke = hovered ? cream.brighter (0.2f) : cream;
        gap = 0.0f;
    }

    const juce::PathStrokeType strokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (stroke);
    g.strokePath (linkShape ({ cx - 4.5f - gap, cy }), strokeType);
    g.strokePath (linkShape ({ cx + 4.5f + gap, cy }), strokeType);

    if (modeIndex == 2)
    {
        g.setFont (Fonts::makeFont (7.5f * 1.15f, 0, 0.06f));
        g.setColour (cream.withAlpha ((juce::uint8) 217));
        g.drawText ("AUTO", juce::Rectangle<float> (0.0f, cy + 7.0f, (float) getWidth(), std::max (0.0f, (float) getHeight() - cy - 7.0f)),
                    juce::Justification::centredTop, false);
    }
}

//==============================================================================
HarmonicPrint::HarmonicPrint (const juce::String& tooltip)
{
    setTooltip (tooltip);
}

void HarmonicPrint::setLevel (float db, bool active)
{
    const auto target = active ? db : -120.0f;
    const auto rate = target > value ? 0.4f : 0.08f;
    // Each call covers a fixed share of the remaining distance, so the speed depends on how often
    // it is called. From -120 toward -20 the first two steps give -80 and -56; falling from -20
    // toward -120 the first step gives only -28.
    const auto next = value + (target - value) * rate;
    const auto moved = std::abs (next - value) > 0.05f;

    value = next;

    if (moved)
        repaint();
}

int HarmonicPrint::litSegments (float valueDb) noexcept
{
    // 45 dB over twelve segments is 3.75 dB each: -37.5 dB gives 0.5 and lights six.
    return juce::roundToInt (juce::jlimit (0.0f, 1.0f, (valueDb + 60.0f) / 45.0f) * 12.0f);
}

void HarmonicPrint::paint (juce::Graphics& g)
{
    // Narrower than the eleven gaps leaves no room for a segment.
    if (getWidth() < 22)
        return;

    const auto lit = litSegments (value);
    // Twelve segments and eleven 2 px gaps fill the width: 142 px gives segments of 10 px, the
    // last from 132 to 142.
    const auto w = ((float) getWidth() - 22.0f) / 12.0f;
    const auto y = (float) getHeight() / 2.0f - 2.5f;

    for (int i = 0; i < 12; ++i)
    {
        const auto x = (float) i * (w + 2.0f);
        const auto on = i < lit;

        if (on)
        {
            // The glow goes down first so that the segment covers its middle; its 1.5 px margin
            // stays inside the 2 px gap.
            g.setColour (cream.withAlpha ((juce::uint8) 46));
            g.fillRoundedRectangle (x - 1.5f, y - 1.5f, std::max (0.0f, w + 3.0f), 8.0f, 2.0f);
        }

        g.setColour (cream.withAlpha (on ? 0.95f : 0.1f));
        g.fillRoundedRectangle (x, y, w, 5.0f, 1.0f);
    }
}

} // namespace vx03ui
