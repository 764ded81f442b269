// The plug-in's editor: its members, nested parts and the state its timer carries.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/PluginProcessor.h"
#include "fonts/Fonts.h"
#include "Display.h"
#include "DisplayWidgets.h"
#include "Logo.h"
#include "Look.h"
#include "MeterTick.h"
#include "Meters.h"
#include "Widgets.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** What the editor's timer carries for the painted meters from one tick to the next: the
    peaks, curves and input hold, the quiet count, the lift and VU levels, the needles and
    the LED holds (MeterTickState, which vx03ui::stepMeters moves), and the count of
    revealed ticks.
*/
struct MeterBallistics : vx03ui::MeterTickState
{
    int tickCount = 0;   // revealed ticks, kept modulo vx03ui::tickCyclePeriod
};

/** What a needle meter shows of the values the editor's timer moves: the needle's angle, in
    steps of 1/64 device pixel at its tip and exactly (radians), its alpha byte and the peak LED.
    A needle that moved less than a step is not drawn again.
*/
struct ShownNeedle
{
    int step = 0;
    juce::uint8 alpha = 255;
    bool led = false;
    float angle = 0.0f;

    bool needleDiffers (const ShownNeedle& other) const noexcept { return step != other.step || alpha != other.alpha; }
    bool differs (const ShownNeedle& other) const noexcept       { return needleDiffers (other) || led != other.led; }
};

/** What the moving parts of the Content show: the two needle meters and the LED ladder. */
struct MeterPicture
{
    ShownNeedle left, right;
    int ladder = 0;   // lit segments, bit i from the bottom
};

/** What the editor's timer keeps of the meters' picture from one check to the next. */
struct ShownMeters
{
    // As last asked to show; empty while not known (never asked, or a paint since drew it
    // otherwise), which repaints the part whole.
    std::optional<ShownNeedle> left, right;
    std::optional<int> ladder;

    MeterPicture checked;      // as the meters stood at the last check, drawn or not
    float pixelScale = 0.0f;   // device pixels per design pixel that the steps were taken at
};

/** One caption of the footer's chip strip, in Content coordinates. */
struct FooterChip
{
    juce::String text;
    juce::Colour colour;
    int kind = 0;                     // 0 a plain caption, 1 the link to the maker's page
    juce::Rectangle<int> bounds;      // empty until the chips are laid out
};

/** Writes the last line of an editor's life to the processor's trace. */
class DestructionLog
{
public:
    explicit DestructionLog (VX03AudioProcessor& p) noexcept : processor (p) {}
    ~DestructionLog();

private:
    VX03AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (DestructionLog)
};

/**
    The plug-in's editor. Every control lives in one Content component laid out at
    760 x 540 and drawn scaled, as one picture, to the window's width (570 to 1520 wide at
    the design's aspect ratio). The Content stays hidden until the glyph warm-up has
    finished, or for at most 1.5 s, so a new window never shows text being rasterised.

    The upward controls are the ones shown; the downward set is built and bound too but
    hidden by the layout or never given a parent.

    Members are public so that the nested parts, the timer and the tests can read them.
    Message thread only.
*/
class VX03AudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Timer
{
public:
    explicit VX03AudioProcessorEditor (VX03AudioProcessor&);
    ~VX03AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    //==============================================================================
    static constexpr int designWidth = 760;
    static constexpr int designHeight = 540;
    static constexpr int minimumWidth = 570;
    static constexpr int maximumWidth = 1520;

    /** Parent of every control; keeps the design bounds and is scaled by the editor. */
    class Content : public juce::Component
    {
    public:
        explicit Content (VX03AudioProcessorEditor& e) : editor (e) {}

        void mouseMove (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;

    private:
        VX03AudioProcessorEditor& editor;

        JUCE_DECLARE_NON_COPYABLE (Content)
    };

    /** The preset box: shows getText and calls onClick on a click that was not a drag. */
    class PresetWindow : public juce::Component,
                         public juce::SettableTooltipClient
    {
    public:
        PresetWindow();

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        std::function<juce::String()> getText;
        std::function<void()> onClick;

    private:
        JUCE_DECLARE_NON_COPYABLE (PresetWindow)
    };

