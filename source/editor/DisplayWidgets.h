// The level display's companions: the layer selector, the link glyph and the harmonic bar.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vx03ui
{

/** Three segments that switch the level display's curves on and off: gain reduction ("GR"),
    driven input ("IN") and output ("OUT"). */
class LayerSelector : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    LayerSelector();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool layerIsOn (int index) const noexcept   { return index >= 0 && index < 3 && layers[index]; }

    /** The segment under x: a third of the width each, clamped to 0..2. */
    int segmentAt (float x) const noexcept;

    bool layers[3] { true, true, true };
    std::function<void()> onChange;   // called after a click toggled a layer
    int hover = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerSelector)
};

/** A chain link that shows whether input and output gain are linked ("gainMode") and
    toggles link on and off with a click, as one gesture. */
class LinkGlyph : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit LinkGlyph (juce::RangedAudioParameter& gainMode);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The outline of one link: a 13 x 7 rounded rectangle centred on centre. */
    static juce::Path linkShape (juce::Point<float> centre);

    juce::ParameterAttachment attachment;
    int modeIndex = 1;   // 0 off, 1 link, 2 auto

private:
    void linkValueChanged (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkGlyph)
};

/** Twelve segments showing how much harmonic weight is being added. */
class HarmonicPrint : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    explicit HarmonicPrint (const juce::String& tooltip = {});

    /** Moves value toward db (toward -120 when not active): quickly up, slowly down.
        Repaints when it moved by more than 0.05. */
    void setLevel (float db, bool active);

    void paint (juce::Graphics&) override;

    /** Segments lit for a value: none at -60 dB and below, all twelve at -15 and above. */
    static int litSegments (float valueDb) noexcept;

    float value = -120.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonicPrint)
};

} // namespace vx03ui
