/*
 * Holds the whole editor to tables of expected values: which controls show, what they are bound
 * to, their tooltips, their places and how the window opens, scales, paints and closes. Tests open
 * their own editor on the fixture's processor and mostly move it on by calling tick() by hand, so
 * the order is to set processor state or the clock, open, tick, then check. Geometry lives in a
 * 760 x 540 design space: controls keep their design bounds, and the Content's transform scales
 * them by the window width over 760. The tooltip test is the one that needs a display, and it
 * takes over the tooltip window's timer to choose when it looks.
 */
#include "EditorTestFixture.h"

#include <algorithm>
#include <set>

using namespace editortest;
using Editor = VX03AudioProcessorEditor;

namespace
{
    // The getter is a plain function pointer, which a lambda without captures converts to, so the
    // table exists before any editor and serves whichever one a test opens.
    struct KnobBinding { const char* id; vx03ui::Knob& (*knob) (Editor&); };
    // The return type is spelled out because a lambda would otherwise deduce a plain Knob and try
    // to return a copy instead of the editor's own member.
    #define KNOB(id, member) { id, [] (Editor& e) -> vx03ui::Knob& { return e.member; } }

    // Holds sixteen knobs, of which eight are visible in this layout. The hidden ones, such as
    // weight and attack, must stay bound to their parameters too.
    const KnobBinding knobBindings[] {
        KNOB ("input", inputKnob),             KNOB ("weight", weightKnob),
        KNOB ("output", outputKnob),           KNOB ("attack", attackKnob),
        KNOB ("release", releaseKnob),         KNOB ("sidechain", sidechainKnob),
        KNOB ("mix", mixKnob),                 KNOB ("threshold", thresholdKnob),
        KNOB ("upThreshold", upThresholdKnob), KNOB ("upFloor", upFloorKnob),
        KNOB ("upRange", upRangeKnob),         KNOB ("upRatio", upRatioKnob),
        KNOB ("upFocus", upFocusKnob),         KNOB ("upRelease", upReleaseKnob),
        KNOB ("upHpf", upHpfKnob),             KNOB ("upMix", upMixKnob),
    };
    #undef KNOB

    // Keeps the lines in the order they were written, so tests can compare positions to prove
    // which event came first.
    juce::StringArray editorLines (const TraceCapture& trace)
    {
        juce::StringArray result;
        for (auto& m : trace.messages())
            if (m.startsWith ("editor: "))
                result.add (m);
        return result;
    }
}

// Leaves the opening to each test, so that a saved width, meter readings or a clock can be put in
// place before the editor exists.
class PluginEditor : public EditorFixture {};

//==============================================================================
TEST_F (PluginEditor, CreateEditorOpensHiddenOnTheBackgroundWithItsTimerRunning)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (processor->getActiveEditor(), editor.get());
    EXPECT_FALSE (editor->content.isVisible());
    // The content has its full design size while still hidden, so the reveal needs no new layout.
    EXPECT_EQ (editor->content.getBounds(), juce::Rectangle<int> (0, 0, 760, 540));
    EXPECT_TRUE (editor->isTimerRunning());
    // At 16 ms the timer asks for 62.5 ticks a second.
    EXPECT_EQ (editor->getTimerInterval(), 16);
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->look);
    EXPECT_TRUE (editor->getWantsKeyboardFocus());

    const auto image = render (*editor);
    // The centre and a point near the corner both show the background colour, which proves that
    // nothing of the hidden content is painted.
    EXPECT_EQ (image.getPixelAt (380, 270), juce::Colour (0xff222428));
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff222428));
}

TEST_F (PluginEditor, FirstTickShowsTheContentWhenTheFontsAreWarm)
{
    auto editor = openEditor();
    // With the fonts ready one tick has to be enough, with no waiting time at all.
    tick (*editor);

    EXPECT_TRUE (editor->contentRevealed);
    EXPECT_TRUE (editor->content.isVisible());

    const auto lines = editorLines (trace);
    EXPECT_FALSE (lines.contains ("editor: fonts still warming after 1.5 s; showing the window anyway"));
    // The end of this line is taken from readPreloadStatus() instead of being written out, so the
    // check does not depend on what the status happens to be.
    EXPECT_TRUE (lines.contains ("editor: text input context unchanged (no window yet); background preload: "
                                 + vx03ui::readPreloadStatus()));
    EXPECT_TRUE (lines.contains ("editor: fonts warm after 0 ms waiting; showing the window"));
}

TEST_F (PluginEditor, ContentWaitsForTheFontsAtMostOneAndAHalfSeconds)
{
    // Declared before the editor, so the warm-up counts as running from the editor's first moment
    // to its last.
    WarmupHeldRunning warming;
    double now = 1000.0;
    // The editor reads its time from this variable, so the test passes 1.5 seconds by assignment
    // instead of by sleeping.
    Editor::millisecondClock = [&now] { return now; };

    auto editor = openEditor();

    // The wait starts at 1000, so its limit falls at 2500. At 2499.9 only 1499.9 ms have passed
    // and the content must still be hidden.
    for (const auto t : { 1000.0, 1800.0, 2499.9 })
    {
        now = t;
        tick (*editor);
        EXPECT_FALSE (editor->content.isVisible()) << t;
    }

    // Exactly 1500 ms: the limit itself already reveals the content.
    now = 2500.0;
    tick (*editor);
    EXPECT_TRUE (editor->content.isVisible());

    const auto lines = editorLines (trace);
    // Both lines are written when the wait runs out, the warning first. indexOf gives -1 for a
    // missing line, so requiring the first index to be at least 0 and the second to be greater
    // proves that both are there and in order.
    const auto late = lines.indexOf ("editor: fonts still warming after 1.5 s; showing the window anyway");
    const auto shown = lines.indexOf ("editor: fonts warm after 1500 ms waiting; showing the window");
    ASSERT_GE (late, 0);
    EXPECT_GT (shown, late);

    // Revealed once: later ticks write no more of these lines.
    now = 4000.0;
    tick (*editor);
    EXPECT_EQ (editorLines (trace).size(), lines.size());
}

