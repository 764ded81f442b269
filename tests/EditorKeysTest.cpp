/*
 * Drives the editor's keys by calling their click handlers or keyPressed directly, then reads the
 * outcome back from lit states, parameter values, recorded gestures, the undo history and trace
 * lines. Tests that count undo steps or trace lines first clear the history or note the lines
 * already there, so that only the action under test is measured. The on-screen tests at the end
 * open a desktop window and send mouse and key input through it, because keyboard focus exists
 * only there.
 */
#include "EditorTestFixture.h"

using namespace editortest;
using Editor = VX03AudioProcessorEditor;

namespace
{
    // Matches by prefix, so "undo (nothing to undo)" counts as well as a plain "undo". The order
    // of the messages is kept, which makes the last entry the latest.
    juce::StringArray undoLines (const TraceCapture& trace)
    {
        juce::StringArray result;
        for (auto& m : trace.messages())
            if (m.startsWith ("undo") || m.startsWith ("redo"))
                result.add (m);
        return result;
    }
}

class EditorKeys : public OpenEditorFixture
{
protected:
    quor::ParamUndo& history() { return *processor->getUndo(); }
};

//==============================================================================
TEST_F (EditorKeys, RatioKeysLightTheNearestRatioOnALogScale)
{
    // The boundaries lie at the geometric means: 1.732, 2.449 and 3.464.
    const struct { float ratio; int lit; } cases[] {
        { 1.2f, 0 }, { 1.6f, 0 }, { 1.73f, 0 },
        { 1.74f, 1 }, { 2.0f, 1 }, { 2.4f, 1 }, { 2.44f, 1 },
        { 2.45f, 2 }, { 2.5f, 2 }, { 3.46f, 2 },
        { 3.47f, 3 }, { 4.0f, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        setPlain ("upRatio", c.ratio);
        // Stops here if the parameter did not keep the ratio: 1.73 lies only 0.002 below the
        // boundary at 1.732, so a coarser step could move a case to the other side.
        ASSERT_NEAR (plain ("upRatio"), c.ratio, 1e-4f);

        // Comparing all four keys demands that exactly one is lit. Between 2 and 3 the boundary is
        // sqrt(2 * 3) = 2.449, so 2.45 lights key 2; a linear midpoint of 2.5 would still give key
        // 1.
        for (int key = 0; key < 4; ++key)
            EXPECT_EQ (editor->ratioKeys[(size_t) key].isLit(), key == c.lit) << editor->ratioKeys[(size_t) key].getButtonText();
    }
}

TEST_F (EditorKeys, ReleaseKeysShowAutoFromItsThreshold)
{
    // The threshold is inclusive: 999 ms still shows the first key, exactly 1000 ms the second.
    const struct { float releaseMs; bool autoLit; } cases[] { { 20.0f, false }, { 999.0f, false }, { 1000.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.releaseMs);
        setPlain ("upRelease", c.releaseMs);
        EXPECT_EQ (editor->releaseKeys[0].isLit(), ! c.autoLit);
        EXPECT_EQ (editor->releaseKeys[1].isLit(), c.autoLit);
    }
}

TEST_F (EditorKeys, EachKeyClickIsOneGestureAndOneUndoStep)
{
    using KeyOf = zv::Key& (*) (Editor&);
    // A lambda without captures converts to a plain function pointer, so the table can name a
    // member and have it looked up later in the editor under test.
    #define KEY(member) [] (Editor& e) -> zv::Key& { return e.member; }

    const struct { const char* name; KeyOf key; const char* id; float from, to; } cases[] {
        { "1:1.5", KEY (ratioKeys[0]), "upRatio", 1.2f, 1.5f },
        { "1:2",   KEY (ratioKeys[1]), "upRatio", 1.2f, 2.0f },
        { "1:3",   KEY (ratioKeys[2]), "upRatio", 1.2f, 3.0f },
        { "1:4",   KEY (ratioKeys[3]), "upRatio", 1.2f, 4.0f },
        { "FAST",  KEY (releaseKeys[0]), "upRelease", 1000.0f, 150.0f },
        { "AUTO",  KEY (releaseKeys[1]), "upRelease", 150.0f, 1000.0f },
        // A lit key still writes its value as a gesture, which moves nothing and leaves no step.
        { "AUTO while lit", KEY (releaseKeys[1]), "upRelease", 1000.0f, 1000.0f },
    };
    #undef KEY

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setPlain (c.id, c.from);
        // Without this, steps left from setting the start value or from earlier rows could satisfy
        // the undo below, and the final check for an empty history would fail.
        history().getUndoManager().clearUndoHistory();

        GestureLog log;
        auto& param = parameter (c.id);
        // Added after setPlain, so the log holds the click alone.
        param.addListener (&log);
        c.key (*editor).onClick();
        // Must come before the undo, which changes the parameter too, and before the log goes out
        // of scope while the parameter lives on.
        param.removeListener (&log);

        EXPECT_EQ (log.events, "[v]");
        EXPECT_NEAR (plain (c.id), c.to, 1e-4f);

        if (c.from != c.to)
        {
            EXPECT_TRUE (history().undo());
            EXPECT_NEAR (plain (c.id), c.from, 1e-4f);
        }

        // For 1.2 to 3.0 the undo above used up the single step, so a second finds nothing. For
        // the row that stays at 1000 this is the first undo, and it must already find nothing.
        EXPECT_FALSE (history().undo());
    }
}

