/*
 * Draws key caps, segment tabs and whole components into off-screen canvases and checks single
 * pixels, so the sample positions follow from the cap and tab geometry. The selector tests use a
 * real JUCE parameter instead: a change to the parameter must show in the selector, and a click
 * must reach both the parameter and the selection. Palette::select changes colours that all
 * drawing shares, so it has to run before a widget is drawn and before a palette colour is read
 * for comparison.
 */
#include "EditorTestSupport.h"

#include "editor/Drawing.h"
#include "editor/Widgets.h"

using namespace editortest;
using vx03ui::Palette;

namespace
{
    // Declared ahead of the selector in each test that uses it, so the parameter host is destroyed
    // after the selector that was given its pointer.
    struct ChoiceHost : ParameterHost
    {
        explicit ChoiceHost (int initialIndex)
            : choice (addChoice ("colour", "Character", { "Warm", "Neutral", "Bite" }, initialIndex))
        {
        }

        juce::AudioParameterChoice* const choice;
    };

    // Cap of a 40 x 24 key that is up: x' = 0.5, y' = 0.5, w' = 39, h' = 21.5.
    constexpr float capCentreX = 0.5f + 39.0f / 2.0f;
    // The centre is (20, 11.25), which the int casts below turn into pixel (20, 11). The y depends
    // only on the 24 px height, so a wider key can reuse it; the x fits a 40 px key only.
    constexpr float capCentreY = 0.5f + 21.5f / 2.0f;
}

class EditorWidgets : public PaletteFixture {};

TEST_F (EditorWidgets, KnobIsSetUpAsTheEditorsRotary)
{
    vx03ui::Knob knob (true, "Lift");

    EXPECT_TRUE (knob.bipolar);
    EXPECT_TRUE ((bool) knob.getProperties()["bipolar"]);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    const auto rotary = knob.getRotaryParameters();
    // The angles are 1.25 pi and 2.75 pi. JUCE counts clockwise from the top, so the knob sweeps
    // 270 degrees from lower left to lower right, and the end goes past 2 pi to stay above the
    // start.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.9269909858703613f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.63938045501709f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.isTextBoxEditable());
    EXPECT_EQ (knob.getTextBoxWidth(), 86);
    EXPECT_EQ (knob.getTextBoxHeight(), 24);
    EXPECT_EQ (knob.getTooltip(), "Lift");

    vx03ui::Knob plain (false, {});
    // An absent property reads as a void var, which converts to false, so this holds whether false
    // was stored or nothing was.
    EXPECT_FALSE ((bool) plain.getProperties()["bipolar"]);
}

TEST_F (EditorWidgets, ArrowKeyColourFollowsStateAndPalette)
{
    struct Case { bool light, highlighted, enabled; juce::uint32 expected; };
    // The expected colours are literals rather than Palette members, so a changed palette entry
    // fails here instead of moving both sides of the comparison.
    const Case cases[] {
        { false, false, true,  0xffdfe4ea },   // resting, dark palette
        { true,  false, true,  0xff3f3a33 },   // resting, light palette: inkStrong
        { false, true,  true,  0xffe4e0d6 },   // highlighted: ink
        { true,  true,  true,  0xff23201c },
        { false, false, false, 0xff94908a },   // disabled: inkDim, even when highlighted
        { true,  true,  false, 0xff6a6358 },
    };

    for (const auto& c : cases)
    {
        Palette::select (c.light);

        for (const auto step : { -1, 1 })
        {
            Canvas canvas (40, 24);
            vx03ui::drawKeyCap (canvas.g, { 0.0f, 0.0f, 40.0f, 24.0f }, "PREV", c.highlighted, false,
                                c.enabled, 0, false, step, 9.5f, juce::Colour (0xffff3b2f));

            // Inside the triangle near its base; the tip side stays the key's face.
            const auto baseX = (int) (capCentreX - 2.0f * (float) step);
            // Step 1 samples x 18 and 28, step -1 samples 22 and 12. An arrow drawn the wrong way
            // round would put its colour on the second of each pair.
            const auto tipSideX = (int) (capCentreX + 8.0f * (float) step);
            EXPECT_TRUE (coloursNear (canvas.at (baseX, (int) capCentreY), juce::Colour (c.expected), 3))
                << "light " << c.light << " highlighted " << c.highlighted << " enabled " << c.enabled << " step " << step;
            EXPECT_FALSE (coloursNear (canvas.at (tipSideX, (int) capCentreY), juce::Colour (c.expected), 12))
                << "arrow points the other way, step " << step;
        }
    }
}