//==============================================================================
TEST_F (PluginEditor, ShowsExactlyTheUpwardControls)
{
    auto editor = openEditor();
    auto& e = *editor;

    // Comparing sets of addresses catches an extra visible control as well as a missing one.
    // Hidden children of the content are left out of the comparison.
    const std::set<juce::Component*> expected {
        &e.upThresholdKnob, &e.upFloorKnob, &e.upRangeKnob, &e.upFocusKnob, &e.upHpfKnob, &e.upMixKnob,
        &e.inputKnob, &e.outputKnob, &e.compressToggle, &e.learnKey, &e.colourSelector,
        &e.ratioKeys[0], &e.ratioKeys[1], &e.ratioKeys[2], &e.ratioKeys[3], &e.releaseKeys[0], &e.releaseKeys[1],
        &e.prevKey, &e.presetWindow, &e.nextKey,
    };

    std::set<juce::Component*> visible;
    for (auto* child : e.content.getChildren())
        if (child->isVisible())
            visible.insert (child);

    EXPECT_EQ (visible, expected);

    // These are members of the editor but have no parent component, so they cannot appear in its
    // window.
    for (auto* orphan : std::initializer_list<juce::Component*> { &e.outKey, &e.inKey, &e.display, &e.layerSelector })
        EXPECT_EQ (orphan->getParentComponent(), nullptr);

    // The mode keys are different: they are children with real bounds, merely invisible, so they
    // have a place in the layout without being shown.
    for (auto* modeKey : { &e.topDownKey, &e.lowLiftKey })
    {
        EXPECT_EQ (modeKey->getParentComponent(), &e.content);
        EXPECT_FALSE (modeKey->isVisible());
        EXPECT_FALSE (modeKey->getBounds().isEmpty());
    }

    // The corner resizer and the tooltip window belong to the editor, so they are not scaled.
    int resizers = 0;
    for (auto* child : e.getChildren())
        resizers += dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (resizers, 1);
    EXPECT_EQ (e.tooltipWindow.getParentComponent(), &e);
    EXPECT_TRUE (e.lowLiftLayout);
}

TEST_F (PluginEditor, NoControlTakesTheKeyboardFocusOnAClick)
{
    auto editor = openEditor();

    // A std::function is used because the lambda calls itself to walk the whole component tree,
    // starting with the editor.
    std::function<void (juce::Component&)> check = [&] (juce::Component& c)
    {
        // Text editors need the focus to be typed in, so they are exempt, but their children are
        // still visited.
        if (dynamic_cast<juce::TextEditor*> (&c) == nullptr)
        {
            EXPECT_FALSE (c.getMouseClickGrabsKeyboardFocus()) << c.getName() << " " << typeid (c).name();
        }
        for (auto* child : c.getChildren())
            check (*child);
    };
    check (*editor);
}

TEST_F (PluginEditor, KnobsAndParametersMoveEachOther)
{
    auto editor = openEditor();

    for (const auto& binding : knobBindings)
    {
        SCOPED_TRACE (binding.id);
        auto& knob = binding.knob (*editor);
        auto& param = parameter (binding.id);
        const auto& range = param.getNormalisableRange();

        // A parameter with steps rounds what it is given, so the target is made a legal value
        // first. In a range of 0 to 10 with step 1, for example, 0.33 gives 3.3 and snaps to 3;
        // without this the comparison below could fail on rounding alone.
        const auto towards = range.snapToLegalValue (range.convertFrom0to1 (0.3f));
        // The synchronous notification updates the parameter before the next line reads it. An
        // asynchronous one would need the message loop.
        knob.setValue (towards, juce::sendNotificationSync);
        EXPECT_NEAR (plain (binding.id), towards, 1e-4f);

        // Lies at another point of the range than the knob's present value, so the knob has to
        // move to pass.
        const auto back = range.snapToLegalValue (range.convertFrom0to1 (0.7f));
        param.setValueNotifyingHost (param.convertTo0to1 (back));
        EXPECT_NEAR (knob.getValue(), back, 1e-4);

        EXPECT_EQ (knob.getTitle(), param.getName (32));
    }

    editor->compressToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (plain ("compress"), 0.0f);
    parameter ("compress").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (editor->compressToggle.getToggleState());

    // The host interface takes values from 0 to 1, so choice index 2 is converted before it is
    // sent.
    parameter ("colour").setValueNotifyingHost (parameter ("colour").convertTo0to1 (2.0f));
    EXPECT_EQ (editor->colourSelector.selectedIndex, 2);

    // One parameter feeds two components, the glyph and the selector, and both must follow it.
    parameter ("gainMode").setValueNotifyingHost (parameter ("gainMode").convertTo0to1 (0.0f));
    EXPECT_EQ (editor->linkGlyph.modeIndex, 0);
    EXPECT_EQ (editor->gainModeSelector.selectedIndex, 0);
}