TEST_F (EditorKeys, LearnKeyRequestsAndStaysLitUntilTheCaptureEnds)
{
    auto& learn = editor->learnKey;
    EXPECT_FALSE (learn.isLit());

    // No block runs here, so the request stays pending.
    auto& capture = processor->getLearn();
    learn.onClick();
    EXPECT_TRUE (capture.isRequested());
    EXPECT_TRUE (learn.isLit());
    learn.onClick();
    // A second click does not toggle the request off.
    EXPECT_TRUE (capture.isRequested());

    // Taken as the audio thread takes it: lit while the capture runs, dark when it ends.
    ASSERT_TRUE (capture.takeRequest());
    capture.start (1024);
    EXPECT_FALSE (capture.isRequested());
    // Lit covers two states, requested or running: the request is already gone here.
    EXPECT_TRUE (learn.isLit());

    const int histogram[vx03::LearnCapture::numBins] {};
    // Advances by the full length given to start, so one call ends the capture.
    capture.advance (1024, histogram);
    EXPECT_FALSE (learn.isLit());
}

TEST_F (EditorKeys, HiddenKeysAndLayerSelectorDriveTheirState)
{
    auto& e = *editor;
    e.timerCallback();   // revealed, so that the Content hears repaints
    auto* repaints = new RepaintRecorder (e.content);

    // Each meter-source click repaints the right meter, and only it.
    EXPECT_TRUE (e.outKey.isLit());
    EXPECT_FALSE (e.inKey.isLit());
    e.inKey.onClick();
    EXPECT_TRUE (e.meterSourceIsInput);
    EXPECT_TRUE (e.inKey.isLit());
    EXPECT_FALSE (e.outKey.isLit());
    e.rightMeterArea = { 400.4f, 226.6f, 299.6f, 188.2f };   // x, y, width and height each rounded
    e.outKey.onClick();
    EXPECT_FALSE (e.meterSourceIsInput);
    // The first area comes from the inKey click with the initial meter area, the second from the
    // outKey click with the changed one. There 226.6 rounds to 227 and 188.2 to 188, while the
    // enclosing integer rectangle would start at 226 and be 189 high.
    EXPECT_EQ (repaints->areas, (std::vector<juce::Rectangle<int>> { { 400, 226, 300, 188 }, { 400, 227, 300, 188 } }));
    // A JUCE component owns its cached image, so this frees the one it held; repaints must not be
    // read after it.
    e.content.setCachedComponentImage (nullptr);

    EXPECT_FALSE (e.topDownKey.isLit());
    EXPECT_TRUE (e.lowLiftKey.isLit());

    // The mode in use: the request returns before it touches anything.
    setPlain ("upRange", 3.0f);
    const auto mode = plain ("mode");
    // A planted value, like the range of 3: a request that went ahead would show by disturbing one
    // of them.
    e.shownProgram = 4;
    e.lowLiftKey.onClick();
    EXPECT_NEAR (plain ("upRange"), 3.0f, 1e-4f);
    EXPECT_EQ (plain ("mode"), mode);
    EXPECT_EQ (e.shownProgram, 4);

    // The flags are set directly, so onChange has to be called by hand to pass them on to the
    // display.
    e.layerSelector.layers[0] = false;
    e.layerSelector.layers[1] = true;
    e.layerSelector.layers[2] = false;
    e.layerSelector.onChange();
    EXPECT_FALSE (e.display.showGainReduction);
    EXPECT_TRUE (e.display.showInput);
    EXPECT_FALSE (e.display.showOutput);
}

