// The editor's widgets: knobs, key caps, segment tabs and the choice selector.
#include "Widgets.h"

#include "Drawing.h"
#include "fonts/Fonts.h"

#include <algorithm>
#include <cmath>

namespace vx03ui
{

namespace
{
    // The cap of a key or segment: a pressed cap sits 1 px lower while its shadow stays.
    struct CapGeometry
    {
        // Insets by half a pixel and gives up 1.5 px of height, so the lowered cap and the shadow
        // both stay inside the area. For a 100 x 24 area at the origin, w is 99 and h is 21.5. The
        // cap starts at y 0.5, or 1.5 when pressed, and the shadow starts at 2.0 either way.
        // Widths and heights stop at 0 for tiny areas.
        CapGeometry (juce::Rectangle<float> area, bool pressed)
            : x (area.getX() + 0.5f),
              y (area.getY() + (pressed ? 1.5f : 0.5f)),
              w (std::max (area.getWidth() - 1.0f, 0.0f)),
              h (std::max (std::max (area.getHeight() - 1.0f, 0.0f) - 1.5f, 0.0f)),
              shadowY (y + (pressed ? 0.5f : 1.5f))
        {
        }

        juce::Rectangle<float> cap() const     { return { x, y, w, h }; }
        juce::Rectangle<float> shadow() const  { return { x, shadowY, w, h }; }
        // The outline is inset by another half pixel so that its 1 px stroke falls within the cap.
        juce::Rectangle<float> edge() const    { return { x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) }; }

        // Members initialise in this order, and shadowY is computed from y, so y has to stay ahead
        // of it.
        float x, y, w, h, shadowY;
    };

    constexpr float capCorner = 3.0f;
    constexpr float capTextKerning = 0.04f;
    constexpr float smallestFittedHeight = 8.0f;
    constexpr float fitStep = 0.5f;

    // The gradient runs between the cap's own top and bottom, so the shading moves down with a
    // pressed cap.
    void fillVertical (juce::Graphics& g, const CapGeometry& cap, juce::Colour top, juce::Colour bottom)
    {
        g.setGradientFill (juce::ColourGradient (top, 0.0f, cap.y, bottom, 0.0f, cap.y + cap.h, false));
        g.fillRoundedRectangle (cap.cap(), capCorner);
    }

    void drawTopHighlight (juce::Graphics& g, const CapGeometry& cap)
    {
        g.setColour (white.withAlpha ((juce::uint8) 26));
        g.drawLine (cap.x + 3.0f, cap.y + 1.5f, cap.x + cap.w - 3.0f, cap.y + 1.5f, 1.0f);
    }

    // Steps the bold cap font down by 0.5 until the text (plus extra) fits, stopping at the
    // first height of 8 or less.
    juce::Font fittedCapFont (const juce::String& text, float startHeight, float extra, float available)
    {
        auto height = startHeight;
        auto font = Fonts::makeFont (height, 2, capTextKerning);

        // Text can still be too wide on return, since the height check ends the loop as well. A
        // start of 9.44 tries 8.94, 8.44 and at last 7.94; a start of 8 or less is never reduced.
        while (stringWidth (font, text) + extra > available && height > smallestFittedHeight)
        {
            height -= fitStep;
            font = Fonts::makeFont (height, 2, capTextKerning);
        }

        return font;
    }
}

//==============================================================================
int segmentIndexAt (float x, float width, int count) noexcept
{
    if (count <= 0)
        return -1;

    // Written as a negated comparison so that a NaN width is caught too.
    if (! (width > 0.0f))
        return 0;

    // With a width of 300 and 3 segments, x = 250 gives 2.5 and so index 2; x = 300 gives 3.0,
    // which the clamp below brings back to 2.
    const auto position = x / (width / (float) count);

    // NaN lands here too, before the cast to int.
    if (! (position > 0.0f))
        return 0;

    // Converting a float outside the range of int is undefined, so a huge or infinite position has
    // to be limited before the cast.
    return (int) std::min (position, (float) (count - 1));
}

//==============================================================================
Knob::Knob (bool isBipolar, juce::String tooltip)
    : bipolar (isBipolar)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // Angles run clockwise from the top: 225 degrees is the lower left and 495 (135 after a full
    // turn) the lower right, a sweep of 270. The last argument stops a drag at the ends instead of
    // wrapping round.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 86, 24);
    setMouseDragSensitivity (220);
    setVelocityModeParameters (0.6, 1, 0.08, true, juce::ModifierKeys::shiftModifier);
    // Makes the flag readable through a plain juce::Slider reference, without a cast to Knob.
    getProperties().set ("bipolar", bipolar);
    setTooltip (tooltip);
}

Knob::~Knob() = default;

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    repaint();
}