TEST_F (PluginEditor, DoubleClickOrAltClickResetsAKnobAsOneGesture)
{
    auto editor = openEditor();
    auto& knob = editor->upThresholdKnob;
    auto& param = parameter ("upThreshold");
    const auto defaultPlain = param.convertFrom0to1 (param.getDefaultValue());

    // Runs one way of clicking from the same start. The parameter is first moved to -50, and the
    // ASSERT makes sure this is not the default, as a reset without a change would prove nothing.
    const auto reset = [&] (auto&& click)
    {
        param.setValueNotifyingHost (param.convertTo0to1 (-50.0f));
        ASSERT_NE (plain ("upThreshold"), defaultPlain);

        GestureLog log;
        // Added after the move to -50, so the log holds what the click causes and nothing else. It
        // is removed before the local log goes out of scope.
        param.addListener (&log);
        click();
        param.removeListener (&log);

        EXPECT_EQ (log.events, "[v]");
        EXPECT_NEAR (plain ("upThreshold"), defaultPlain, 1e-4f);
    };

    // The alt-click is sent as press and release, since a gesture begun on the press must also be
    // closed. The double click is sent as its single event.
    reset ([&] { knob.mouseDown (mouseAt (knob, 30.0f, 30.0f, juce::ModifierKeys::altModifier));
                 knob.mouseUp (mouseAt (knob, 30.0f, 30.0f, juce::ModifierKeys::altModifier)); });
    reset ([&] { knob.mouseDoubleClick (mouseAt (knob, 30.0f, 30.0f)); });
}

// Every tooltip word for word, shown or hidden, and no control with a tip outside the table.
TEST_F (PluginEditor, ControlsCarryTheirTooltips)
{
    auto editor = openEditor();
    auto& e = *editor;

    // The cast to a reference throws if a listed component cannot give tooltips, so such an entry
    // fails the test instead of comparing an empty text.
    const auto tipOf = [] (juce::Component& c) { return dynamic_cast<juce::TooltipClient&> (c).getTooltip(); };

    const juce::String ratioKeyTip ("How hard it lifts below the Threshold. 1:1.5 is gentle; 1:4 is strong.");
    const juce::String releaseKeyTip ("How fast the lift lets go. AUTO follows the material; "
                                      "FAST (150 ms) brings up the room between hits.");
    // Keyed by component address. Hidden and parentless controls are listed as well, because their
    // texts are set whether or not they show.
    const std::vector<std::pair<juce::Component*, juce::String>> tips {
        { &e.colourSelector, "Voicing of the Weight stage. Warm: mostly 2nd harmonic, rounded top. Neutral: balanced. "
                             "Bite: 3rd-order edge with upper-mid push." },
        { &e.harmonicPrint, "How much harmonic weight is being added right now, measured on the audio. "
                            "It grows as you drive harder and compress more." },
        { &e.ratioSelector, "Ratio above the threshold (the dashed line on the graph: drag it to move it). "
                            "SLAM over-compresses: loud hits push the level back down, with extra grit." },
        { &e.gainModeSelector, "Gain. LINK: Output follows Input in reverse, so driving harder doesn't get louder. "
                               "Fixed, safe to print.\nAUTO: Link plus slow loudness matching of the compression and "
                               "weight. Best for A/B, but it rides the level.\nOFF: Output only." },
        { &e.attackKnob, "How fast it grabs. 0.5 ms catches the front of a hit; turn up to let the crack through." },
        { &e.releaseKnob, "Recovery speed. Sustained compression eases out on a longer, programme-dependent tail." },
        { &e.sidechainKnob, "Keeps low end out of the detector, so kick and bass stop pumping everything else." },
        { &e.mixKnob, "Parallel blend of the compression. Weight still applies to the whole signal." },
        { &e.thresholdKnob, "Where the compression starts, in dBFS after Input. Lower it to compress more without "
                            "adding drive; push Input to hit it harder and add weight." },
        { &e.inputKnob, "Drive into the threshold. More Input = more compression and more weight. "
                        "To compress more without adding drive, lower Threshold instead." },
        { &e.weightKnob, "Harmonic weight and body contour. Stays on with the compressor out; zero is clean." },
        { &e.outputKnob, "Output trim, after Match Level." },
        { &e.upThresholdKnob, "Lifting starts below this level. Press LEARN and it's set for you." },
        { &e.upFloorKnob, "Below this, nothing is lifted, so hiss, hum and bleed stay down." },
        { &e.upRangeKnob, "The most it will ever lift, in dB. Start around 6 to 10." },
        { &e.upRatioKnob, "How hard it lifts below the Threshold. 1:2 is gentle; 1:4 is strong." },
        { &e.upFocusKnob, "What gets lifted: towards ATTACK, the start of each note or hit; towards SUSTAIN, the tail and room." },
        { &e.upReleaseKnob, "How fast the lift lets go. AUTO follows the material." },
        { &e.upHpfKnob, "Keeps low end out of the detector, so a kick or bass doesn't stop the lift." },
        { &e.upMixKnob, "Blend of the lifted signal with the original." },
        { &e.outKey, "Right-hand meter shows the output level (0 VU = -18 dBFS)." },
        { &e.inKey, "Right-hand meter shows the level going into the compressor, after Input (0 VU = -18 dBFS)." },
        { &e.prevKey, "Previous preset" },
        { &e.nextKey, "Next preset" },
        { &e.presetWindow, "Presets: starting points for each source. Input and Output are left alone." },
        { &e.compressToggle, "Compressor in/out. With it out, Weight and Character still shape the sound." },
        { &e.topDownKey, "Top Down: turns the loud parts down (a compressor)." },
        { &e.lowLiftKey, "Low Lift: brings the quiet parts up and leaves the loud ones alone (upward compression).\n"
                         "Switching starts it from scratch: settings don't carry over between Top Down and Low Lift." },
        { &e.ratioKeys[0], ratioKeyTip },
        { &e.ratioKeys[1], ratioKeyTip },
        { &e.ratioKeys[2], ratioKeyTip },
        { &e.ratioKeys[3], ratioKeyTip },
        { &e.releaseKeys[0], releaseKeyTip },
        { &e.releaseKeys[1], releaseKeyTip },
        { &e.learnKey, "Play the part for a few seconds, including its quiet gaps. "
                       "It listens and sets Threshold and Floor for you." },
        // The two companions that set their own.
        { &e.linkGlyph, "Input and Output linked: driving harder doesn't get louder. "
                        "Click to switch Link on or off (Auto is in the GAIN keys)." },
        { &e.layerSelector, "Choose what the display draws: gain reduction, the driven input, the output." },
    };

    std::set<juce::Component*> listed;
    for (const auto& [component, text] : tips)
    {
        EXPECT_EQ (tipOf (*component), text) << component->getTitle() << " " << component->getName();
        listed.insert (component);
    }
    // The set drops repeats, so a component entered twice makes the two sizes differ.
    EXPECT_EQ (listed.size(), tips.size());

    // A knob's text box repeats its knob's tip; every other tip giver in the Content is listed.
    std::function<void (juce::Component&)> check = [&] (juce::Component& c)
    {
        // Labels are passed over here because they serve as the knobs' text boxes.
        if (dynamic_cast<juce::TooltipClient*> (&c) != nullptr && dynamic_cast<juce::Label*> (&c) == nullptr)
        {
            EXPECT_EQ (listed.count (&c), 1u) << typeid (c).name() << " at " << c.getBounds().toString();
        }
        for (auto* child : c.getChildren())
            check (*child);
    };
    // The walk starts below the content, so the editor's own children, such as its tooltip window
    // and corner resizer, are not asked for a table entry.
    for (auto* child : e.content.getChildren())
        check (*child);
}

