// The editor's construction, layout and scaling, and the Content's paint and footer.
#include "PluginEditor.h"

#include "Drawing.h"
#include "MeterTick.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace ids = vx03::ids;

namespace
{
    // Gives null when the tree has no parameter under id. The constructor dereferences the result
    // for linkGlyph, so ids::gainMode has to be registered with the processor's tree; the
    // selectors and the display take the pointer itself.
    juce::RangedAudioParameter* parameter (VX03AudioProcessor& p, const char* id)
    {
        return p.getParameterTree().getParameter (id);
    }

    // The regular face at a base size times 1.15 (in single precision), slightly spaced: the
    // footer, the meter captions and the chips.
    juce::Font captionFont (float baseHeight)
    {
        // A base of 9 gives a height of 10.35, and 10.5 gives 12.075. Callers pass the unscaled
        // size, so one change here moves the footer, the captions and the chips together; the
        // chips' widths are measured with this font too.
        return vx03ui::Fonts::makeFont (baseHeight * 1.15f, 0, 0.06f);
    }

    constexpr const char* harmonicPrintTip = "How much harmonic weight is being added right now, measured on the audio. "
                                             "It grows as you drive harder and compress more.";
}

//==============================================================================
DestructionLog::~DestructionLog()
{
    // A destructor is noexcept by default, so an exception leaving the trace would end the
    // process. It is swallowed here, and only the log line is lost.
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

    // Children without a look of their own find this one through their parents, so one call serves
    // the content and the controls inside it. The destructor has to take it away again before look
    // is destroyed.
    setLookAndFeel (&look);
    addAndMakeVisible (content);
    // The content keeps this size at any window size; resized scales it with a transform, so
    // everything inside is laid out and drawn in design pixels.
    content.setBounds (0, 0, designWidth, designHeight);

    // All of these start visible; layoutControls, called further down, hides the ones its layout
    // does not use.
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

    // This is a pointer to the tree's live atomic value, not a copy, so a later read sees the
    // bypass state of that moment without another lookup by id.
    bypassValue = p.getParameterTree().getRawParameterValue (ids::bypass);
    display.inputParameter = parameter (p, ids::input);
    display.thresholdParameter = parameter (p, ids::threshold);

    compressToggle.setTooltip ("Compressor in/out. With it out, Weight and Character still shape the sound.");
    layerSelector.onChange = [this] { layersChanged(); };

    {
        // Knobs and ids are paired by position, and the loop runs over the size of
        // sliderAttachments. A new knob therefore needs an entry in both lists, at the same index,
        // and one more slot in the array.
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
            // Added without being made visible: layoutControls decides which of these show. The
            // position in the lists pairs knob and id, as above.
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

    // The lambdas capture i by value because they run long after the loop has ended. They capture
    // this as well, which holds as long as the keys are members of the editor.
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
        // A width below 1 stands for none stored yet and gives the design width. The limits are
        // applied afterwards, so a restored width that is too small or too large ends at the
        // nearest limit rather than being refused.
        auto w = p.getUiWidth();
        if (w < 1)
            w = designWidth;
        w = juce::jlimit (minimumWidth, maximumWidth, w);

        setResizable (true, true);
        setResizeLimits (minimumWidth, 405, maximumWidth, 1080);
        getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
        // setSize calls resized at once, which scales the content and hands the held width back to
        // the processor. The height is worked out from w, so the first size already has the aspect
        // ratio that the constrainer keeps from then on.
        setSize (w, juce::roundToInt ((double) w * designHeight / designWidth));
    }

    layoutControls();
    layoutFooterChips();

    // Runs through the whole tree once more now that the children are in place; setLookAndFeel
    // above ran before any of the controls had been added.
    sendLookAndFeelChange();
    disableClickFocus (*this);

    setWantsKeyboardFocus (true);
    // With true, the listener also hears the mouse events of children at every depth. JUCE keeps
    // only a pointer to it, hence the matching removal in the destructor.
    addMouseListener (&clickFocus, true);

    content.setVisible (false);

    // Peaks and sums gathered while no editor was open are stale: the first tick must not show them.
    discardMeterBacklog();

    // 16 ms asks for about 60 ticks a second. The timer starts once the controls are bound and
    // laid out, so that a tick finds a finished editor; the destructor stops it before it does
    // anything else.
    startTimer (16);

    log ("editor: constructor done");
}