//==============================================================================
void drawKeyCap (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                 bool highlighted, bool down, bool enabled, juce::uint8 kind, bool lit,
                 int step, float textHeight, juce::Colour accent)
{
    // Painted back to front: the shadow has to come first, because the cap covers most of it.
    const CapGeometry cap (bounds, down);

    g.setColour (Palette::keyShadow);
    g.fillRoundedRectangle (cap.shadow(), capCorner);

    fillVertical (g, cap, highlighted ? Palette::keyLight.brighter (0.07f) : Palette::keyLight, Palette::keyFace);

    g.setColour (Palette::keyEdge.withAlpha ((juce::uint8) 204));
    g.drawRoundedRectangle (cap.edge(), capCorner, 1.0f);

    drawTopHighlight (g, cap);

    // The disabled colour is tested first, so hovering over a disabled key does not brighten its
    // text.
    const auto foreground = ! enabled      ? Palette::inkDim
                          : highlighted    ? Palette::ink
                          : Palette::isLight ? Palette::inkStrong
                                             : juce::Colour (0xffdfe4ea);

    // An arrow key returns early, so text, kind and lit have no effect on it. Step scales the
    // arrow horizontally only: 1 puts the tip 5 px right of centre, -1 puts it 5 px left, and 2
    // doubles the length at the same height.
    if (step != 0)
    {
        const auto cx = cap.x + cap.w / 2.0f;
        const auto cy = cap.y + cap.h / 2.0f;
        const auto s = (float) step;

        juce::Path arrow;
        arrow.addTriangle (cx + 5.0f * s, cy, cx - 3.5f * s, cy - 5.0f, cx - 3.5f * s, cy + 5.0f);
        g.setColour (foreground);
        g.fillPath (arrow);
        return;
    }

    juce::Rectangle<float> textArea (cap.x + 10.0f, cap.y, std::max (cap.w - 20.0f, 0.0f), cap.h);

    if (kind != 0)
    {
        drawLed (g, { cap.x + 13.0f, cap.y + cap.h / 2.0f }, lit, accent, 5.5f);

        // Room for the LED is limited to the width that is left, so a very narrow key ends with an
        // empty text area. Text is then centred in the remainder, not in the whole cap.
        const auto room = std::min (textArea.getWidth(), 10.0f);
        textArea = textArea.withTrimmedLeft (room);
    }

    g.setFont (fittedCapFont (text, textHeight * 1.18f, 0.0f, textArea.getWidth()));
    g.setColour (foreground);
    g.drawText (text, textArea, juce::Justification::centred, false);
}

void drawSegmentTab (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::StringArray& labels,
                     const std::function<bool (int)>& isSelected, int hoverIndex, float textHeight)
{
    const auto n = labels.size();

    if (n <= 0)
        return;

    const auto gap = bounds.getHeight() > 22.0f ? 5.0f : 3.0f;
    // Only the n - 1 inner gaps are subtracted: 310 px with 3 labels and 5 px gaps gives 100 px
    // segments at 0, 105 and 210. segmentIndexAt ignores the gaps and divides at 103.3 and 206.7,
    // which fall inside them, so a hit on a drawn segment yields that segment's index.
    const auto segmentWidth = (bounds.getWidth() - (float) (n - 1) * gap) / (float) n;
    const auto compact = bounds.getHeight() <= 16.0f;
    const auto ledRoom = compact ? 0.0f : 10.0f;

    for (int i = 0; i < n; ++i)
    {
        // Without a callback no segment counts as selected. A selected one uses the pressed
        // geometry and sits lower.
        const auto selected = isSelected != nullptr && isSelected (i);
        const auto hovered = i == hoverIndex;
        const CapGeometry cap ({ bounds.getX() + (segmentWidth + gap) * (float) i, bounds.getY(),
                                 segmentWidth, bounds.getHeight() },
                               selected);

        g.setColour (Palette::keyShadow);
        g.fillRoundedRectangle (cap.shadow(), capCorner);

        if (selected)
            fillVertical (g, cap, Palette::keyFace.darker (0.3f), Palette::keyFace.darker (0.05f));
        else
            fillVertical (g, cap, hovered ? Palette::keyLight.brighter (0.07f) : Palette::keyLight, Palette::keyFace);

        g.setColour (Palette::keyEdge.withAlpha (selected ? (juce::uint8) 128 : (juce::uint8) 204));
        g.drawRoundedRectangle (cap.edge(), capCorner, 1.0f);

        if (selected)
        {
            // A dark strip replaces the light top line, so the selected segment looks sunk in.
            g.setColour (black.withAlpha ((juce::uint8) 89));
            g.fillRect (juce::Rectangle<float> (cap.x + 3.0f, cap.y + 0.5f, std::max (cap.w - 6.0f, 0.0f), 1.5f));
        }
        else
        {
            drawTopHighlight (g, cap);
        }

        const auto& label = labels[i];
        const auto font = fittedCapFont (label, textHeight * 1.18f, ledRoom, cap.w - 10.0f);
        const auto labelWidth = stringWidth (font, label);
        // Centres LED and label as one group. With a 99 px cap, a 40 px label and 10 px of LED
        // room, the group starts 24.5 px in and the label 34.5 px in.
        const auto tx = cap.x + cap.w / 2.0f - (labelWidth + ledRoom) / 2.0f;

        if (! compact)
            drawLed (g, { tx + 2.5f, cap.y + cap.h / 2.0f }, selected, ledRed, 4.5f);

        g.setFont (font);
        g.setColour (selected || hovered ? Palette::ink : Palette::inkDim);
        // The 2 px of slack keep the last glyph from being dropped when the layout comes out
        // slightly wider than the measured width.
        g.drawText (label, juce::Rectangle<float> (tx + ledRoom, cap.y, labelWidth + 2.0f, cap.h),
                    juce::Justification::centredLeft, false);
    }
}