// The hidden level display drives the processor's own "input" and "threshold": a drag on its
// threshold line moves the threshold alone, a drag elsewhere in its plot the input alone.
TEST_F (PluginEditor, LevelDisplayDrivesTheInputAndThresholdParameters)
{
    auto editor = openEditor();
    auto& display = editor->display;
    // Compared by address: the display must hold the processor's own parameter objects, not others
    // with equal values.
    EXPECT_EQ (display.inputParameter, &parameter ("input"));
    EXPECT_EQ (display.thresholdParameter, &parameter ("threshold"));

    // Never given bounds in this system; at 400 x 250 its plot is (40, 10, 350, 220).
    display.setSize (400, 250);
    render (display);
    // Margins of 40 left, 10 top, 10 right and 20 bottom leave 350 x 220 of the 400 x 250.
    const juce::Rectangle<float> plot (40.0f, 10.0f, 350.0f, 220.0f);
    // The threshold line is found by the display's own copy of the level. No tick brings that copy
    // up to date in this test, so it is set by hand before the press.
    display.thresholdDb = plain ("threshold");

    const auto lineY = vx03ui::Display::levelToY (display.thresholdDb, plot);
    display.mouseDown (mouseAt (display, 100.0f, lineY));
    // Uses the display's own level-to-height mapping to aim at -12 dB, so the result checks the
    // drag and not a second formula.
    display.mouseDrag (mouseAt (display, 100.0f, vx03ui::Display::levelToY (-12.0f, plot)));
    display.mouseUp (mouseAt (display, 100.0f, vx03ui::Display::levelToY (-12.0f, plot)));
    EXPECT_NEAR (plain ("threshold"), -12.0f, 1e-4f);
    EXPECT_EQ (plain ("input"), 0.0f);

    // Moves the line to where the parameter now stands, so that the next press is judged against
    // the right place and lands off the line.
    display.thresholdDb = -12.0f;
    display.mouseDown (mouseAt (display, 200.0f, 200.0f));
    // 22 of the plot's 220 pixels is a tenth, and 4.8 dB for a tenth means that the plot spans 48
    // dB. The threshold must stay at -12 throughout.
    display.mouseDrag (mouseAt (display, 200.0f, 178.0f));   // a tenth of the plot up: 4.8 dB
    display.mouseUp (mouseAt (display, 200.0f, 178.0f));
    EXPECT_NEAR (plain ("input"), 4.8f, 1e-4f);
    EXPECT_NEAR (plain ("threshold"), -12.0f, 1e-4f);
}