VX03AudioProcessorEditor::~VX03AudioProcessorEditor()
{
    // Stopped first, so that no tick can reach the controls, the menu or the look while they are
    // being taken down.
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
    // Without a trace the message is dropped, so callers can log without asking first.
    if (auto* trace = processorRef.getTrace())
        trace->log (message);
}

// Ties a knob to its parameter. The attachment gives the knob its range and value and carries
// changes both ways; the rest adds what an attachment does not, from the parameter's own data. The
// slot owns the attachment, which has to go before the knob it listens to.
void VX03AudioProcessorEditor::bindKnob (vx03ui::Knob& knob, const char* parameterId, std::unique_ptr<SliderAttachment>& slot)
{
    auto& tree = processorRef.getParameterTree();
    slot = std::make_unique<SliderAttachment> (tree, parameterId, knob);

    auto* param = tree.getParameter (parameterId);
    // Without a parameter under this id the knob keeps its own title and reset value.
    if (param == nullptr)
        return;

    const auto& range = param->getNormalisableRange();
    // getDefaultValue is normalised to 0..1, while the knob works in the parameter's units. The
    // limit keeps the input within what convertFrom0to1 accepts, and the snap lands on a value the
    // knob can hold: on a linear range of 0 to 24 with a step of 0.5, a default of 0.51 converts
    // to 12.24 and snaps to 12.
    const auto defaultValue = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getDefaultValue())));

    // Alt-click resets the knob as a double click does.
    knob.setDoubleClickReturnValue (true, (double) defaultValue, juce::ModifierKeys::altModifier);
    knob.setTitle (param->getName (32));
    // The value bubble shows while dragging, not on hovering. With the content as its parent it
    // lives inside the plugin's window and is scaled along with the knobs.
    knob.setPopupDisplayEnabled (true, false, &content, 2000);
}

void VX03AudioProcessorEditor::discardMeterBacklog()
{
    // The result is dropped on purpose: taking the readings is what clears them.
    processorRef.getMeters().take();
}

//==============================================================================
void VX03AudioProcessorEditor::paint (juce::Graphics& g)
{
    // Lies behind the content, and so shows only where the content leaves the window uncovered or
    // while the content is hidden.
    g.fillAll (juce::Colour (0xff222428));
}

void VX03AudioProcessorEditor::resized()
{
    const auto width = getWidth();

    // A window of no width has no scale to show the Content at (and no width worth keeping).
    if (width < 1)
        return;

    // Only the width sets the scale, for both axes; the height follows through the fixed aspect
    // ratio. At twice the design width a 54 px knob covers 108 px, though its bounds still say 54.
    content.setTransform (juce::AffineTransform::scale ((float) width / (float) designWidth));
    content.setBounds (0, 0, designWidth, designHeight);

    processorRef.setUiWidth (width);
}

//==============================================================================
void VX03AudioProcessorEditor::placeKnob (vx03ui::Knob& knob, int cx, int cy, int dia, int textWidth)
{
    // Kept on the knob for drawKnobCaption, which places the caption from the circle's size and
    // centre and cannot read them off the bounds, as these include the text box.
    knob.getProperties().set ("dia", dia);
    knob.getProperties().set ("cy", cy);

    // Under the editor's look by now, so the text box is rebuilt by it.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textWidth, 20);

    // The wider of circle and text box sets the width, centred on cx. The height is the circle, 3
    // px above it, and 26 px below for the 20 px text box. For the FOCUS knob (530, 80, 62, 72)
    // this gives x 494, y 46, width 72 and height 91.
    const auto w = std::max (dia + 6, textWidth);
    knob.setBounds (cx - w / 2, cy - dia / 2 - 3, w, dia + 29);
}

