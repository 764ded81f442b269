#include "PluginEditor.h"

#include "Drawing.h"
#include "MeterTick.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace ids = vx03::ids;

namespace
{
    juce::RangedAudioParameter* parameter (VX03AudioProcessor& p, const char* id)
    {
        return p.getParameterTree().getParameter (id);
    }

    constexpr const char* harmonicPrintTip = "How much harmonic weight is being added right now, measured on the audio. "
                                             "It grows as you drive harder and compress more.";
}

//==============================================================================
DestructionLog::~DestructionLog()
{
    try
    {
        if (auto* trace = processor.getTrace())
            trace->log ("editor: fully destroyed");
    }
    catch (...) {}
}

//==============================================================================
VX03AudioProcessorEditor::VX03AudioProcessorEditor (VX03AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      destructionLog (p),
      processorRef (p),
      colourSelector (parameter (p, ids::colour), { "WARM", "NEUTRAL", "BITE" },
                      "Voicing of the Weight stage. Warm: mostly 2nd harmonic, rounded top. Neutral: balanced. "
                      "Bite: 3rd-order edge with upper-mid push."),
      harmonicPrint (harmonicPrintTip),
      linkGlyph (*parameter (p, ids::gainMode)),
      ratioSelector (parameter (p, ids::ratio), { "2:1", "4:1", "8:1", "20:1", "SLAM" },
                     "Ratio above the threshold (the dashed line on the graph: drag it to move it). "
                     "SLAM over-compresses: loud hits push the level back down, with extra grit."),
      gainModeSelector (parameter (p, ids::gainMode), { "OFF", "LINK", "AUTO" },
                        "Gain. LINK: Output follows Input in reverse, so driving harder doesn't get louder. "
                        "Fixed, safe to print.\nAUTO: Link plus slow loudness matching of the compression and weight. "
                        "Best for A/B, but it rides the level.\nOFF: Output only."),
      attackKnob (false, "How fast it grabs. 0.5 ms catches the front of a hit; turn up to let the crack through."),
      releaseKnob (false, "Recovery speed. Sustained compression eases out on a longer, programme-dependent tail."),
      sidechainKnob (false, "Keeps low end out of the detector, so kick and bass stop pumping everything else."),
      mixKnob (false, "Parallel blend of the compression. Weight still applies to the whole signal."),
      thresholdKnob (false, "Where the compression starts, in dBFS after Input. Lower it to compress more without "
                            "adding drive; push Input to hit it harder and add weight."),
      inputKnob (true, "Drive into the threshold. More Input = more compression and more weight. "
                       "To compress more without adding drive, lower Threshold instead."),
      weightKnob (false, "Harmonic weight and body contour. Stays on with the compressor out; zero is clean."),
      outputKnob (true, "Output trim, after Match Level."),
      upThresholdKnob (false, "Lifting starts below this level. Press LEARN and it's set for you."),
      upFloorKnob (false, "Below this, nothing is lifted, so hiss, hum and bleed stay down."),
      upRangeKnob (false, "The most it will ever lift, in dB. Start around 6 to 10."),
      upRatioKnob (false, "How hard it lifts below the Threshold. 1:2 is gentle; 1:4 is strong."),
      upFocusKnob (true, "What gets lifted: towards ATTACK, the start of each note or hit; "
                         "towards SUSTAIN, the tail and room."),
      upReleaseKnob (false, "How fast the lift lets go. AUTO follows the material."),
      upHpfKnob (false, "Keeps low end out of the detector, so a kick or bass doesn't stop the lift."),
      upMixKnob (false, "Blend of the lifted signal with the original.")
{
    log ("editor: constructor body starts");

    setLookAndFeel (&look);
    addAndMakeVisible (content);
    content.setBounds (0, 0, designWidth, designHeight);

    for (auto* c : std::initializer_list<juce::Component*> {
             &colourSelector, &harmonicPrint, &linkGlyph, &compressToggle, &gainModeSelector, &ratioSelector,
             &attackKnob, &releaseKnob, &sidechainKnob, &thresholdKnob, &mixKnob, &inputKnob, &weightKnob, &outputKnob,
             &prevKey, &nextKey, &presetWindow })
        content.addAndMakeVisible (c);

    // Meter source: never given a parent here, so the right meter always shows the output.
    outKey.isLit = [this] { return ! meterSourceIsInput; };
    inKey.isLit = [this] { return meterSourceIsInput; };
    outKey.onClick = [this] { setMeterSource (false); };
    inKey.onClick = [this] { setMeterSource (true); };
    outKey.setTooltip ("Right-hand meter shows the output level (0 VU = -18 dBFS).");
    inKey.setTooltip ("Right-hand meter shows the level going into the compressor, after Input (0 VU = -18 dBFS).");

    prevKey.setTooltip ("Previous preset");
    nextKey.setTooltip ("Next preset");
    prevKey.onClick = [this] { stepPreset (-1); };
    nextKey.onClick = [this] { stepPreset (+1); };

    presetWindow.setTooltip ("Presets: starting points for each source. Input and Output are left alone.");
    presetWindow.getText = [this] { return presetName(); };
    presetWindow.onClick = [this] { showPresetMenu(); };

    display.inputParameter = parameter (p, ids::input);
    display.thresholdParameter = parameter (p, ids::threshold);

    compressToggle.setTooltip ("Compressor in/out. With it out, Weight and Character still shape the sound.");
    layerSelector.onChange = [this] { layersChanged(); };

    {
        vx03ui::Knob* const knobs[] { &inputKnob, &weightKnob, &outputKnob, &attackKnob,
                                      &releaseKnob, &sidechainKnob, &mixKnob, &thresholdKnob };
        const char* const knobIds[] { ids::input, ids::weight, ids::output, ids::attack,
                                      ids::release, ids::sidechain, ids::mix, ids::threshold };

        for (size_t i = 0; i < sliderAttachments.size(); ++i)
            bindKnob (*knobs[i], knobIds[i], sliderAttachments[i]);
    }

    compressAttachment = std::make_unique<ButtonAttachment> (p.getParameterTree(), ids::compress, compressToggle);

    {
        vx03ui::Knob* const knobs[] { &upThresholdKnob, &upFloorKnob, &upRangeKnob, &upRatioKnob,
                                      &upFocusKnob, &upReleaseKnob, &upHpfKnob, &upMixKnob };
        const char* const knobIds[] { ids::upThreshold, ids::upFloor, ids::upRange, ids::upRatio,
                                      ids::upFocus, ids::upRelease, ids::upHpf, ids::upMix };

        for (size_t i = 0; i < upSliderAttachments.size(); ++i)
        {
            content.addChildComponent (knobs[i]);
            bindKnob (*knobs[i], knobIds[i], upSliderAttachments[i]);
        }
    }

    content.addChildComponent (topDownKey);
    content.addChildComponent (lowLiftKey);
    content.addChildComponent (learnKey);
    topDownKey.isLit = [] { return false; };
    lowLiftKey.isLit = [] { return true; };
    topDownKey.onClick = [this] { requestMode (0); };
    lowLiftKey.onClick = [this] { requestMode (1); };
    topDownKey.setTooltip ("Top Down: turns the loud parts down (a compressor).");
    lowLiftKey.setTooltip ("Low Lift: brings the quiet parts up and leaves the loud ones alone (upward compression).\n"
                           "Switching starts it from scratch: settings don't carry over between Top Down and Low Lift.");

    for (int i = 0; i < (int) ratioKeys.size(); ++i)
    {
        auto& key = ratioKeys[(size_t) i];
        content.addChildComponent (key);
        key.isLit = [this, i] { return ratioKeyIsLit (i); };
        key.onClick = [this, i] { ratioKeyClicked (i); };
        key.setTooltip ("How hard it lifts below the Threshold. 1:1.5 is gentle; 1:4 is strong.");
    }

    for (int i = 0; i < (int) releaseKeys.size(); ++i)
    {
        auto& key = releaseKeys[(size_t) i];
        content.addChildComponent (key);
        key.isLit = [this, i] { return releaseKeyIsLit (i); };
        key.onClick = [this, i] { releaseKeyClicked (i); };
        key.setTooltip ("How fast the lift lets go. AUTO follows the material; FAST (150 ms) brings up the room between hits.");
    }

    learnKey.isLit = [this] { return learnKeyIsLit(); };
    learnKey.onClick = [this] { learnKeyClicked(); };
    learnKey.setTooltip ("Play the part for a few seconds, including its quiet gaps. "
                         "It listens and sets Threshold and Floor for you.");

    // Size: the width this processor's last editor had (or its restored state), held to the
    // limits at the design's aspect ratio.
    {
        auto w = p.getUiWidth();
        if (w < 1)
            w = designWidth;
        w = juce::jlimit (minimumWidth, maximumWidth, w);

        setResizable (true, true);
        setResizeLimits (minimumWidth, 405, maximumWidth, 1080);
        getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
        setSize (w, juce::roundToInt ((double) w * designHeight / designWidth));
    }

    layoutControls();
    layoutFooterChips();

    sendLookAndFeelChange();
    disableClickFocus (*this);

    setWantsKeyboardFocus (true);
    addMouseListener (&clickFocus, true);

    content.setVisible (false);

    // Peaks and sums gathered while no editor was open are stale: the first tick must not show them.
    discardMeterBacklog();

    startTimer (16);

    log ("editor: constructor done");
}

VX03AudioProcessorEditor::~VX03AudioProcessorEditor()
{
    stopTimer();
    removeMouseListener (&clickFocus);
    log ("editor: closed");

    // An open preset menu is a desktop window of its own that draws with the look.
    dismissPresetMenu();

    // Tells the editor and every descendant, while they all still exist.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VX03AudioProcessorEditor::log (const juce::String& message)
{
    if (auto* trace = processorRef.getTrace())
        trace->log (message);
}

void VX03AudioProcessorEditor::bindKnob (vx03ui::Knob& knob, const char* parameterId, std::unique_ptr<SliderAttachment>& slot)
{
    auto& tree = processorRef.getParameterTree();
    slot = std::make_unique<SliderAttachment> (tree, parameterId, knob);

    auto* param = tree.getParameter (parameterId);
    if (param == nullptr)
        return;

    const auto& range = param->getNormalisableRange();
    const auto defaultValue = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getDefaultValue())));

    knob.setDoubleClickReturnValue (true, (double) defaultValue, juce::ModifierKeys::altModifier);
    knob.setTitle (param->getName (32));
    knob.setPopupDisplayEnabled (true, false, &content, 2000);
}