//==============================================================================
TEST_F (PluginEditor, SavedWidthSizesTheWindow)
{
    // Zero and negative widths fall back to the design width; others are held between 570 and
    // 1520, which is 0.75 to 2 times 760. The height is width x 540 / 760 rounded to a whole
    // pixel: 589 gives exactly 418.5 and ends at 418, while 761 gives 540.7 and ends at 541.
    const struct { int saved, width, height; } cases[] {
        { 0, 760, 540 }, { -5, 760, 540 }, { 400, 570, 405 }, { 589, 589, 418 }, { 761, 761, 541 }, { 2000, 1520, 1080 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);
        processor->setUiWidth (c.saved);
        auto editor = openEditor();

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        // The corrected width is written back, so a saved 400 reads 570 once an editor has opened.
        EXPECT_EQ (processor->getUiWidth(), c.width);
        EXPECT_EQ (editor->content.getTransform(), juce::AffineTransform::scale ((float) c.width / 760.0f));
        // The content's own bounds stay at the design size at every width; the scaling is in its
        // transform alone.
        EXPECT_EQ (editor->content.getBounds(), juce::Rectangle<int> (0, 0, 760, 540));
    }
}

TEST_F (PluginEditor, ResizingKeepsTheWidthForTheNextEditor)
{
    {
        // The inner scope closes this editor before the next one opens, so the width can reach it
        // through the processor and by no other way.
        auto editor = openEditor();
        editor->setSize (1000, 710);
        EXPECT_EQ (processor->getUiWidth(), 1000);

        // A host that ignores the aspect ratio: the Content follows the width alone.
        editor->setSize (1140, 900);
        EXPECT_EQ (editor->getLocalArea (&editor->content, editor->content.getLocalBounds().toFloat()),
                   juce::Rectangle<float> (0.0f, 0.0f, 1140.0f, 810.0f));

        // No width: no singular transform, and the width kept is the last real one.
        const auto transform = editor->content.getTransform();
        // A width of 0 would make the scale 0, a transform with no inverse, so both the transform
        // and the saved width must keep what 1140 gave them.
        editor->setSize (0, 0);
        EXPECT_EQ (editor->content.getTransform(), transform);
        EXPECT_EQ (processor->getUiWidth(), 1140);
    }

    auto next = openEditor();
    EXPECT_EQ (next->getWidth(), 1140);
    EXPECT_EQ (next->getHeight(), 810);
}

//==============================================================================
namespace
{
    using ControlOf = juce::Component& (*) (Editor&);
    // One row of the layout table: a name for failure messages, a getter that works on any editor,
    // and the rectangle in design coordinates.
    struct Placed { const char* name; ControlOf of; juce::Rectangle<float> design; };

    // A control of the editor by member name.
    #define CONTROL(member) #member, [] (Editor& e) -> juce::Component& { return e.member; }

    // Includes the two hidden mode keys, which are laid out all the same. Within the rows
    // positions are easy to verify by arithmetic: the ratio keys are 52 wide and start 55 apart
    // (392, 447, 502, 557), which leaves a gap of 3.
    const Placed placements[] {
        { CONTROL (upThresholdKnob), {  29,  50,  66, 83 } },
        { CONTROL (upFloorKnob),     { 113,  50,  66, 83 } },
        { CONTROL (upRangeKnob),     { 197,  50,  66, 83 } },
        { CONTROL (upMixKnob),       { 282,  52,  64, 79 } },
        { CONTROL (upHpfKnob),       { 414,  52,  64, 79 } },
        { CONTROL (upFocusKnob),     { 494,  46,  72, 91 } },
        { CONTROL (inputKnob),       { 581,  50,  66, 83 } },
        { CONTROL (outputKnob),      { 665,  50,  66, 83 } },
        { CONTROL (compressToggle),  {  30, 178,  84, 22 } },
        { CONTROL (learnKey),        { 118, 178,  84, 22 } },
        { CONTROL (colourSelector),  { 216, 178, 162, 22 } },
        { CONTROL (ratioKeys[0]),    { 392, 178,  52, 22 } },
        { CONTROL (ratioKeys[1]),    { 447, 178,  52, 22 } },
        { CONTROL (ratioKeys[2]),    { 502, 178,  52, 22 } },
        { CONTROL (ratioKeys[3]),    { 557, 178,  52, 22 } },
        { CONTROL (releaseKeys[0]),  { 620, 178,  54, 22 } },
        { CONTROL (releaseKeys[1]),  { 676, 178,  54, 22 } },
        { CONTROL (topDownKey),      { 294, 458, 118, 22 } },
        { CONTROL (lowLiftKey),      { 294, 484, 118, 22 } },
        { CONTROL (prevKey),         { 430, 470,  28, 24 } },
        { CONTROL (presetWindow),    { 464, 470, 232, 24 } },
        { CONTROL (nextKey),         { 702, 470,  28, 24 } },
    };
    #undef CONTROL

    // Goes through the content's transform, so the result is where the control lies in the window.
    // Floats keep the fractions that the scaling produces.
    juce::Rectangle<float> inEditor (Editor& editor, juce::Component& control)
    {
        return editor.getLocalArea (&control, control.getLocalBounds().toFloat());
    }
}

// Runs the layout test once per window width, which GetParam() supplies.
class EditorLayout : public EditorFixture,
                     public ::testing::WithParamInterface<int> {};