// Sets every position and the visibility of the controls that depend on the layout, in design
// pixels. It can run again at any time, as requestMode does, since it sets each value outright and
// does not build on the previous ones.
void VX03AudioProcessorEditor::layoutControls()
{
    outerPanelArea = { 4.0f, 4.0f, 752.0f, 532.0f };
    // More than the positions hangs on this flag: paint picks the palette, the title, the knob
    // captions and the section headers by it, and the meter code the left needle's scale.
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

    // The knobs are held by reference, so the table can be built on each call without copying a
    // component. cx and cy are the centre of the circle, not of the bounds.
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

    // The steps leave gaps of 3 px and 2 px. Ratio keys start at 392, 447, 502 and 557, the fourth
    // ending at 609; a second release key ends at 730. These are the right ends of the RATIO and
    // RELEASE headers in drawSectionHeaders, which have to move along with the keys.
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
    // The third value is the kind: 1 opens the maker's page on a click, and 0 would make plain
    // text that neither lights up nor shows a hand. The bounds start empty and are worked out
    // below.
    chips.push_back ({ "MORE FROM QUOR AUDIO", vx03ui::greyLight, 1, {} });

    // Right-aligned at x 730, from the last chip to the first, side by side.
    const auto font = captionFont (8.5f);
    auto x = 730;

    for (auto chip = chips.rbegin(); chip != chips.rend(); ++chip)
    {
        // Rounded up so that the text fits, with 2 px to spare, which drawChips takes off again
        // for the underline. A text 101.3 px wide gets 104 px, so the last chip spans 626 to 730.
        const auto w = (int) std::ceil (vx03ui::stringWidth (font, chip->text)) + 2;
        x -= w;
        chip->bounds = { x, 502, w, 16 };
    }

    // The list has been rebuilt, so an index from before could point at another chip or past the
    // end.
    hoveredChip = -1;
    repaintChipStrip();
}

void VX03AudioProcessorEditor::repaintChipStrip()
{
    // The strip covers y 496 to 524 from x 420 to the right edge, around the chips at 502 to 518.
    // A chip that began left of 420 would not be repainted whole. On content too small to reach
    // the strip a side comes out zero or negative, and nothing is repainted.
    const juce::Rectangle<int> strip (420, 496, content.getWidth() - 420, std::min (content.getHeight(), 524) - 496);

    if (strip.getWidth() > 0 && strip.getHeight() > 0)
        content.repaint (strip);
}

//==============================================================================
void VX03AudioProcessorEditor::requestMode (int mode)
{
    // Asking for mode 1 returns before the processor is touched, so a press on the Low Lift key
    // does not restart its settings.
    if (mode == 1)
        return;

    processorRef.switchMode (mode);
    // -1 is no program's index, so shownProgram matches none until it is set anew.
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
    // PopupMenu returns 0 when it is dismissed without a choice, so item ids start at 1. Whoever
    // handles the result has to subtract 1 to get the program's index back.
    menu.addItem (index + 1, processorRef.getProgramName (index), true, index == currentProgram);
}

void VX03AudioProcessorEditor::stepPeakHold (float level, float& hold, int& ticks, float fallPerTick) noexcept
{
    // The qualifier is needed: a plain stepPeakHold would find this member and call itself without
    // end.
    vx03ui::stepPeakHold (level, hold, ticks, fallPerTick);
}