//==============================================================================
namespace
{
    struct UndoKeyCase
    {
        // Becomes the test's name suffix, so it must be unique and made of letters, digits or
        // underscores.
        const char* name;
        juce::KeyPress key;
        bool withStep;      // 1:3 clicked from 2.0 first
        bool undoneFirst;   // and undone again, so there is something to redo
        // True even when the history is empty: the key is still consumed and not offered to other
        // components.
        bool handled;
        const char* line;   // the trace line written, or nullptr
        float ratioAfter;
    };

    constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;
    constexpr auto alt = juce::ModifierKeys::altModifier;

    const UndoKeyCase undoKeyCases[] {
        { "CtrlLowerZUndoes",        { 'z', ctrl, 0 },         true,  false, true,  "undo", 2.0f },
        { "CtrlUpperZUndoes",        { 'Z', ctrl, 0 },         true,  false, true,  "undo", 2.0f },
        { "CtrlShiftZRedoes",        { 'Z', ctrl | shift, 0 }, true,  true,  true,  "redo", 3.0f },
        { "CtrlAltZIsLeftAlone",     { 'Z', ctrl | alt, 0 },   true,  false, false, nullptr, 3.0f },
        { "PlainZIsLeftAlone",       { 'z', 0, 0 },            true,  false, false, nullptr, 3.0f },
        { "CtrlYIsLeftAlone",        { 'y', ctrl, 0 },         true,  false, false, nullptr, 3.0f },
        { "UndoWithNothingToUndo",   { 'z', ctrl, 0 },         false, false, true,  "undo (nothing to undo)", 2.0f },
        { "RedoWithNothingToRedo",   { 'z', ctrl | shift, 0 }, false, false, true,  "redo (nothing to redo)", 2.0f },
    };
}

class EditorUndoKeys : public EditorKeys,
                       public ::testing::WithParamInterface<UndoKeyCase> {};

TEST_P (EditorUndoKeys, GoThroughTheUndoHistoryWithATraceLine)
{
    const auto& c = GetParam();
    // Must leave no undo step itself, since the rows without a click expect nothing to undo.
    setPlain ("upRatio", 2.0f);

    if (c.withStep)
        editor->ratioKeys[2].onClick();
    if (c.undoneFirst)
    {
        ASSERT_TRUE (history().undo());
    }

    // Taken after the preparing undo, so a line written by that one is not counted.
    const auto linesBefore = undoLines (trace);

    EXPECT_EQ (editor->keyPressed (c.key), c.handled);
    EXPECT_NEAR (plain ("upRatio"), c.ratioAfter, 1e-4f);

    const auto lines = undoLines (trace);
    if (c.line == nullptr)
    {
        EXPECT_EQ (lines, linesBefore);
    }
    else
    {
        ASSERT_EQ (lines.size(), linesBefore.size() + 1);
        EXPECT_EQ (lines[lines.size() - 1], c.line);
    }
}