//==============================================================================
ChoiceSelector::ChoiceSelector (juce::RangedAudioParameter* p, juce::StringArray segmentLabels, const juce::String& tooltip)
    : parameter (p),
      labels (std::move (segmentLabels)),
      attachment (*p, [this] (float value) { choiceValueChanged (value); }, nullptr)
{
    // Calls choiceValueChanged at once to pick up the current option. It has to wait for the
    // constructor body: selectedIndex is declared after attachment, so its initialiser would
    // overwrite an earlier update with 0.
    attachment.sendInitialUpdate();
    setTooltip (tooltip);
    setTitle (parameter->getName (32));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ChoiceSelector::~ChoiceSelector() = default;

int ChoiceSelector::segmentAt (float x) const noexcept
{
    return segmentIndexAt (x, (float) getWidth(), labels.size());
}

void ChoiceSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto index = segmentAt (e.position.x);

    // The attachment takes the unnormalised value, which is the option index itself. selectedIndex
    // is not touched here; it changes when the parameter reports back through choiceValueChanged.
    if (index >= 0)
        attachment.setValueAsCompleteGesture ((float) index);
}

void ChoiceSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto index = segmentAt (e.position.x);

    // Repaints only when the pointer enters another segment, not on every move.
    if (index >= 0 && index != hoverIndex)
    {
        hoverIndex = index;
        repaint();
    }
}

void ChoiceSelector::mouseExit (const juce::MouseEvent&)
{
    // No segment has index -1, so this clears the hover.
    hoverIndex = -1;
    repaint();
}

void ChoiceSelector::paint (juce::Graphics& g)
{
    // dimmed is read at paint time, so a change to it shows only after a repaint.
    drawSegment (g, getLocalBounds().toFloat(), labels,
                 [this] (int index) { return choiceIsSelected (index); },
                 hoverIndex, dimmed);
}

void ChoiceSelector::drawSegment (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::StringArray& segmentLabels,
                                  const std::function<bool (int)>& isSelected, int hover, bool isDimmed)
{
    juce::Graphics::ScopedSaveState saved (g);

    // The layer fades the finished row as a whole; fading each shape separately would let the
    // shadows show through the caps. Each begin needs its matching end below.
    if (isDimmed)
        g.beginTransparencyLayer (0.45f);

    drawSegmentTab (g, bounds, segmentLabels, isSelected, hover, 8.0f);

    if (isDimmed)
        g.endTransparencyLayer();
}

void ChoiceSelector::choiceValueChanged (float value)
{
    // Rounds because a converted value may fall just short of a whole number: 1.9999 has to select
    // option 2, where a plain cast would give 1.
    selectedIndex = juce::roundToInt (value);
    repaint();
}

} // namespace vx03ui

//==============================================================================
namespace zv
{

Key::Key (const juce::String& keyText, juce::uint8 keyKind, int keyStep)
    : juce::Button (keyText), kind (keyKind), step (keyStep)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Key::~Key() = default;

void Key::repaintIfLitChanged()
{
    const auto lit = litNow();

    // An empty shownLit differs from both true and false, so the first call repaints, as does the
    // first one after paintButton has cleared it.
    if (shownLit != lit)
    {
        shownLit = lit;
        repaint();
    }
}

void Key::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Asked once per paint, so the comparison and the drawn LED use the same answer. Suppose
    // shownLit is true, a hover paint draws the key unlit, and the state then returns to true:
    // without the reset, the next check would see no change and leave the unlit picture standing.
    const auto lit = litNow();

    // Drawn otherwise than last asked (a paint for a hover, say, after the state moved on):
    // the next check repaints it.
    if (shownLit.has_value() && *shownLit != lit)
        shownLit.reset();

    vx03ui::drawKeyCap (g, getLocalBounds().toFloat(), getButtonText(), shouldDrawButtonAsHighlighted,
                        shouldDrawButtonAsDown, isEnabled(), kind, lit, step, textHeight, accent);
}

} // namespace zv
