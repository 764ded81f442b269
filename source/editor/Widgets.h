// The editor's widgets: knobs, key caps, segment tabs and the choice selector.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Palette.h"

#include <functional>
#include <optional>

namespace vx03ui
{

/** Rotary knob: clockwise from the lower left to the lower right, 220 px of vertical drag
    for the whole range, Shift for velocity mode. Drawn by vx03ui::Look.
*/
class Knob : public juce::Slider
{
public:
    Knob (bool bipolar, juce::String tooltip);
    ~Knob() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    const bool bipolar;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

/** Draws one hardware key cap: a text key (with an LED when kind is non-zero) or, for a
    non-zero step, an arrow pointing by its sign.
*/
void drawKeyCap (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                 bool highlighted, bool down, bool enabled, juce::uint8 kind, bool lit,
                 int step, float textHeight, juce::Colour accent);

/** Draws a row of segment tabs, one per label. Rows 16 px high or less carry no LEDs. */
void drawSegmentTab (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::StringArray& labels,
                     const std::function<bool (int)>& isSelected, int hoverIndex, float textHeight);

/** The segment of count equal parts of width that holds x: 0 for x at or left of 0, for a
    width of 0 or less and for NaN; count - 1 at and beyond the right edge. -1 when count
    is 0 or less. The division is clamped in floating point before it becomes an int.
*/
int segmentIndexAt (float x, float width, int count) noexcept;

/** A row of segments bound to a choice parameter: segment i stands for option i, and a click
    selects it as one host gesture. The shown selection always follows the parameter.
*/
class ChoiceSelector : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    ChoiceSelector (juce::RangedAudioParameter* parameter, juce::StringArray labels, const juce::String& tooltip);
    ~ChoiceSelector() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static void drawSegment (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::StringArray& labels,
                             const std::function<bool (int)>& isSelected, int hoverIndex, bool dimmed);

    bool choiceIsSelected (int index) const noexcept   { return index == selectedIndex; }

    /** The segment under x in this component, or -1 when there are no segments. */
    int segmentAt (float x) const noexcept;

    juce::RangedAudioParameter* const parameter;
    const juce::StringArray labels;

private:
    void choiceValueChanged (float value);

    juce::ParameterAttachment attachment;

public:
    int selectedIndex = 0;
    int hoverIndex = -1;
    bool dimmed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceSelector)
};

} // namespace vx03ui

namespace zv
{

/** A push key drawn as a key cap. Lit state is asked of isLit at every paint, or follows
    the toggle state when isLit is not set.
*/
class Key : public juce::Button
{
public:
    Key (const juce::String& keyText, juce::uint8 keyKind, int keyStep);
    ~Key() override;

    std::function<bool()> isLit;
    juce::Colour accent { vx03ui::ledRed };
    float textHeight = 9.5f;
    juce::uint8 kind = 1;
    int step = 0;

    /** Repaints the key when its lit state is not the one it was last asked to show, or when
        a paint since showed another.
    */
    void repaintIfLitChanged();

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    bool litNow() const { return isLit ? isLit() : getToggleState(); }

    std::optional<bool> shownLit;   // empty while not known

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
};

} // namespace zv