void VX03AudioProcessorEditor::Content::paint (juce::Graphics& g)
{
    const ScopedMaxTimer timer (contentPaintMaxMs);
    // Runs while the graphics context still has the clip region JUCE gave this paint, which tells
    // which meter parts are about to be redrawn. drawMeters below reads the same values, so the
    // comparison is with what really gets drawn.
    editor.forgetShownMetersThatDiffer (g);
    const auto& e = editor;

    // Has to come before anything is drawn, because drawing routines read the palette's entries as
    // they draw. JUCE paints the children after this method, so the controls get the same set.
    vx03ui::Palette::select (e.lowLiftLayout);
    editor.panelLayer.draw (g, getLocalBounds().toFloat(), juce::Colour (0xff0f0f10), e.outerPanelArea, 8.0f);

    // The last of each layout's six is the bold one; INPUT and OUTPUT belong to both.
    struct KnobCaption { const vx03ui::Knob& knob; const char* text; bool bold; };
    const KnobCaption lowLift[] {
        { e.upThresholdKnob, "THRESHOLD", false }, { e.upFloorKnob, "FLOOR", false }, { e.upRangeKnob, "RANGE", false },
        { e.upMixKnob, "MIX", false }, { e.upHpfKnob, "DET HPF", false }, { e.upFocusKnob, "FOCUS", true },
    };
    const KnobCaption topDown[] {
        { e.attackKnob, "ATTACK", false }, { e.releaseKnob, "RELEASE", false }, { e.thresholdKnob, "THRESHOLD", false },
        { e.mixKnob, "MIX", false }, { e.sidechainKnob, "SC HPF", false }, { e.weightKnob, "WEIGHT", true },
    };
    const KnobCaption both[] { { e.inputKnob, "INPUT", false }, { e.outputKnob, "OUTPUT", false } };

    // This works because both arrays have six entries and so one type. With different lengths the
    // conditional would turn them into pointers, and the loop would not compile.
    for (const auto& c : e.lowLiftLayout ? lowLift : topDown)
        e.drawKnobCaption (g, c.knob, c.text, c.bold);
    for (const auto& c : both)
        e.drawKnobCaption (g, c.knob, c.text, c.bold);

    vx03ui::drawLogo (g, { 58.0f, 482.0f }, 25.0f);

    // Its outline 17.2 px tall from (94, 472.5), squeezed to 186 px should it be wider.
    vx03ui::drawFittedTitle (g, e.lowLiftLayout ? "ZE-1" : "COMPRESSOR", vx03ui::Fonts::makeFont (20.0f, 2, 0.0f),
                             { 94.0f, 472.5f }, 17.2f, 186.0f, vx03ui::Palette::ink);

    e.drawFooterTexts (g);
    e.drawMeters (g);
    e.drawMeterCaptions (g);
    e.drawSectionHeaders (g);
    e.drawChips (g);
}

void VX03AudioProcessorEditor::drawKnobCaption (juce::Graphics& g, const vx03ui::Knob& knob, const juce::String& text, bool bold) const
{
    // Places the caption from what placeKnob stored; a knob that was never placed falls back to a
    // 50 px circle centred at y 292. With dia 62 and cy 80 the circle's top is at 49 and the band
    // runs from 27 to 39.
    const auto& placement = knob.getProperties();
    const auto dia = placement.contains ("dia") ? (int) placement["dia"] : 50;
    const auto cy = placement.contains ("cy") ? (int) placement["cy"] : 292;
    // Gives back the cx passed to placeKnob even for an odd width, because the same halved integer
    // was subtracted there.
    const auto centreX = knob.getX() + knob.getWidth() / 2;

    const auto font = vx03ui::Fonts::makeFont ((bold ? 12.5f : 11.5f) * 1.18f, 2, 0.04f);
    const auto colour = bold ? vx03ui::Palette::ink : vx03ui::Palette::inkStrong;

    // A 12 px band that ends 10 px above the top of the knob's circle.
    vx03ui::drawWholeText (g, text, { (float) (centreX - 60), (float) (cy - dia / 2 - 22), 120.0f, 12.0f }, font, colour,
                           juce::Justification::centred);
}

void VX03AudioProcessorEditor::drawFooterTexts (juce::Graphics& g) const
{
    const auto font = captionFont (9.0f);

    struct FooterText { juce::String text; juce::Colour colour; };
    const FooterText texts[] {
        { "QUOR AUDIO", vx03ui::Palette::inkStrong },
        { "MADE IN THE UK", vx03ui::Palette::inkDim },
        { juce::String ("V") + VX03_VERSION_STRING, vx03ui::Palette::inkDim },
    };

    // One after the other, 12 px apart.
    auto x = 95.0f;

    for (const auto& t : texts)
    {
        // The box is 4 px wider than the text, but x moves on by the measured width alone, so the
        // extra room does not widen the gap to the next text.
        const auto w = vx03ui::stringWidth (font, t.text);
        vx03ui::drawWholeText (g, t.text, { x, 495.0f, w + 4.0f, 14.0f }, font, t.colour, juce::Justification::centredLeft);

        x += w + 12.0f;
    }
}