void VX03AudioProcessorEditor::discardMeterBacklog()
{
    processorRef.getMeters().take();
}

//==============================================================================
void VX03AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222428));
}

void VX03AudioProcessorEditor::resized()
{
    const auto width = getWidth();

    // A window of no width has no scale to show the Content at (and no width worth keeping).
    if (width < 1)
        return;

    content.setTransform (juce::AffineTransform::scale ((float) width / (float) designWidth));
    content.setBounds (0, 0, designWidth, designHeight);

    processorRef.setUiWidth (width);
}

//==============================================================================
void VX03AudioProcessorEditor::placeKnob (vx03ui::Knob& knob, int cx, int cy, int dia, int textWidth)
{
    knob.getProperties().set ("dia", dia);
    knob.getProperties().set ("cy", cy);

    // Under the editor's look by now, so the text box is rebuilt by it.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textWidth, 20);

    const auto w = std::max (dia + 6, textWidth);
    knob.setBounds (cx - w / 2, cy - dia / 2 - 3, w, dia + 29);
}

void VX03AudioProcessorEditor::layoutControls()
{
    outerPanelArea = { 4.0f, 4.0f, 752.0f, 532.0f };
    lowLiftLayout = true;
    leftMeterArea = { 60.0f, 226.0f, 300.0f, 188.0f };
    ledLadderArea = { 371.0f, 236.0f, 18.0f, 168.0f };
    rightMeterArea = { 400.0f, 226.0f, 300.0f, 188.0f };

    for (auto* c : std::initializer_list<juce::Component*> { &attackKnob, &releaseKnob, &thresholdKnob, &mixKnob,
                                                             &sidechainKnob, &weightKnob })
        c->setVisible (false);

    for (auto* c : std::initializer_list<juce::Component*> { &upThresholdKnob, &upFloorKnob, &upRangeKnob, &upFocusKnob,
                                                             &upHpfKnob, &upMixKnob })
        c->setVisible (true);

    for (auto* c : std::initializer_list<juce::Component*> { &upRatioKnob, &upReleaseKnob, &ratioSelector, &gainModeSelector })
        c->setVisible (false);

    learnKey.setVisible (true);
    for (auto& key : ratioKeys)
        key.setVisible (true);
    for (auto& key : releaseKeys)
        key.setVisible (true);

    struct KnobPlacement { vx03ui::Knob& knob; int cx, cy, dia, textWidth; };
    const KnobPlacement knobTable[] {
        { upThresholdKnob,  62, 80, 54, 66 },
        { upFloorKnob,     146, 80, 54, 66 },
        { upRangeKnob,     230, 80, 54, 66 },
        { upMixKnob,       314, 80, 50, 64 },
        { upHpfKnob,       446, 80, 50, 64 },
        { upFocusKnob,     530, 80, 62, 72 },
        { inputKnob,       614, 80, 54, 66 },
        { outputKnob,      698, 80, 54, 66 },
    };

    for (const auto& row : knobTable)
        placeKnob (row.knob, row.cx, row.cy, row.dia, row.textWidth);

    compressToggle.setBounds (30, 178, 84, 22);
    learnKey.setBounds (118, 178, 84, 22);
    colourSelector.setBounds (216, 178, 162, 22);

    for (size_t i = 0; i < ratioKeys.size(); ++i)
        ratioKeys[i].setBounds (392 + 55 * (int) i, 178, 52, 22);
    for (size_t i = 0; i < releaseKeys.size(); ++i)
        releaseKeys[i].setBounds (620 + 56 * (int) i, 178, 54, 22);

    linkGlyph.setVisible (false);
    harmonicPrint.setVisible (false);

    topDownKey.setBounds (294, 458, 118, 22);
    lowLiftKey.setBounds (294, 484, 118, 22);
    prevKey.setBounds (430, 470, 28, 24);
    presetWindow.setBounds (464, 470, 232, 24);
    nextKey.setBounds (702, 470, 28, 24);
}