TEST_P (EditorLayout, ControlsSitAtTheirDesignPlacesScaledByTheWidth)
{
    const auto width = GetParam();
    processor->setUiWidth (width);
    auto editor = openEditor();
    const auto scale = (float) width / 760.0f;

    for (const auto& p : placements)
    {
        SCOPED_TRACE (p.name);
        auto& control = p.of (*editor);
        // The untransformed bounds must match the table exactly at every width, because resizing
        // must not move controls within the content.
        EXPECT_EQ (control.getBounds().toFloat(), p.design);

        // At width 570 the scale is 0.75, so a knob at x = 29 is expected at 21.75. The small
        // tolerance below covers float rounding.
        const auto expected = p.design * scale;
        const auto actual = inEditor (*editor, control);
        EXPECT_NEAR (actual.getX(), expected.getX(), 1e-3f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 1e-3f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-3f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-3f);
    }
}

// The widths are scales of 0.75, 1, 1.5 and 2. The generated names, such as Width570, keep to the
// letters and digits that GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P (Widths, EditorLayout, ::testing::Values (570, 760, 1140, 1520),
                          [] (const ::testing::TestParamInfo<int>& width) { return "Width" + std::to_string (width.param); });

TEST_F (PluginEditor, AtWidth1140TheFocusKnobAndColourSelectorSitWhereTheyShould)
{
    processor->setUiWidth (1140);
    auto editor = openEditor();

    // Written out as numbers to stand apart from the formula above: at 1.5 times, x 494 becomes
    // 741 and height 91 becomes 136.5.
    EXPECT_EQ (inEditor (*editor, editor->upFocusKnob), juce::Rectangle<float> (741.0f, 69.0f, 108.0f, 136.5f));
    EXPECT_EQ (inEditor (*editor, editor->colourSelector), juce::Rectangle<float> (324.0f, 267.0f, 243.0f, 33.0f));
}

TEST_F (PluginEditor, KnobsCarryTheirPlacementAndAnEditableTextBox)
{
    auto editor = openEditor();
    auto& focus = editor->upFocusKnob;

    // A missing property would convert to 0 here, so these checks also prove that both properties
    // were set.
    EXPECT_EQ ((int) focus.getProperties()["dia"], 62);
    EXPECT_EQ ((int) focus.getProperties()["cy"], 80);

    auto& input = editor->inputKnob;
    EXPECT_EQ (input.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    // The text box is as wide as the knob's own 66 pixels in the layout table.
    EXPECT_EQ (input.getTextBoxWidth(), 66);
    EXPECT_EQ (input.getTextBoxHeight(), 20);
    EXPECT_TRUE (input.isTextBoxEditable());
}

TEST_F (PluginEditor, PanelAreasAndFooterChipAreLaidOut)
{
    auto editor = openEditor();

    // The panel leaves a margin of 4 on every side of 760 x 540. The ladder sits midway between
    // the meters: they end at 360 and begin at 400, and it spans 371 to 389, 11 from each.
    EXPECT_EQ (editor->outerPanelArea, juce::Rectangle<float> (4, 4, 752, 532));
    EXPECT_EQ (editor->leftMeterArea, juce::Rectangle<float> (60, 226, 300, 188));
    EXPECT_EQ (editor->rightMeterArea, juce::Rectangle<float> (400, 226, 300, 188));
    EXPECT_EQ (editor->ledLadderArea, juce::Rectangle<float> (371, 236, 18, 168));

    ASSERT_EQ (editor->chips.size(), 1u);
    const auto& chip = editor->chips.front();
    EXPECT_EQ (chip.text, "MORE FROM QUOR AUDIO");
    EXPECT_EQ (chip.colour, vx03ui::greyLight);
    EXPECT_EQ (chip.kind, 1);
    // The right edge lines up with the NEXT key, which ends at 702 + 28 = 730. The chip's width
    // comes with its text, so it has a lower limit instead of an exact value.
    EXPECT_EQ (chip.bounds.getRight(), 730);
    EXPECT_EQ (chip.bounds.getY(), 502);
    EXPECT_EQ (chip.bounds.getHeight(), 16);
    EXPECT_GT (chip.bounds.getWidth(), 60);
    EXPECT_EQ (editor->hoveredChip, -1);
}

TEST_F (PluginEditor, ModeRequestsKeepTheOneLayout)
{
    auto editor = openEditor();
    // Moved to 0.9 of its range so that a reset to the default can be told from no change.
    parameter ("upRange").setValueNotifyingHost (0.9f);
    const auto before = plain ("upRange");

    // Requesting mode 1 leaves the parameters alone, while requesting mode 0 further down resets
    // upRange to its default.
    editor->requestMode (1);
    EXPECT_EQ (plain ("upRange"), before);

    std::vector<juce::Rectangle<int>> bounds;
    for (auto* child : editor->content.getChildren())
        bounds.push_back (child->getBounds());

    // Set to a real index so that the fall to -1 can be seen, which marks the shown name as out of
    // date.
    editor->shownProgram = 4;
    editor->requestMode (0);

    EXPECT_NEAR (plain ("upRange"), parameter ("upRange").convertFrom0to1 (parameter ("upRange").getDefaultValue()), 1e-4f);
    EXPECT_EQ (plain ("mode"), 0.0f);
    EXPECT_EQ (editor->shownProgram, -1);
    EXPECT_TRUE (editor->lowLiftLayout);

    size_t i = 0;
    // Relies on the children keeping their order, since the saved bounds are matched to them by
    // position.
    for (auto* child : editor->content.getChildren())
        EXPECT_EQ (child->getBounds(), bounds[i++]);
}

TEST_F (PluginEditor, ProgramsCanBeSelectedAndListed)
{
    auto editor = openEditor();

    editor->shownProgram = 0;
    editor->setProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (editor->shownProgram, -1);

    juce::PopupMenu menu;
    // The arguments after the menu are the item's program and the current one. The item id is the
    // program plus 1, and the tick appears where the two are equal: 0 against 3 gives id 1
    // unticked, 3 against 3 gives id 4 ticked.
    editor->addProgramItem (menu, 0, 3);
    editor->addProgramItem (menu, 3, 3);

    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 1);
    EXPECT_EQ (items.getItem().text, processor->getProgramName (0));
    EXPECT_FALSE (items.getItem().isTicked);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 4);
    EXPECT_EQ (items.getItem().text, processor->getProgramName (3));
    EXPECT_TRUE (items.getItem().isTicked);
    EXPECT_TRUE (items.getItem().isEnabled);
}