    /** Hears every mouse press on the editor and its descendants, to hand the keyboard
        focus to the editor. */
    class ClickFocus : public juce::MouseListener
    {
    public:
        explicit ClickFocus (VX03AudioProcessorEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent&) override;

    private:
        VX03AudioProcessorEditor& editor;

        JUCE_DECLARE_NON_COPYABLE (ClickFocus)
    };

    //==============================================================================
    /** Any mode but 1 switches the processor's mode (resetting its parameters) and lays the
        editor out again; 1, the upward mode in use, returns at once. */
    void requestMode (int mode);

    /** Selects a host program; the preset box follows on the next timer tick. */
    void setProgram (int index);

    /** Adds host program index to menu: id index + 1, ticked when it is currentProgram. */
    void addProgramItem (juce::PopupMenu& menu, int index, int currentProgram);

    /** The preset menu as it stands now: id 1 "DEFAULT", ids 2..9 the eight presets in
        capitals, the current one ticked; drawn with the editor's look. */
    juce::PopupMenu buildPresetMenu();

    /** Result of the preset menu: applies preset itemId - 2 (id 1 is Default). A dismissed
        menu (0) or an editor that has gone changes nothing. */
    static void onPresetChosen (juce::Component::SafePointer<VX03AudioProcessorEditor> editor, int itemId);

    /** Result of a menu of host programs: selects program itemId - 1. */
    static void onProgramChosen (juce::Component::SafePointer<VX03AudioProcessorEditor> editor, int itemId);

    /** One step of a peak hold: the hold follows a level that reaches it; otherwise it stays
        for 90 steps and then falls by fallPerTick a step, never below the level. */
    static void stepPeakHold (float level, float& hold, int& ticks, float fallPerTick) noexcept;

    /** Applies the one layout: every control's bounds and visibility, the panel areas. */
    void layoutControls();

    /** Places a knob centred on (cx, cy) with the diameter and text box width given. */
    static void placeKnob (vx03ui::Knob& knob, int cx, int cy, int dia, int textWidth);

    /** Fills and places the footer's chip list and clears the hover. */
    void layoutFooterChips();

    /** Opens the maker's web page, telling it which product and version sent the visitor. */
    void openMakerPage();

    /** The values the Content's meters are drawn with now: each needle's value (lift in dB
        or VU), alpha and LED, and the ladder's level and hold (0..1).
    */
    struct MeterReadings
    {
        float leftValue = 0.0f, leftAlpha = 1.0f;
        bool leftLed = false;
        float rightValue = 0.0f;
        bool rightLed = false;
        float ladderLevel = 0.0f, ladderHold = 0.0f;
    };

    MeterReadings meterReadings() const;

    /** What the meters show drawn now at pixelScale device pixels per design pixel. */
    MeterPicture meterPicture (float pixelScale) const;

    /** Device pixels per design pixel of the Content: its scale, times its window's own scale
        when it is on screen. */
    float contentPixelScale() const;

    /** The parts of the Content (whole design pixels) to repaint so that the meters show now
        rather than what shown holds: a needle that moved by a step or more (or came to a stop
        less than a step from where it was drawn) where it was and where it is, an LED that
        turned, the ladder; a part not known whole. shown then holds what they will show.
    */
    juce::RectangleList<int> meterChanges (ShownMeters& shown, const MeterPicture& now) const;

    /** The millisecond clock of the reveal wait and the trace's age (the high-resolution
        counter); replaceable for tests. Message thread only. */
    static std::function<double()> millisecondClock;

    /** Opens a web page (in the default browser); replaceable for tests. Message thread only. */
    static std::function<void (const juce::URL&)> urlOpener;

    //==============================================================================
    DestructionLog destructionLog;
    bool contentRevealed = false;
    double revealWaitStartMs = 0.0;
    ClickFocus clickFocus { *this };
    bool firstPaintLogged = false;
    bool firstTickLogged = false;

    VX03AudioProcessor& processorRef;

    vx03ui::Look look;
    juce::SharedResourcePointer<vx03ui::Fonts> fonts;

    Content content { *this };
    juce::TooltipWindow tooltipWindow { this, 650 };

    zv::Key prevKey { "PREV", 0, -1 };
    zv::Key nextKey { "NEXT", 0, +1 };
    PresetWindow presetWindow;
    zv::Key outKey { "OUT", 1, 0 };
    zv::Key inKey { "IN", 1, 0 };