//==============================================================================
void VX03AudioProcessorEditor::layoutFooterChips()
{
    chips.clear();
    chips.push_back ({ "MORE FROM QUOR AUDIO", vx03ui::greyLight, 1, {} });

    // Right-aligned at x 730, from the last chip to the first, side by side.
    const auto font = vx03ui::Fonts::makeFont (8.5f * 1.15f, 0, 0.06f);
    auto x = 730;

    for (auto chip = chips.rbegin(); chip != chips.rend(); ++chip)
    {
        const auto w = (int) std::ceil (vx03ui::stringWidth (font, chip->text)) + 2;
        x -= w;
        chip->bounds = { x, 502, w, 16 };
    }

    hoveredChip = -1;
    repaintChipStrip();
}

void VX03AudioProcessorEditor::repaintChipStrip()
{
    const juce::Rectangle<int> strip (420, 496, content.getWidth() - 420, std::min (content.getHeight(), 524) - 496);

    if (strip.getWidth() > 0 && strip.getHeight() > 0)
        content.repaint (strip);
}

//==============================================================================
void VX03AudioProcessorEditor::requestMode (int mode)
{
    if (mode == 1)
        return;

    processorRef.switchMode (mode);
    shownProgram = -1;
    layoutControls();

    content.repaint();
    topDownKey.repaint();
    lowLiftKey.repaint();
    presetWindow.repaint();
}