// Turns the meters' state into what the drawing functions take. Both drawMeters and meterPicture
// go through here, so the picture that is compared and the one that is drawn cannot drift apart; a
// change to a reading belongs here and not in either of them.
VX03AudioProcessorEditor::MeterReadings VX03AudioProcessorEditor::meterReadings() const
{
    const auto compressorIn = compressToggle.getToggleState();

    // -48 dBFS at the bottom of the ladder, +3 dBFS at the top; dark while no audio arrives.
    const auto toLadder = [] (float db) { return juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 51.0f); };

    MeterReadings r;
    // The right scale for gain reduction is the VU meter's, where less is to the left: a grNeedle
    // of 6 is passed on as -6.
    r.leftValue = lowLiftLayout ? meters.liftNeedle : -meters.grNeedle;
    // With the compressor out, the left LED stays dark whatever its hold count says, and the
    // needle is drawn at half strength but still moves.
    r.leftLed = compressorIn && (lowLiftLayout ? meters.liftLedHold : meters.leftLedHold) > 0;
    r.leftAlpha = compressorIn ? 1.0f : 0.5f;
    r.rightValue = meters.vuNeedle;
    r.rightLed = meters.rightLedHold > 0;
    // A peak of -18 dBFS comes to 30 / 51, about 0.59 of the ladder. Anything at or below -48
    // gives 0 and anything at or above +3 gives 1.
    r.ladderLevel = display.audioPresent ? toLadder (meters.inputPeak) : 0.0f;
    r.ladderHold = display.audioPresent ? toLadder (meters.inputHold) : 0.0f;
    return r;
}

namespace
{
    // Steps of 1/64 device pixel along the arc that the needle's tip draws.
    constexpr float stepsPerPixel = 64.0f;

    // Reduces a needle to values that can be compared exactly: its position in whole steps, its
    // alpha as the byte used for drawing, and its LED. The exact angle goes along for working out
    // areas and for telling when the needle has stopped.
    ShownNeedle shownNeedle (const vx03ui::MeterGeometry& m, bool liftScale, float value, float alpha, bool led,
                             float pixelScale)
    {
        const auto angle = vx03ui::meterNeedleAngle (liftScale, value);
        // Angle times radius is the length of the arc, here in steps. With a radius of 150 and a
        // pixel scale of 2 a radian is 162 * 2 * 64 = 20736 steps, so 0.5 rad is step 10368. The
        // count depends on pixelScale, so needles can only be compared when both were made at the
        // same scale.
        const auto stepsPerRadian = (m.radius + 12.0f) * pixelScale * stepsPerPixel;
        return { m.hasScale() ? juce::roundToInt (angle * stepsPerRadian) : 0, vx03ui::alphaByte (alpha), led, angle };
    }

    // The needle's pieces where it was and where it is, as one rectangle: JUCE clips every fill
    // of a paint to each rectangle of the region, so a few larger ones cost less than many small.
    juce::Rectangle<int> needleSweep (const vx03ui::MeterGeometry& m, float from, float to)
    {
        return vx03ui::needleArea (m, from).getBounds().getUnion (vx03ui::needleArea (m, to).getBounds());
    }

    // Adds the areas to repaint for one meter and brings shown up to date. Three needles are
    // involved: shown is the one last asked to be drawn, checked the one at the previous check,
    // and now the current one. Because now is compared with shown, moves too small to draw add up
    // from check to check until they count; against checked alone, a slowly creeping needle would
    // never be redrawn.
    void addNeedleChange (juce::RectangleList<int>& areas, const vx03ui::MeterGeometry& m, std::optional<ShownNeedle>& shown,
                          const ShownNeedle& checked, const ShownNeedle& now)
    {
        if (! shown.has_value())
        {
            // Nothing is known of what the screen holds here, so the whole face goes in and the
            // finer comparisons are skipped.
            areas.addWithoutMerging (vx03ui::faceArea (m));
            shown = now;
            return;
        }

        // A needle that came to a stop less than a step from where it was drawn is drawn once
        // more where it rests, so that a still picture is exactly what a paint shows.
        const auto settledElsewhere = now.angle == checked.angle && now.angle != shown->angle;

        // The LED is recorded apart from the needle, so that a blink repaints only its small area.
        // Copying all of now here would mark a needle as drawn that has not been.
        if (shown->led != now.led)
        {
            areas.addWithoutMerging (vx03ui::peakLedArea (m));
            shown->led = now.led;
        }

        // The needle as drawn stays in shown until it is drawn again.
        if (shown->needleDiffers (now) || settledElsewhere)
        {
            // The sweep has to be taken before shown is overwritten: it needs the old angle to
            // wipe the needle from where it was.
            areas.addWithoutMerging (needleSweep (m, shown->angle, now.angle));
            shown = now;
        }
    }