    // The needles (grNeedle, vuNeedle, liftNeedle), their LED holds and the VU and lift levels
    // are fields of meters, beside the peaks they are stepped with.
    bool meterSourceIsInput = false;

    juce::Rectangle<float> outerPanelArea, leftMeterArea, rightMeterArea, ledLadderArea;

    int shownProgram = -1;
    const std::atomic<float>* bypassValue = nullptr;   // "bypass", read every tick

    ShownMeters shownMeters;

    juce::SharedResourcePointer<zv::Logo> logo;

    // Keep the still parts of the meters and the panel drawn, so that a repaint copies them.
    juce::SharedResourcePointer<vx03ui::MeterLayerCache> meterLayers;
    vx03ui::PanelLayer panelLayer;

    vx03ui::ChoiceSelector colourSelector;
    vx03ui::HarmonicPrint harmonicPrint;
    vx03ui::LinkGlyph linkGlyph;
    juce::ToggleButton compressToggle { "IN" };
    vx03ui::ChoiceSelector ratioSelector;
    vx03ui::ChoiceSelector gainModeSelector;
    vx03ui::LayerSelector layerSelector;
    vx03ui::Display display;

    vx03ui::Knob attackKnob, releaseKnob, sidechainKnob, mixKnob, thresholdKnob, inputKnob, weightKnob, outputKnob;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    std::array<std::unique_ptr<SliderAttachment>, 8> sliderAttachments;
    std::unique_ptr<ButtonAttachment> compressAttachment;

    zv::Key topDownKey { "TOP DOWN", 1, 0 };
    zv::Key lowLiftKey { "LOW LIFT", 1, 0 };
    zv::Key learnKey { "LEARN", 1, 0 };
    std::array<zv::Key, 4> ratioKeys { { { "1:1.5", 1, 0 }, { "1:2", 1, 0 }, { "1:3", 1, 0 }, { "1:4", 1, 0 } } };
    std::array<zv::Key, 2> releaseKeys { { { "FAST", 1, 0 }, { "AUTO", 1, 0 } } };

    vx03ui::Knob upThresholdKnob, upFloorKnob, upRangeKnob, upRatioKnob, upFocusKnob, upReleaseKnob, upHpfKnob, upMixKnob;
    std::array<std::unique_ptr<SliderAttachment>, 8> upSliderAttachments;

    bool lowLiftLayout = false;

    std::vector<FooterChip> chips;
    int hoveredChip = -1;

    MeterBallistics meters;

    void timerCallback() override;

private:
    void revealWhenFontsWarm();
    void logPaintTimes();
    void writeLearnProposal();
    void dimControls (bool compressorIn);
    void repaintMetersAndPresetBox();
    void repaintMovedMeters();
    void forgetShownMetersThatDiffer (juce::Graphics& g);

    // Content paint.
    void drawKnobCaption (juce::Graphics& g, const vx03ui::Knob& knob, const juce::String& text, bool bold) const;
    void drawFooterTexts (juce::Graphics& g) const;
    void drawMeters (juce::Graphics& g) const;
    void drawMeterCaptions (juce::Graphics& g) const;
    void drawSectionHeaders (juce::Graphics& g) const;
    void drawChips (juce::Graphics& g) const;

    void log (const juce::String& message);
    void bindKnob (vx03ui::Knob& knob, const char* parameterId, std::unique_ptr<SliderAttachment>& slot);
    void discardMeterBacklog();
    void repaintChipStrip();

    // Keys, keyboard and focus.
    bool ratioKeyIsLit (int index) const;
    void ratioKeyClicked (int index);
    bool releaseKeyIsLit (int index) const;
    void releaseKeyClicked (int index);
    bool learnKeyIsLit() const;
    void learnKeyClicked();
    void setMeterSource (bool showInput);
    void layersChanged();
    static void disableClickFocus (juce::Component& component);

    // Preset bar.
    juce::String presetName() const;
    void stepPreset (int step);
    void showPresetMenu();
    void dismissPresetMenu();

    // The window of the preset menu while it is open; it lives on the desktop, outside the
    // editor, and must not outlive the look it draws with.
    juce::Component::SafePointer<juce::Component> presetMenuWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX03AudioProcessorEditor)
};