void VX03AudioProcessorEditor::setProgram (int index)
{
    processorRef.setCurrentProgram (index);
    shownProgram = -1;
}

void VX03AudioProcessorEditor::addProgramItem (juce::PopupMenu& menu, int index, int currentProgram)
{
    menu.addItem (index + 1, processorRef.getProgramName (index), true, index == currentProgram);
}

void VX03AudioProcessorEditor::stepPeakHold (float level, float& hold, int& ticks, float fallPerTick) noexcept
{
    vx03ui::stepPeakHold (level, hold, ticks, fallPerTick);
}

//==============================================================================
void VX03AudioProcessorEditor::Content::paint (juce::Graphics& g)
{
    const ScopedMaxTimer timer (contentPaintMaxMs);

    vx03ui::Palette::select (editor.lowLiftLayout);
    g.fillAll (juce::Colour (0xff0f0f10));
    vx03ui::drawPanel (g, editor.outerPanelArea, 8.0f);

    // Captions, logo, title, footer, meters, ladder, headers and the chip strip follow here.
}

void VX03AudioProcessorEditor::Content::paintOverChildren (juce::Graphics&) {}

// Hover and click of the footer's chip strip.
void VX03AudioProcessorEditor::Content::mouseMove (const juce::MouseEvent&) {}
void VX03AudioProcessorEditor::Content::mouseUp (const juce::MouseEvent&) {}