TEST_F (EditorWidgets, KeyCapBodyShadowAndPressedOffset)
{
    for (const auto light : { false, true })
    {
        Palette::select (light);

        Canvas up (40, 24), down (40, 24);
        // The two calls differ only in the fifth argument, which holds the key down. No text is
        // passed, so no label can cover the sampled column 20.
        vx03ui::drawKeyCap (up.g, { 0.0f, 0.0f, 40.0f, 24.0f }, {}, false, false, true, 0, false, 0, 9.5f, {});
        vx03ui::drawKeyCap (down.g, { 0.0f, 0.0f, 40.0f, 24.0f }, {}, false, true, true, 0, false, 0, 9.5f, {});

        // The bottom of the body gradient is keyFace; the shadow shows below the cap (which
        // ends at y 22) down to y 23.5.
        EXPECT_TRUE (coloursNear (up.at (20, 20), Palette::keyFace, 6));
        EXPECT_TRUE (coloursNear (up.at (20, 22), Palette::keyShadow, 2));
        // Row 23 spans y 23 to 24 and the shadow ends at 23.5, so it covers half the pixel: 0.5 x
        // 255 is about 128.
        EXPECT_NEAR (up.at (20, 23).getAlpha(), 128, 2);

        // Held down, the cap moves 1 px lower and covers row 22; the shadow does not move.
        EXPECT_FALSE (coloursNear (down.at (20, 22), Palette::keyShadow, 12));
        EXPECT_NEAR (down.at (20, 23).getAlpha(), 128, 2);
        // The cap's top edge moves from 0.5 to 1.5, so it no longer covers the lower half of row
        // 0.
        EXPECT_LT (down.at (20, 0).getAlpha(), up.at (20, 0).getAlpha()) << "the top row empties";
    }
}

TEST_F (EditorWidgets, KeyLedFollowsIsLitOrToggleState)
{
    const juce::Colour accent (0xffff3b2f);
    const juce::Colour ledOff (0xff3a2a28);

    // Paints onto a fresh canvas at each call, so an earlier LED state cannot show through.
    // Painting directly also needs no window and no repaint message.
    auto ledPixel = [] (zv::Key& key)
    {
        Canvas c (80, 24);
        key.paintEntireComponent (c.g, false);
        return c.at (14, (int) capCentreY);     // the LED sits at x' + 13
    };

    zv::Key key ("LEARN", 1, 0);
    key.setBounds (0, 0, 80, 24);
    EXPECT_TRUE (coloursNear (ledPixel (key), ledOff, 3)) << "unset isLit follows the toggle state (off)";

    key.setToggleState (true, juce::dontSendNotification);
    // The key's accent has not been assigned yet, so this also pins its default colour.
    EXPECT_TRUE (coloursNear (ledPixel (key), accent, 3));

    // The toggle state is still on here, so a dark LED can only come from the callback.
    key.isLit = [] { return false; };
    EXPECT_TRUE (coloursNear (ledPixel (key), ledOff, 3)) << "isLit overrides the toggle state";

    key.isLit = [] { return true; };
    key.accent = vx03ui::signalGreen;
    EXPECT_TRUE (coloursNear (ledPixel (key), vx03ui::signalGreen, 3));

    EXPECT_EQ (key.getName(), "LEARN");
    EXPECT_EQ (key.getButtonText(), "LEARN");
    EXPECT_EQ (key.textHeight, 9.5f);
}