INSTANTIATE_TEST_SUITE_P (Keys, EditorUndoKeys, ::testing::ValuesIn (undoKeyCases),
                          [] (const ::testing::TestParamInfo<UndoKeyCase>& row) { return std::string (row.param.name); });

//==============================================================================
// The focus rule needs a window: a click anywhere hands the keyboard focus to the editor,
// so the undo keys reach it wherever the user clicked.

class EditorFocusOnScreen : public EditorFixture
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so no window is opened without
        // a display.
        EditorFixture::SetUp();
        if (! haveDisplay())
            GTEST_SKIP() << "no display; run under xvfb-run";
    }
};

TEST_F (EditorFocusOnScreen, ClickOnAControlGivesTheEditorTheKeysAndCtrlZUndoesTheDrag)
{
    WarmupHeldRunning warming;
    // Never advanced, so the editor's clock stands at 1000 ms however long pump runs.
    double now = 1000.0;
    Editor::millisecondClock = [&now] { return now; };

    auto editor = openEditor();
    auto& e = *editor;
    showOnDesktop (e);
    ASSERT_TRUE (e.isShowing());
    ASSERT_FALSE (e.contentRevealed);

    // Before the reveal a click moves nothing.
    clickThroughWindow (e, centreIn (e, e.upRangeKnob));
    // With true, focus on a child counts too, so neither the editor nor its controls have it.
    EXPECT_FALSE (e.hasKeyboardFocus (true));

    vx03ui::WarmupState::state = vx03ui::WarmupState::done;
    pump (100);
    ASSERT_TRUE (e.contentRevealed);

    // A drag on a knob: the focus goes to the editor, not to the knob.
    auto& knob = e.upRangeKnob;
    const auto before = plain ("upRange");
    const auto at = centreIn (e, knob);
    // A move without a button comes first, then the press, twelve drag steps of 5 px upwards and a
    // release at the last position, which adds no further movement.
    mouseThroughWindow (e, at);
    mouseThroughWindow (e, at, juce::ModifierKeys::leftButtonModifier);
    for (int dy = 5; dy <= 60; dy += 5)
        mouseThroughWindow (e, at.translated (0.0f, (float) -dy), juce::ModifierKeys::leftButtonModifier);
    mouseThroughWindow (e, at.translated (0.0f, -60.0f));

    ASSERT_GT (plain ("upRange"), before + 0.5f);
    EXPECT_TRUE (e.hasKeyboardFocus (false));
    EXPECT_FALSE (knob.hasKeyboardFocus (true));

    // Straight after the drag, before its step was posted: the key undoes it.
    EXPECT_TRUE (e.getPeer()->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_NEAR (plain ("upRange"), before, 1e-4f);
    EXPECT_EQ (undoLines (trace), juce::StringArray ("undo"));
}

TEST_F (EditorFocusOnScreen, TextFieldsKeepTheFocusTheyTake)
{
    auto editor = openEditor();
    auto& e = *editor;
    showOnDesktop (e);
    pump (100);
    ASSERT_TRUE (e.contentRevealed);

    auto& knob = e.upFloorKnob;
    knob.showTextBox();
    // The text editor sits two levels down, inside the knob's label, and is there to find once the
    // text box is shown.
    auto* field = [&]() -> juce::TextEditor*
    {
        for (auto* label : knob.getChildren())
            for (auto* child : label->getChildren())
                if (auto* text = dynamic_cast<juce::TextEditor*> (child))
                    return text;
        return nullptr;
    }();
    ASSERT_NE (field, nullptr);
    field->grabKeyboardFocus();
    ASSERT_TRUE (field->hasKeyboardFocus (false));

    clickThroughWindow (e, centreIn (e, *field));
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_FALSE (e.hasKeyboardFocus (false));

    // Passing true discards the edit; field must not be used afterwards.
    knob.hideTextBox (true);
}