    // The ladder's well, which holds the segments' glow, and a pixel around it: a fill whose
    // edge meets the edge of the clip comes out a level lighter there in JUCE's renderer.
    juce::Rectangle<int> ladderArea (juce::Rectangle<float> ladder)
    {
        // For the ladder at (371, 236, 18, 168) this is (366, 231, 28, 178). drawMeters fills the
        // well 4 px around the ladder, so a larger well needs a larger margin here too.
        return ladder.expanded (5.0f).getSmallestIntegerContainer();
    }
}

// Describes what drawMeters would draw now, without drawing it. The areas, the left meter's scale
// and the right meter's full alpha have to match that method, or changes would be missed or
// repainted needlessly.
MeterPicture VX03AudioProcessorEditor::meterPicture (float pixelScale) const
{
    const auto r = meterReadings();

    MeterPicture picture;
    picture.left = shownNeedle (vx03ui::meterGeometry (leftMeterArea), lowLiftLayout, r.leftValue, r.leftAlpha, r.leftLed, pixelScale);
    picture.right = shownNeedle (vx03ui::meterGeometry (rightMeterArea), false, r.rightValue, 1.0f, r.rightLed, pixelScale);
    // The ladder is compared by its lit segments, not its levels, so a level that moves without
    // changing a segment costs no repaint.
    picture.ladder = vx03ui::litLadderSegments (r.ladderLevel, r.ladderHold);
    return picture;
}

float VX03AudioProcessorEditor::contentPixelScale() const
{
    // This takes in the transforms on the way up, and so the editor's own scaling. The peer's
    // platform factor adds the display's; before the content is in a window there is no peer, and
    // the result leaves that factor out.
    auto scale = juce::Component::getApproximateScaleFactorForComponent (&content);

    if (auto* peer = content.getPeer())
        scale *= (float) peer->getPlatformScaleFactor();

    return scale;
}

// Returns what has to be repainted to get from shown to now, in the content's coordinates, and
// records it in shown as done. The caller therefore has to repaint every area returned: one that
// is dropped stays stale on the screen until that part changes again or is forgotten.
juce::RectangleList<int> VX03AudioProcessorEditor::meterChanges (ShownMeters& shown, const MeterPicture& now) const
{
    juce::RectangleList<int> areas;
    addNeedleChange (areas, vx03ui::meterGeometry (leftMeterArea), shown.left, shown.checked.left, now.left);
    addNeedleChange (areas, vx03ui::meterGeometry (rightMeterArea), shown.right, shown.checked.right, now.right);

    // An empty optional differs from any value, so a ladder that was never shown or has been
    // forgotten is repainted here without a separate case.
    if (shown.ladder != now.ladder)
    {
        areas.addWithoutMerging (ladderArea (ledLadderArea));
        shown.ladder = now.ladder;
    }

    // Set last, because both needle checks above still read the previous picture from it.
    shown.checked = now;
    areas.clipTo (content.getLocalBounds());
    return areas;
}

void VX03AudioProcessorEditor::forgetShownMetersThatDiffer (juce::Graphics& g)
{
    // A paint that reaches a part and draws it otherwise than it was last asked to show leaves
    // what the screen holds there unknown: the next meter check repaints it whole.
    auto& shown = shownMeters;
    // With no part recorded there is nothing to forget, and the picture need not be worked out.
    if (! shown.left && ! shown.right && ! shown.ladder)
        return;

    // Uses the scale that the recorded steps were made at, not the present one: steps of two
    // scales would differ even for a needle that has not moved.
    const auto now = meterPicture (shown.pixelScale);

    const auto forget = [&g] (auto& part, const auto& drawn, juce::Rectangle<int> area, auto&& differs)
    {
        // All three conditions count. A part outside the clip is not touched by this paint, so its
        // record still holds; a part drawn just as recorded needs no second repaint.
        if (part.has_value() && differs (*part, drawn) && g.clipRegionIntersects (area))
            part.reset();
    };
    const auto needleDiffers = [] (const ShownNeedle& a, const ShownNeedle& b) { return a.differs (b); };

    forget (shown.left, now.left, vx03ui::faceArea (vx03ui::meterGeometry (leftMeterArea)), needleDiffers);
    forget (shown.right, now.right, vx03ui::faceArea (vx03ui::meterGeometry (rightMeterArea)), needleDiffers);
    forget (shown.ladder, now.ladder, ladderArea (ledLadderArea), [] (int a, int b) { return a != b; });
}