TEST_F (EditorWidgets, SegmentTabsShowLedsOnlyAbove16Pixels)
{
    const juce::StringArray labels { "WARM", "NEUTRAL", "BITE" };
    auto selectFirst = [] (int i) { return i == 0; };

    // Scans columns 0 to 53, a third of the width, which holds the first tab, the only one
    // selected. Any red found there is taken as the LED, so the labels must not be red themselves.
    auto countRedPixels = [&] (int height)
    {
        Canvas c (162, height);
        vx03ui::drawSegmentTab (c.g, { 0.0f, 0.0f, 162.0f, (float) height }, labels, selectFirst, -1, 8.0f);

        int red = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 54; ++x)
                if (const auto p = c.at (x, y); p.getRed() > 200 && p.getGreen() < 120)
                    ++red;
        return red;
    };

    EXPECT_EQ (countRedPixels (16), 0);
    EXPECT_GT (countRedPixels (17), 4);
}

TEST_F (EditorWidgets, SegmentTabGapsFollowHeight)
{
    const juce::StringArray labels { "A", "B", "C" };
    auto none = [] (int) { return false; };

    // Gaps are 3 px up to 22 px high (tabs 52 px wide), 5 px above (tabs 50.67 px).
    Canvas narrowGaps (162, 22);
    // Three tabs share what two gaps leave: (162 - 2 x 3) / 3 = 52, so the second tab starts at 55
    // and column 56 is inside it.
    vx03ui::drawSegmentTab (narrowGaps.g, { 0.0f, 0.0f, 162.0f, 22.0f }, labels, none, -1, 8.0f);
    EXPECT_EQ (narrowGaps.at (53, 12).getAlpha(), 0);     // the gap 52..55
    EXPECT_EQ (narrowGaps.at (56, 12).getAlpha(), 255);

    Canvas wideGaps (162, 23);
    // One more pixel of height gives (162 - 2 x 5) / 3 = 50.67, and the second tab starts at
    // 55.67. Column 57 is clear of its blended left edge.
    vx03ui::drawSegmentTab (wideGaps.g, { 0.0f, 0.0f, 162.0f, 23.0f }, labels, none, -1, 8.0f);
    EXPECT_EQ (wideGaps.at (53, 12).getAlpha(), 0);       // the gap 50.67..55.67
    EXPECT_EQ (wideGaps.at (54, 12).getAlpha(), 0);
    EXPECT_EQ (wideGaps.at (57, 12).getAlpha(), 255);

    Canvas empty (50, 20);
    vx03ui::drawSegmentTab (empty.g, { 0.0f, 0.0f, 50.0f, 20.0f }, {}, none, -1, 8.0f);
    EXPECT_EQ (empty.at (25, 10).getAlpha(), 0);
}

TEST_F (EditorWidgets, ChoiceSelectorShowsTheParametersOptionAtOnce)
{
    ChoiceHost host (2);
    vx03ui::ChoiceSelector selector (host.choice, { "WARM", "NEUTRAL", "BITE" }, "Voicing");

    EXPECT_EQ (selector.selectedIndex, 2);
    EXPECT_EQ (selector.hoverIndex, -1);
    EXPECT_FALSE (selector.dimmed);
    EXPECT_EQ (selector.getTooltip(), "Voicing");
    // The title comes from the parameter's name, the tooltip from the constructor argument.
    EXPECT_EQ (selector.getTitle(), "Character");

    // A change from anywhere else (host, preset, undo) reaches the selector.
    *host.choice = 0;
    // Checked straight after the write, with no message loop run in between, so the selector has
    // to be updated within the assignment itself.
    EXPECT_EQ (selector.selectedIndex, 0);
    // This call takes a normalised value: index 1 of the range 0 to 2 becomes 0.5.
    host.choice->setValueNotifyingHost (host.choice->convertTo0to1 (1.0f));
    EXPECT_EQ (selector.selectedIndex, 1);
}