// Needs no fixture, because stepPeakHold is static and works on the values passed to it alone.
TEST (EditorPeakHold, HoldsNinetyStepsThenFalls)
{
    // A level at or above the hold takes it over and clears the count. Below it the count goes up
    // first, so 89 becomes 90 and still holds, while 90 becomes 91 and falls by 0.5. In the last
    // case 0.0 - 0.5 would pass below the level, so the hold stops at -0.2.
    const struct { float level, hold; int ticks; float expectedHold; int expectedTicks; } cases[] {
        { 5.0f,   3.0f,  40, 5.0f,  0 },    // a higher level takes the hold
        { 3.0f,   3.0f,  40, 3.0f,  0 },    // reaching it counts as rising
        { -10.0f, 0.0f,  89, 0.0f,  90 },   // still held
        { -10.0f, 0.0f,  90, -0.5f, 91 },   // the 91st step below falls
        { -0.2f,  0.0f,  90, -0.2f, 91 },   // never below the level
    };

    for (const auto& c : cases)
    {
        // The function changes hold and ticks in place, and the table is const, so it gets copies.
        auto hold = c.hold;
        auto ticks = c.ticks;
        VX03AudioProcessorEditor::stepPeakHold (c.level, hold, ticks, 0.5f);
        EXPECT_FLOAT_EQ (hold, c.expectedHold) << c.level << " " << c.ticks;
        EXPECT_EQ (ticks, c.expectedTicks) << c.level << " " << c.ticks;
    }
}

//==============================================================================
TEST_F (PluginEditor, OpeningDiscardsMeterReadingsGatheredWhileClosed)
{
    // Fills the meters with no editor open, ending with 172,800,000 samples, an hour at 48 kHz.
    // Without the discard, the first reading would average over all of it.
    auto& meters = processor->getMeters();
    meters.raiseInputPeak (-3.0f);
    meters.raiseOutputPeak (-1.0f);
    meters.raiseLift (9.0f);
    meters.raiseGainReduction (4.0f);
    meters.addSamples (48000u * 3600u);
    for (int ch = 0; ch < 2; ++ch)
        meters.addSums (ch, 1000.0, 1000.0);

    auto editor = openEditor();

    // No tick has run since the editor opened, so it is the opening itself that cleared the
    // readings. Peaks return to -120 dB, lift and gain reduction to 0.
    const auto left = meters.peek();
    EXPECT_EQ (left.inputPeakDb, -120.0f);
    EXPECT_EQ (left.outputPeakDb, -120.0f);
    EXPECT_EQ (left.liftPeakDb, 0.0f);
    EXPECT_EQ (left.gainReductionDb, 0.0f);
    EXPECT_EQ (left.sampleCount, 0u);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (left.inputSumSquares[ch], 0.0);
        EXPECT_EQ (left.outputSumSquares[ch], 0.0);
    }
}

TEST_F (PluginEditor, LifeWritesItsTraceLinesInOrder)
{
    auto editor = openEditor();
    tick (*editor);
    // Destroys the editor while the processor and the trace live on, so the closing lines can
    // still be read.
    editor.reset();

    const auto lines = editorLines (trace);
    ASSERT_GE (lines.size(), 6);
    EXPECT_EQ (lines[0], "editor: creating");
    EXPECT_EQ (lines[1], "editor: constructor body starts");
    EXPECT_EQ (lines[2], "editor: constructor done");
    EXPECT_EQ (lines[3], "editor: created");
    // The last two are counted from the end, because the number of lines the tick writes in
    // between is left open.
    EXPECT_EQ (lines[lines.size() - 2], "editor: closed");
    EXPECT_EQ (lines[lines.size() - 1], "editor: fully destroyed");
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
}