void VX03AudioProcessorEditor::drawMeters (juce::Graphics& g) const
{
    const auto r = meterReadings();

    // The same flag picks the scale in meterPicture. If the two disagreed, the recorded angle
    // would be that of another needle and the repainted area would miss the one drawn here.
    if (lowLiftLayout)
        vx03ui::drawVuMeter (g, leftMeterArea, r.leftValue, r.leftLed, r.leftAlpha);
    else
        vx03ui::drawNeedleMeter (g, leftMeterArea, r.leftValue, r.leftLed, {}, r.leftAlpha);

    vx03ui::drawNeedleMeter (g, rightMeterArea, r.rightValue, r.rightLed, {}, 1.0f);

    const auto& ladder = ledLadderArea;
    g.setColour (vx03ui::bezelDark);
    g.fillRoundedRectangle ({ ladder.getX() - 4.0f, ladder.getY() - 4.0f,
                              std::max (ladder.getWidth() + 8.0f, 0.0f), std::max (ladder.getHeight() + 8.0f, 0.0f) },
                            3.0f);

    vx03ui::drawLedLadder (g, ladder, r.ladderLevel, r.ladderHold, vx03ui::cream);
}

void VX03AudioProcessorEditor::drawMeterCaptions (juce::Graphics& g) const
{
    const auto font = captionFont (10.5f);
    const auto colour = vx03ui::Palette::inkStrong;
    // The meters end at 226 + 188 = 414, so the captions start at 420. The ladder's caption uses
    // the same top and not the ladder's own bottom, which keeps all three on one line.
    const auto top = leftMeterArea.getBottom() + 6.0f;

    const auto caption = [&] (const juce::String& text, juce::Rectangle<float> box)
    {
        vx03ui::drawWholeText (g, text, box, font, colour, juce::Justification::centred);
    };

    caption (lowLiftLayout ? "LIFT" : "GAIN REDUCTION", { leftMeterArea.getX(), top, leftMeterArea.getWidth(), 14.0f });
    // The box is 28 px wide and centred on the ladder, which at 18 px is too narrow for the text:
    // 371 + 9 - 14 gives 366 to 394.
    caption ("IN", { ledLadderArea.getX() + ledLadderArea.getWidth() / 2.0f - 14.0f, top, 28.0f, 14.0f });
    caption ("OUTPUT", { rightMeterArea.getX(), top, rightMeterArea.getWidth(), 14.0f });
}

void VX03AudioProcessorEditor::drawSectionHeaders (juce::Graphics& g) const
{
    struct Header { const char* text; juce::Rectangle<float> area; };

    // Built once and kept, which is fine for texts and places. A palette colour must not be stored
    // here, as it would stay at the set in force on the first paint.
    static const Header lowLift[] {
        { "COMPRESSION", { 30.0f, 164.0f, 172.0f, 9.0f } },
        { "CHARACTER",   { 216.0f, 164.0f, 162.0f, 9.0f } },
        { "RATIO",       { 392.0f, 164.0f, 217.0f, 9.0f } },
        { "RELEASE",     { 620.0f, 164.0f, 110.0f, 9.0f } },
    };
    static const Header topDown[] {
        { "COMPRESSION", { 30.0f, 382.0f, 84.0f, 9.0f } },
        { "CHARACTER",   { 132.0f, 382.0f, 186.0f, 9.0f } },
        { "RATIO",       { 336.0f, 382.0f, 230.0f, 9.0f } },
        { "GAIN",        { 584.0f, 382.0f, 146.0f, 9.0f } },
    };
    static const Header preset { "PRESET", { 430.0f, 456.0f, 300.0f, 9.0f } };

    // As with the knob captions, both lists need the same number of entries for this to compile.
    for (const auto& h : lowLiftLayout ? lowLift : topDown)
        vx03ui::drawSectionHeader (g, h.area, h.text, 1.0f);

    vx03ui::drawSectionHeader (g, preset.area, preset.text, 1.0f);
}