TEST_F (EditorWidgets, ChoiceSelectorHitTestSplitsWidthEvenly)
{
    ChoiceHost host (0);
    vx03ui::ChoiceSelector selector (host.choice, { "WARM", "NEUTRAL", "BITE" }, {});
    selector.setSize (162, 22);

    // Each segment is 162 / 3 = 54 px wide and owns its left edge: 53.9 is segment 0, 54.0 is
    // segment 1. Positions outside the selector clamp to the nearest end, so 162 gives 2 and not
    // 3.
    const std::pair<float, int> cases[] {
        { -5.0f, 0 }, { 0.0f, 0 }, { 53.9f, 0 }, { 54.0f, 1 }, { 107.9f, 1 },
        { 108.0f, 2 }, { 161.99f, 2 }, { 162.0f, 2 }, { 1.0e9f, 2 },
    };

    for (const auto& [x, expected] : cases)
        EXPECT_EQ (selector.segmentAt (x), expected) << "x " << x;

    selector.setSize (0, 22);
    EXPECT_EQ (selector.segmentAt (10.0f), 0) << "a selector with no width still gives a valid segment";
}

TEST_F (EditorWidgets, ChoiceSelectorClickIsOneGestureAndTheParameterDrivesTheSelection)
{
    ChoiceHost host (0);
    vx03ui::ChoiceSelector selector (host.choice, { "WARM", "NEUTRAL", "BITE" }, {});
    selector.setSize (162, 22);

    GestureLog log;
    host.choice->addListener (&log);

    // 130 / 54 is 2.4, so the click lands in segment 2. The log must show a single value change
    // enclosed by one gesture, which a host records as one edit.
    selector.mouseDown (mouseAt (selector, 130.0f, 10.0f));
    EXPECT_EQ (log.events, "[v]");
    EXPECT_EQ (host.choice->getIndex(), 2);
    EXPECT_EQ (selector.selectedIndex, 2);

    // Hover follows the segment and clears on exit.
    selector.mouseMove (mouseAt (selector, 60.0f, 10.0f));
    EXPECT_EQ (selector.hoverIndex, 1);
    // The exit position lies past the right edge, where segmentAt would clamp to 2, so leaving
    // must clear the hover without a hit test.
    selector.mouseExit (mouseAt (selector, 200.0f, 10.0f));
    EXPECT_EQ (selector.hoverIndex, -1);

    // The parameter keeps a plain pointer to the log, which is destroyed before the host. The
    // checks above are EXPECTs because a failing ASSERT would return before this line.
    host.choice->removeListener (&log);
}

TEST_F (EditorWidgets, ChoiceSelectorWithoutLabelsIgnoresClicksAndDrawsNothing)
{
    ChoiceHost host (1);
    vx03ui::ChoiceSelector selector (host.choice, {}, {});
    selector.setSize (100, 22);

    GestureLog log;
    host.choice->addListener (&log);

    // No segments at all gives -1, unlike a selector with labels but no width, which gives 0.
    EXPECT_EQ (selector.segmentAt (50.0f), -1);
    selector.mouseDown (mouseAt (selector, 50.0f, 10.0f));
    selector.mouseMove (mouseAt (selector, 50.0f, 10.0f));
    EXPECT_EQ (log.events, "");
    EXPECT_EQ (host.choice->getIndex(), 1);
    EXPECT_EQ (selector.hoverIndex, -1);

    Canvas c (100, 22);
    selector.paintEntireComponent (c.g, false);
    EXPECT_EQ (c.at (50, 11).getAlpha(), 0);

    host.choice->removeListener (&log);
}

TEST_F (EditorWidgets, DimmedSelectorIsFaded)
{
    ChoiceHost host (0);
    vx03ui::ChoiceSelector selector (host.choice, { "WARM", "NEUTRAL", "BITE" }, {});
    selector.setSize (162, 22);

    // Two canvases are needed: a faded selector painted over the opaque one would still read as
    // opaque.
    Canvas normal (162, 22), faded (162, 22);
    selector.paintEntireComponent (normal.g, false);
    selector.dimmed = true;
    selector.paintEntireComponent (faded.g, false);

    EXPECT_EQ (normal.at (80, 15).getAlpha(), 255);
    EXPECT_NEAR (faded.at (80, 15).getAlpha(), 115, 2);  // 0.45 of opaque
}