//==============================================================================
TEST_F (PluginEditor, RendersAtTheDesignWidthAndAtTwiceIt)
{
    juce::Image images[2];
    int i = 0;

    for (const auto width : { 760, 1520 })
    {
        processor->setUiWidth (width);
        // Lives for one pass of the loop, so the second width is read by a new editor rather than
        // reached by resizing.
        auto editor = openEditor();

        // Revealed, with the needles come to rest (no audio plays).
        for (int ticks = 0; ticks < 100; ++ticks)
            tick (*editor);
        ASSERT_TRUE (editor->content.isVisible());

        images[i] = render (*editor);
        EXPECT_GT (writeSheet (images[i], "editor-" + juce::String (width) + ".png").getSize(), 20000);
        ++i;
    }

    // The revealed Content, not the editor's background, fills both pictures to the corners.
    for (const auto& image : images)
        for (const auto& corner : { juce::Point<int> (1, 1), juce::Point<int> (image.getWidth() - 2, 1), juce::Point<int> (1, image.getHeight() - 2) })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y), juce::Colour (0xff0f0f10)) << corner.toString();

    // One picture at two scales: each 2 x 2 block of the wide one, averaged, is the narrow
    // one's pixel, but along edges that antialiasing draws otherwise (0.25 % of the picture
    // here; the whole picture half a design pixel off leaves 2.5 %).
    int differing = 0;
    for (int y = 0; y < images[0].getHeight(); ++y)
        for (int x = 0; x < images[0].getWidth(); ++x)
        {
            // Pixel (x, y) here covers the block from (2x, 2y) to (2x + 1, 2y + 1) in the picture
            // of twice the width.
            const auto small = images[0].getPixelAt (x, y);
            int sum[3] {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const auto c = images[1].getPixelAt (2 * x + dx, 2 * y + dy);
                    sum[0] += c.getRed();
                    sum[1] += c.getGreen();
                    sum[2] += c.getBlue();
                }
            // Dividing each sum by 4 gives the block's mean per channel; the channel that is
            // furthest off decides, and more than 40 of 255 counts as different.
            const int d = std::max ({ std::abs (sum[0] / 4 - small.getRed()), std::abs (sum[1] / 4 - small.getGreen()),
                                      std::abs (sum[2] / 4 - small.getBlue()) });
            differing += d > 40 ? 1 : 0;
        }
    // 760 x 540 / 250 is 1641 pixels, or 0.4 % of the picture: above the 0.25 % that edges cause
    // and far below the 2.5 % of a shifted picture.
    EXPECT_LT (differing, images[0].getWidth() * images[0].getHeight() / 250);
}

//==============================================================================
// A tip shows once the mouse has stayed 650 ms on a control (not JUCE's 700).

class EditorTooltipOnScreen : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (! haveDisplay())
            GTEST_SKIP() << "no display; run under xvfb-run";
    }
};

TEST_F (EditorTooltipOnScreen, TipShowsAfterTheMouseStaysSixHundredAndFiftyMilliseconds)
{
    auto editor = openEditor();
    auto& e = *editor;

    // The window's own timer looks every 123 ms, too coarse to tell 650 ms from 700, so the
    // test stops it before it has seen anything and looks itself, at moments of its choosing.
    // The timer is a private base of the window; a C-style cast is the conversion to it that
    // the language allows.
    auto& tipTimer = *(juce::Timer*) &e.tooltipWindow;
    tipTimer.stopTimer();

    showOnDesktop (e);
    e.toFront (true);
    // Lets the message loop show the window and run the timer that reveals the content, as the
    // keys must be visible to be hovered.
    pump (100);
    ASSERT_TRUE (e.contentRevealed);

    std::uint32_t start = 0;
    const auto elapsed = [&start] { return juce::Time::getMillisecondCounter() - start; };   // also refreshes the clock the window reads
    // Reading the time comes first, because the callback works from the clock value which that
    // call refreshes. The callback then decides whether the tip shows, and the result is read at
    // once.
    const auto look = [&] { elapsed(); tipTimer.timerCallback(); return e.tooltipWindow.isVisible(); };

    // A late wake-up can miss the moments that tell the delays apart; then it tries again.
    bool told = false;
    for (int attempt = 0; attempt < 5 && ! told; ++attempt)
    {
        // Alternates between two keys, so each new attempt brings the mouse to another component
        // and the window starts its wait afresh.
        auto& key = attempt % 2 == 0 ? e.prevKey : e.nextKey;
        const auto at = centreIn (e, key);
        juce::Desktop::getInstance().setMousePosition (e.localPointToGlobal (at).toInt());
        mouseThroughWindow (e, at);

        // Taken just before the first look, so the window's own count starts no earlier than this
        // one.
        start = juce::Time::getMillisecondCounter();
        ASSERT_FALSE (look());   // the window sees the mouse arrive

        while (elapsed() < 600)
            juce::Thread::sleep (5);
        // If the sleep overran past 640 ms, the tip may rightly be about to show, so the check
        // that it is still hidden is left out.
        if (elapsed() <= 640)
        {
            EXPECT_FALSE (look()) << elapsed() << " ms";
        }

        while (elapsed() < 660)
            juce::Thread::sleep (1);
        // Read before the look, so it tells which delay the answer can stand for.
        const auto when = elapsed();
        const bool shown = look();
        // Up to 695 ms a visible tip proves a delay shorter than 700. Later than that, either
        // delay could have shown it, so the attempt does not count and the loop tries again.
        if (when <= 695)
        {
            EXPECT_TRUE (shown) << when << " ms";
            told = true;
        }

        e.tooltipWindow.hideTip();
        juce::Thread::sleep (520);   // past the window's 500 ms in which a new tip shows at once
    }
    // Fails if all five attempts woke too late, so a slow machine cannot pass the test without
    // having measured anything.
    EXPECT_TRUE (told);
}