void VX03AudioProcessorEditor::drawChips (juce::Graphics& g) const
{
    const auto font = captionFont (8.5f);

    for (size_t i = 0; i < chips.size(); ++i)
    {
        const auto& chip = chips[i];
        const auto hovered = (int) i == hoveredChip && chip.kind != 0;
        // On the light set a chip's own colour gives way to inkStrong, unless it is cream: the
        // greyLight maker chip is greyLight only on the dark set. Hovering overrides both.
        auto colour = vx03ui::Palette::isLight && chip.colour != vx03ui::cream ? vx03ui::Palette::inkStrong : chip.colour;
        if (hovered)
            colour = vx03ui::Palette::ink;

        vx03ui::drawWholeText (g, chip.text, chip.bounds.toFloat(), font, colour, juce::Justification::centredLeft);

        if (hovered)
        {
            // 153 of 255 is 60 % opacity. The line lies 2 px above the chip's bottom and leaves
            // out the 2 px that layoutFooterChips added to the text's width.
            g.setColour (vx03ui::Palette::ink.withAlpha ((juce::uint8) 153));
            g.fillRect (chip.bounds.getX(), chip.bounds.getBottom() - 2, chip.bounds.getWidth() - 2, 1);
        }
    }
}

void VX03AudioProcessorEditor::Content::paintOverChildren (juce::Graphics&) {}

//==============================================================================
namespace
{
    // The chip of a kind other than 0 under an integer position: the last one in the list,
    // or the first, as asked; -1 for none.
    int chipAt (const std::vector<FooterChip>& chips, juce::Point<int> p, bool lastWins)
    {
        int found = -1;

        for (size_t i = 0; i < chips.size(); ++i)
        {
            if (chips[i].kind != 0 && chips[i].bounds.contains (p))
            {
                found = (int) i;
                if (! lastWins)
                    break;
            }
        }

        return found;
    }
}

void VX03AudioProcessorEditor::Content::mouseMove (const juce::MouseEvent& e)
{
    // JUCE gives the position in the content's own coordinates with its transform undone, so it
    // can be held against the chips' design pixels at any window size.
    const auto under = chipAt (editor.chips, e.getPosition(), true);

    // The mouse moves far more often than the chip under it changes, so the strip is repainted
    // only on entering or leaving a chip.
    if (under != editor.hoveredChip)
    {
        editor.hoveredChip = under;
        editor.repaintChipStrip();
    }

    setMouseCursor (under >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void VX03AudioProcessorEditor::Content::mouseUp (const juce::MouseEvent& e)
{
    // The place of release decides, so a press that is dragged off a chip before letting go opens
    // nothing.
    const auto clicked = chipAt (editor.chips, e.getPosition(), false);

    if (clicked >= 0 && editor.chips[(size_t) clicked].kind == 1)
        editor.openMakerPage();
}

// Held in a variable so that the way a page is opened can be replaced, for all editors at once
// since it is static. Setting it to an empty function is allowed: openMakerPage then opens
// nothing.
std::function<void (const juce::URL&)> VX03AudioProcessorEditor::urlOpener = [] (const juce::URL& url)
{
    url.launchInDefaultBrowser();
};

void VX03AudioProcessorEditor::openMakerPage()
{
    // withParameter returns a new URL each time and escapes the values when the address is put
    // together, so the version string needs no preparation here.
    const auto page = juce::URL (JucePlugin_ManufacturerWebsite)
                          .withParameter ("from", "ze-1")
                          .withParameter ("v", VX03_VERSION_STRING);

    // Whether a browser opened is not looked at: there is nothing more to do either way.
    if (urlOpener)
        urlOpener (page);
}
