/*
 * Drives the level display and its companion widgets with synthetic mouse events and hand-fed
 * values, then checks parameter changes, gesture order, widget state and painted pixels. A host
 * object owns real parameters that the widgets point to, so a drag or click is judged by what
 * reaches the parameter and by the event string that a listener records. Painting goes into an
 * off-screen image whose pixels are sampled at computed positions, which ties many expectations to
 * fixed component sizes. The last test lays all widgets out on one sheet, writes it as an image
 * file and samples the same picture.
 */
#include "EditorTestSupport.h"

#include "editor/Display.h"
#include "editor/DisplayWidgets.h"
#include "editor/Drawing.h"

#include <cmath>

using namespace editortest;
using vx03ui::Display;

namespace
{
    // The parameters the widgets act on. A widget holds a pointer or reference into this object,
    // so the host has to be created first and destroyed last.
    struct DisplayHost : ParameterHost
    {
        juce::AudioParameterFloat* const input = addFloat ("input", "Input", { -24.0f, 24.0f, 0.1f }, 0.0f);
        // The last argument is the default that a double click has to bring back: -3 dB here, 0 dB
        // for the input.
        juce::AudioParameterFloat* const threshold = addFloat ("threshold", "Threshold", { -30.0f, 0.0f, 0.1f }, -3.0f);
        // Choice indices matter to the glyph tests: 0 is Off, 1 is Link and 2 is Auto. The default
        // of 2 is why a new glyph is expected to start at index 2.
        juce::AudioParameterChoice* const gainMode = addChoice ("gainMode", "Gain Mode", { "Off", "Link", "Auto" }, 2);
    };

    // JUCE parameters store a normalised 0 to 1 value, so this converts back to decibels or to a
    // choice index before comparing.
    float plainOf (juce::RangedAudioParameter& p)   { return p.convertFrom0to1 (p.getValue()); }

    // Notifies listeners but opens no gesture. Call it before adding a GestureLog, or the set-up
    // write would show in the recorded string.
    void setPlainOf (juce::RangedAudioParameter& p, float v)   { p.setValueNotifyingHost (p.convertTo0to1 (v)); }

    // Alpha has to exceed 40 of 255, so very faint paint does not count as ink.
    bool anyInk (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 40)
                    return true;
        return false;
    }

    // Green has to beat red by more than 10, so neutral greys and the warm tones of the threshold
    // do not count. The alpha floor is lower than in anyInk because a curve may be faint.
    bool anyGreen (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() > 20 && c.getGreen() > c.getRed() + 10)
                    return true;
            }
        return false;
    }

    // Uses a new canvas for each call, so nothing from an earlier state of the component remains.
    // The returned juce::Image shares reference-counted pixel data and therefore outlives the
    // canvas.
    juce::Image paintOf (juce::Component& c)
    {
        Canvas canvas (c.getWidth(), c.getHeight());
        c.paintEntireComponent (canvas.g, false);
        return canvas.image;
    }
}

// A 400 x 250 display: its plot is (40, 10, 350, 220), so 1 dB is 220 / 48 px.
class LevelDisplay : public PaletteFixture
{
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so the palette fixture has to be set up explicitly
        // before the display is painted.
        PaletteFixture::SetUp();
        display.inputParameter = host.input;
        display.thresholdParameter = host.threshold;
        display.setSize (400, 250);
        paintOf (display);
    }

    // The scale runs from +6 dB at the top to -42 dB at the foot. For -20 dB this gives 10 + 26 *
    // 220 / 48 = 129.17. The rectangle is written out by hand and has to change together with the
    // size set in SetUp.
    static float yOf (float db)   { return Display::levelToY (db, { 40.0f, 10.0f, 350.0f, 220.0f }); }

    // Members are destroyed in reverse order, so declaring the host first keeps the parameters
    // alive for as long as the display points to them.
    DisplayHost host;
    Display display;
};

TEST_F (LevelDisplay, RingsReadOldestFirstAcrossThePlot)
{
    // Five pushes more than the ring holds, so it wraps: with 360 slots, values 360 to 364
    // overwrite slots 0 to 4. Slot 5 then holds the oldest sample, 5, and is also the next to be
    // written.
    for (int i = 0; i < vx03ui::LevelHistory::size + 5; ++i)
        display.history.push ((float) i, -(float) i, 0.0f);

    auto& h = display.history;
    EXPECT_EQ (h.writeIndex, 5);
    EXPECT_EQ (h.oldestFirst (h.gainReduction, 0), 5.0f);
    EXPECT_EQ (h.oldestFirst (h.gainReduction, vx03ui::LevelHistory::size - 1), 364.0f);

    // writeIndex is the oldest slot after the wrap, so these two writes must come out as points 0
    // and 1. Both lie off the scale and are held to the plot's top, y = 10, and its foot, y = 230.
    h.input[(size_t) h.writeIndex] = 20.0f;         // oldest: above the scale
    h.input[(size_t) h.writeIndex + 1] = -100.0f;   // below it
    const auto points = display.levelHistoryPoints (h.input);
    ASSERT_EQ (points.size(), (size_t) vx03ui::LevelHistory::size);
    EXPECT_FLOAT_EQ (points.front().x, 40.0f);
    EXPECT_FLOAT_EQ (points.back().x, 390.0f);
    EXPECT_FLOAT_EQ (points[0].y, 10.0f);
    EXPECT_FLOAT_EQ (points[1].y, 230.0f);

    // Reduction hangs from the top: 0 dB there, 24 dB and more at the bottom.
    const auto gr = display.gainReductionHistoryPoints (h.gainReduction);
    // The oldest reduction is 5 dB, giving 10 + 220 * 5 / 24 = 55.83. The newest is 364 dB, far
    // past the 24 dB span, and is held to the foot.
    EXPECT_FLOAT_EQ (gr.front().y, 10.0f + 220.0f * 5.0f / 24.0f);
    EXPECT_FLOAT_EQ (gr.back().y, 230.0f);
}

TEST_F (LevelDisplay, ThresholdDragMovesInHalfDecibelsWithinItsRangeAsOneGesture)
{
    GestureLog log;
    // The log is a local while the parameter belongs to the fixture, so it has to be removed
    // before the test returns or the parameter would keep a dangling listener.
    host.threshold->addListener (&log);

    const auto lineY = yOf (display.thresholdDb);
    // Grabs 8 px below the line, inside the 9 px reach that the next test pins down.
    display.mouseDown (mouseAt (display, 100.0f, lineY + 8.0f));
    EXPECT_TRUE (display.draggingThreshold);

    const struct { float y; float expected; } drags[] {
        { 10.0f,   0.0f },      // +6 at the top of the plot, held to 0
        { 94.79f, -12.5f },     // -12.3 dB rounds to the nearest half
        { 1000.0f, -30.0f },    // far below: held to -30
    };
    for (const auto& d : drags)
    {
        display.mouseDrag (mouseAt (display, 100.0f, d.y));
        EXPECT_NEAR (plainOf (*host.threshold), d.expected, 1e-4f) << d.y;
    }

    display.mouseUp (mouseAt (display, 100.0f, 1000.0f));
    EXPECT_FALSE (display.draggingThreshold);
    // One bracket pair around three value changes: the press opens the gesture without a change of
    // its own, each drag adds one v and the release closes it. A host can then record the whole
    // drag as a single edit.
    EXPECT_EQ (log.events, "[vvv]");
    // The threshold drag must not also move the input, which shares the same plot area.
    EXPECT_EQ (plainOf (*host.input), 0.0f);

    host.threshold->removeListener (&log);
}

TEST_F (LevelDisplay, ThresholdLineCanBeGrabbedOverTheLabelsButNotWithTheCompressorOut)
{
    const auto lineY = yOf (display.thresholdDb);

    // The reach starts at x = 40 - 44 = -4 and ends at the plot's right edge, 390, both included.
    // Vertically 9 px still counts and 9.5 px does not.
    EXPECT_TRUE (display.isNearThresholdLine ({ -4.0f, lineY - 9.0f }));    // 44 px left of the plot
    EXPECT_TRUE (display.isNearThresholdLine ({ 390.0f, lineY }));          // its right edge
    EXPECT_FALSE (display.isNearThresholdLine ({ -4.5f, lineY }));
    EXPECT_FALSE (display.isNearThresholdLine ({ 391.0f, lineY }));
    EXPECT_FALSE (display.isNearThresholdLine ({ 100.0f, lineY + 9.5f }));

    display.compressorIn = false;
    EXPECT_FALSE (display.isNearThresholdLine ({ 100.0f, lineY }));

    // A press on the line inside the plot drives the input instead.
    display.mouseDown (mouseAt (display, 100.0f, lineY));
    EXPECT_FALSE (display.draggingThreshold);
    EXPECT_TRUE (display.draggingInput);
    // Ends the input gesture before the pointers and flags are changed below.
    display.mouseUp (mouseAt (display, 100.0f, lineY));

    // compressorIn goes back to true so that the missing parameter is the one remaining reason for
    // the line to refuse the grab.
    display.thresholdParameter = nullptr;
    display.compressorIn = true;
    EXPECT_FALSE (display.isNearThresholdLine ({ 100.0f, lineY }));
}

TEST_F (LevelDisplay, InputDragRaisesTheGainUpwardAndShiftMakesItFiner)
{
    // The drag is 22 px of a 220 px plot, a tenth of the input's 48 dB range, hence 4.8 dB. Shift
    // divides the movement by four, giving 1.2 dB.
    const struct { bool shift; float expected; } cases[] { { false, 4.8f }, { true, 1.2f } };

    for (const auto& c : cases)
    {
        // Both cases start from 0 dB, since the drag moves the input relative to where it stood at
        // the press. Resetting before the listener is added keeps this write out of the log.
        setPlainOf (*host.input, 0.0f);
        const auto mods = c.shift ? juce::ModifierKeys::shiftModifier : 0;

        GestureLog log;
        host.input->addListener (&log);
        display.mouseDown (mouseAt (display, 200.0f, 200.0f, mods));
        ASSERT_TRUE (display.draggingInput);
        display.mouseDrag (mouseAt (display, 200.0f, 178.0f, mods));   // a tenth of the plot up
        EXPECT_NEAR (plainOf (*host.input), c.expected, 1e-4f);
        display.mouseUp (mouseAt (display, 200.0f, 178.0f, mods));
        host.input->removeListener (&log);

        EXPECT_EQ (log.events, "[v]");
        EXPECT_FALSE (display.draggingInput);
    }

    display.mouseDown (mouseAt (display, 200.0f, 200.0f));
    // 5200 px upward would ask for more than 1100 dB, so the value must stop exactly at the end of
    // the range. The drag back down checks the other end within the same gesture.
    display.mouseDrag (mouseAt (display, 200.0f, -5000.0f));
    EXPECT_EQ (plainOf (*host.input), 24.0f);
    display.mouseDrag (mouseAt (display, 200.0f, 9000.0f));
    EXPECT_EQ (plainOf (*host.input), -24.0f);
    display.mouseUp (mouseAt (display, 200.0f, 9000.0f));
}

TEST_F (LevelDisplay, AFlatPlotStillDragsWithinRange)
{
    // The margins above and below the plot add up to 30 px, so this height leaves nothing between
    // them. Turning pixels into decibels by dividing by the plot height would then give infinity
    // or NaN, which must not reach a parameter.
    display.setSize (100, 30);   // plot height 0
    paintOf (display);

    display.mouseDown (mouseAt (display, 50.0f, 10.0f));
    display.mouseDrag (mouseAt (display, 50.0f, 9.0f));
    display.mouseUp (mouseAt (display, 50.0f, 9.0f));

    EXPECT_TRUE (std::isfinite (plainOf (*host.threshold)));
    EXPECT_TRUE (std::isfinite (plainOf (*host.input)));
}

TEST_F (LevelDisplay, DoubleClickRestoresTheDefaultAsOneGesture)
{
    // The line stands where thresholdDb puts it, -20 dB on a new display, and not at the
    // parameter's value. Setting the parameter to -10 below therefore does not move the spot to
    // click.
    const struct { juce::AudioParameterFloat* parameter; float y; float dflt; } cases[] {
        { host.threshold, yOf (-20.0f), -3.0f },   // on the line
        { host.input, 200.0f, 0.0f },               // elsewhere in the plot
    };

    for (const auto& c : cases)
    {
        // Moves the parameter off its default first, because otherwise restoring it would change
        // nothing and prove nothing.
        setPlainOf (*c.parameter, -10.0f);

        GestureLog log;
        c.parameter->addListener (&log);
        display.mouseDoubleClick (mouseAt (display, 100.0f, c.y));
        c.parameter->removeListener (&log);

        EXPECT_EQ (log.events, "[v]");
        EXPECT_NEAR (plainOf (*c.parameter), c.dflt, 1e-4f);
    }
}

TEST_F (LevelDisplay, GridLabelsGiveWayToTheThresholdLabel)
{
    // The -24 dB label's box is rows y - 7 .. y + 7 left of the plot.
    const juce::Rectangle<int> label24 (4, (int) yOf (-24.0f) - 5, 30, 10);

    display.thresholdDb = -20.0f;   // exactly 4 dB away: hidden
    EXPECT_FALSE (anyInk (paintOf (display), label24));

    // Now 6 dB away, so the label comes back. This also shows that the empty result above was not
    // caused by probing the wrong place.
    display.thresholdDb = -30.0f;
    EXPECT_TRUE (anyInk (paintOf (display), label24));
}

TEST_F (LevelDisplay, ThresholdLineIsWeakWithTheCompressorOut)
{
    // Paints anew on each call, so every reading reflects the fields as they stand at that moment.
    const auto tagAlpha = [this]
    {
        // Inside the threshold's tag, left of its number.
        return paintOf (display).getPixelAt (5, (int) yOf (display.thresholdDb) - 6).getAlpha();
    };

    // The tag has three strengths: 0.75 at rest (191 of 255), full under the mouse and 0.25 with
    // the compressor out (64).
    EXPECT_NEAR (tagAlpha(), 191, 3);
    display.hoverThreshold = true;
    EXPECT_NEAR (tagAlpha(), 255, 3);
    // hoverThreshold is still true here, so this also checks that a bypassed compressor takes
    // precedence over the hover highlight.
    display.compressorIn = false;
    EXPECT_NEAR (tagAlpha(), 64, 3);
}

TEST_F (LevelDisplay, CurvesShowOnlyAboveTheFootOfTheScale)
{
    display.audioPresent = true;
    // The plot shrunk by one pixel on each side, so its border is not sampled.
    const juce::Rectangle<int> plot (41, 11, 348, 218);
    // The baseline: grid, labels and threshold line must not count as green, or the checks below
    // would say nothing about the curves.
    EXPECT_FALSE (anyGreen (paintOf (display), plot));

    // -41.5 dB is half a decibel above the foot and lies at about y = 227.7, within the sampled
    // rows. A curve drawn there would be found, so the check shows that levels this low draw none.
    for (int i = 0; i < vx03ui::LevelHistory::size; ++i)
        display.history.push (0.0f, -41.5f, -41.5f);
    EXPECT_FALSE (anyGreen (paintOf (display), plot));

    // A single loud input sample is enough to bring the curve back. The output is pushed far below
    // the scale, so the green can come from the input curve alone, and switching that layer off
    // has to remove it.
    display.history.push (0.0f, -10.0f, -120.0f);
    EXPECT_TRUE (anyGreen (paintOf (display), plot));

    display.showInput = false;
    EXPECT_FALSE (anyGreen (paintOf (display), plot));
}

//==============================================================================
class DisplayWidgets : public PaletteFixture {};

TEST_F (DisplayWidgets, LayerSelectorTogglesOneLayerPerClick)
{
    vx03ui::LayerSelector selector;
    // Three segments of 30 px each: x = 10 and x = 29 both fall in the first, x = 45 in the
    // second.
    selector.setSize (90, 20);
    int changes = 0;
    selector.onChange = [&] { ++changes; };

    EXPECT_EQ (selector.getTitle(), "Display layers");
    EXPECT_TRUE (selector.getTooltip().isNotEmpty());

    selector.mouseDown (mouseAt (selector, 10.0f, 5.0f));
    EXPECT_FALSE (selector.layers[0]);
    EXPECT_TRUE (selector.layers[1] && selector.layers[2]);
    selector.mouseDown (mouseAt (selector, 29.0f, 19.0f));
    EXPECT_TRUE (selector.layers[0]);
    EXPECT_EQ (changes, 2);

    // 90 / 30 would give index 3, one past the end, so the result has to be held to the last
    // segment.
    selector.mouseDown (mouseAt (selector, 90.0f, 5.0f));   // the right edge: the last segment
    EXPECT_FALSE (selector.layers[2]);

    selector.mouseMove (mouseAt (selector, 45.0f, 5.0f));
    EXPECT_EQ (selector.hover, 1);
    selector.mouseExit (mouseAt (selector, 200.0f, 5.0f));
    // -1 stands for no segment under the mouse.
    EXPECT_EQ (selector.hover, -1);
}

TEST_F (DisplayWidgets, LayerSelectorHitTestStaysInRange)
{
    vx03ui::LayerSelector selector;

    // Converting an infinite, NaN or huge float to int is undefined behaviour in C++, so the
    // limits have to apply before the conversion. NaN fails every ordered comparison and needs a
    // defined result too, here segment 0.
    const struct { int width; float x; int segment; } cases[] {
        { 0,  5.0f, 0 },                                        // no width: no division by zero
        { 0,  -5.0f, 0 },
        { 90, -3.0f, 0 },
        { 90, 1.0e30f, 2 },
        { 90, std::numeric_limits<float>::infinity(), 2 },
        { 90, -std::numeric_limits<float>::infinity(), 0 },
        { 90, std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
    {
        selector.setSize (c.width, 20);
        EXPECT_EQ (selector.segmentAt (c.x), c.segment) << c.width << " " << c.x;
    }

    selector.setSize (0, 20);
    // With no width a press still resolves to segment 0 and toggles it, without reading outside
    // the layers.
    selector.mouseDown (mouseAt (selector, 5.0f, 5.0f));
    EXPECT_FALSE (selector.layers[0]);
}

TEST_F (DisplayWidgets, LinkGlyphTogglesLinkAsOneGestureAndAutoGoesOff)
{
    DisplayHost host;
    vx03ui::LinkGlyph glyph (*host.gainMode);
    glyph.setSize (40, 30);
    EXPECT_EQ (glyph.modeIndex, 2);   // follows the parameter from the start
    EXPECT_EQ (glyph.getTitle(), "Link Input and Output");

    // Link and Auto both count as linked, so a click from either goes to Off, and a click from Off
    // goes to Link. Clicking never returns to Auto. Each row starts where the previous one ended,
    // so their order matters.
    const struct { int before, after; } clicks[] { { 2, 0 }, { 0, 1 }, { 1, 0 } };
    for (const auto& c : clicks)
    {
        ASSERT_EQ (glyph.modeIndex, c.before);
        GestureLog log;
        host.gainMode->addListener (&log);
        glyph.mouseUp (mouseAt (glyph, 20.0f, 15.0f));
        host.gainMode->removeListener (&log);

        EXPECT_EQ (log.events, "[v]");
        EXPECT_EQ (host.gainMode->getIndex(), c.after);
        EXPECT_EQ (glyph.modeIndex, c.after);
    }

    // A drag that ends outside changes nothing.
    GestureLog log;
    host.gainMode->addListener (&log);
    // The glyph acts on release. Its area includes x = 0 to below 40 and y = 0 to below 30, so
    // releases at exactly x = 40 or y = 30 are already outside.
    for (const auto& p : { juce::Point<float> (-1.0f, 15.0f), juce::Point<float> (40.0f, 15.0f), juce::Point<float> (20.0f, 30.0f) })
        glyph.mouseUp (mouseAt (glyph, p.x, p.y));
    host.gainMode->removeListener (&log);
    EXPECT_EQ (log.events, "");
    EXPECT_EQ (glyph.modeIndex, 0);
}

TEST_F (DisplayWidgets, LinkGlyphShowsItsHaloOnlyWhenLinked)
{
    DisplayHost host;
    vx03ui::LinkGlyph glyph (*host.gainMode);
    glyph.setSize (40, 30);

    // A corner of the halo, clear of the links.
    const auto halo = [&] { return paintOf (glyph).getPixelAt (7, 8).getAlpha(); };

    // An alpha of 41 is about 16 per cent of 255. Link and Auto must look the same here, as both
    // are linked modes.
    const struct { int index, alpha; } cases[] { { 0, 0 }, { 1, 41 }, { 2, 41 } };
    for (const auto& c : cases)
    {
        setPlainOf (*host.gainMode, (float) c.index);
        EXPECT_NEAR (halo(), c.alpha, 2) << c.index;
    }
}

TEST_F (DisplayWidgets, HarmonicBarLightsSegmentsForItsLevel)
{
    // Twelve segments share the 45 dB from -60 to -15, so each stands for 3.75 dB. At -37.5 dB
    // that is 22.5 / 3.75 = 6 segments, and levels beyond either end are held to 0 or 12.
    const struct { float db; int lit; } cases[] {
        { -120.0f, 0 }, { -60.0f, 0 }, { -37.5f, 6 }, { -15.0f, 12 }, { 0.0f, 12 }, { -56.25f, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vx03ui::HarmonicPrint::litSegments (c.db), c.lit) << c.db;

    vx03ui::HarmonicPrint bar;
    bar.value = -15.0f;

    // Narrower than its eleven gaps it draws nothing rather than segments of negative width.
    bar.setSize (21, 12);
    EXPECT_FALSE (anyInk (paintOf (bar), bar.getLocalBounds()));
    bar.setSize (22, 12);
    EXPECT_TRUE (anyInk (paintOf (bar), bar.getLocalBounds()));
}

// Quickly up, slowly down, and a repaint only for a move of more than 0.05 dB (the editor's
// timer sets the level every second tick, mostly to where it already is).
TEST_F (DisplayWidgets, HarmonicBarRisesQuicklyAndFallsSlowly)
{
    vx03ui::HarmonicPrint bar;
    bar.setSize (60, 16);
    // JUCE ignores repaint calls on a component that is not visible, so without this the recorder
    // would see none.
    bar.setVisible (true);
    // The recorder serves as the bar's cached component image, which the component owns. The raw
    // pointer is therefore not deleted here and must not be used after the image is reset at the
    // end.
    auto* repaints = new RepaintRecorder (bar);

    bar.setLevel (-20.0f, true);
    // A rise covers 0.4 of the remaining distance: from -120 toward -20 that is 40 dB, ending at
    // -80.
    EXPECT_FLOAT_EQ (bar.value, -120.0f + 100.0f * 0.4f);
    EXPECT_EQ (repaints->areas.size(), 1u);

    bar.setLevel (-20.0f, false);   // inactive: toward -120
    // A fall covers 0.08 of the distance. Being inactive replaces the given level by -120, so the
    // bar drops 3.2 dB to -83.2 although -20 is passed in.
    EXPECT_FLOAT_EQ (bar.value, -80.0f - 40.0f * 0.08f);
    EXPECT_EQ (repaints->areas.size(), 2u);

    // Each move is the distance from -30 times 0.4 upward or 0.08 downward. For -29.85 that is
    // 0.15 * 0.4 = 0.06, just over the 0.05 dB limit, while -29.9 gives 0.04 and stays under it.
    const struct { float target; bool active; bool repaints; } steps[] {
        { -29.85f, true, true },    // up by 0.06
        { -29.9f, true, false },    // up by 0.04
        { -31.0f, true, true },     // down by 0.08
        { -30.5f, true, false },    // down by 0.04
        { -30.0f, false, true },    // inactive: down by 7.2, toward -120
    };
    for (const auto& step : steps)
    {
        // Every step starts from the same level and an empty record, so the rows do not depend on
        // one another.
        bar.value = -30.0f;
        repaints->areas.clear();
        bar.setLevel (step.target, step.active);
        EXPECT_EQ (repaints->areas.size(), step.repaints ? 1u : 0u) << step.target << " " << step.active;
    }

    bar.setCachedComponentImage (nullptr);
}

//==============================================================================
TEST_F (DisplayWidgets, RenderSheetOfTheDisplayAndItsCompanions)
{
    DisplayHost host;

    struct Sheet : juce::Component
    {
        // Components cannot be copied or moved. Initialising the array straight from temporaries
        // works because C++17 constructs each glyph in place.
        explicit Sheet (DisplayHost& h)
            : glyphs { vx03ui::LinkGlyph (*h.gainMode), vx03ui::LinkGlyph (*h.gainMode), vx03ui::LinkGlyph (*h.gainMode) }
        {
            setSize (640, 620);

            for (auto* d : { &live, &out })
            {
                d->inputParameter = h.input;
                d->thresholdParameter = h.threshold;
                d->audioPresent = true;
                addAndMakeVisible (d);
            }

            // Six seconds of a phrase with quiet gaps: input, output lifted and squashed, reduction.
            for (int i = 0; i < vx03ui::LevelHistory::size; ++i)
            {
                // 360 samples at 60 per second make the six seconds. The envelope takes the input
                // from -36 dB up to at most -2 dB.
                const auto t = (float) i / 60.0f;
                const auto envelope = 0.5f + 0.5f * std::sin (t * 2.2f);
                const auto in = -36.0f + 34.0f * envelope * (0.8f + 0.2f * std::sin (t * 17.0f));
                // Reduction starts above -18 dB, the threshold shown on this display, and takes
                // 0.6 of the excess. An input of -8 dB gives 6 dB of reduction and an output of -8
                // - 6 + 4 = -10 dB.
                const auto gr = std::max (0.0f, (in + 18.0f) * 0.6f);
                live.history.push (gr, in, in - gr + 4.0f);
                out.history.push (0.0f, in, in + 4.0f);
            }

            // The hover and drag states are written straight into the fields, so they can be
            // painted without mouse events or changes to the shared parameters.
            live.thresholdDb = -18.0f;
            live.hoverThreshold = true;
            live.draggingInput = true;
            live.dragValueDb = 3.5f;
            live.lastDragY = 150.0f;
            live.setBounds (10, 10, 620, 250);

            // thresholdDb is left alone on this display, so its tag is later looked for at the
            // default of -20 dB.
            out.compressorIn = false;
            out.hoverPlot = true;
            out.setBounds (10, 270, 620, 250);

            layers.layers[1] = false;
            layers.hover = 2;
            layers.setBounds (20, 540, 150, 20);
            addAndMakeVisible (layers);

            for (int i = 0; i < 3; ++i)
            {
                // The three glyphs share one parameter, so setting that would move them all.
                // Writing modeIndex directly lets each show a different mode.
                glyphs[i].modeIndex = i;
                glyphs[i].setBounds (200 + 50 * i, 532, 40, 36);
                addAndMakeVisible (glyphs[i]);
            }

            // At 3.75 dB a segment these light 0, 6, 9 and 12; -25 dB gives 35 / 3.75 = 9.3, which
            // counts as 9.
            const float levels[] { -60.0f, -37.5f, -25.0f, -15.0f };
            for (int i = 0; i < 4; ++i)
            {
                bars[i].value = levels[i];
                bars[i].setBounds (370 + 66 * i, 540, 60, 16);
                addAndMakeVisible (bars[i]);
            }
        }

        // A parent paints before its children, so these panels end up beneath the displays, which
        // leave their own background see-through.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff0f0f10));
            for (auto* d : { &live, &out })
            {
                g.setColour (juce::Colour (0xff0b0d0e));
                g.fillRoundedRectangle (d->getBounds().toFloat(), 6.0f);
            }
        }

        vx03ui::Display live, out;
        vx03ui::LayerSelector layers;
        vx03ui::LinkGlyph glyphs[3];
        vx03ui::HarmonicPrint bars[4];
    };

    Sheet sheet (host);
    // The software image type keeps the pixels in ordinary memory on every platform, so the
    // sampling below does not depend on a native image backend.
    juce::Image image (juce::Image::ARGB, sheet.getWidth() * 2, sheet.getHeight() * 2, true, juce::SoftwareImageType());
    {
        // The enclosing block ends this context before the image is written out or sampled.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        sheet.paintEntireComponent (g, false);
    }

    // A rough lower limit in bytes, which catches a file that was not written or holds next to
    // nothing.
    EXPECT_GT (writeSheet (image, "display-sheet.png").getSize(), 20000);

    // What the sheet shows, at twice its size: at = a point of the sheet in design pixels.
    const auto at = [&] (float x, float y) { return image.getPixelAt ((int) (2.0f * x), (int) (2.0f * y)); };
    const auto ground = juce::Colour (0xff0b0d0e);   // under each display

    // The threshold tags, left of their numbers: full strength under the mouse, weak with the
    // compressor out.
    const auto tagY = [] (float db) { return Display::levelToY (db, { 40.0f, 10.0f, 570.0f, 220.0f }) - 3.0f; };
    // tagY is relative to a display, so its top edge is added: -18 dB lies at 10 + 24 * 220 / 48 =
    // 120, less 3 and plus 10, which is 127 on the sheet. The second display starts at 270 and its
    // tag is blended at a quarter strength over the panel colour.
    EXPECT_TRUE (coloursNear (at (16.0f, 10.0f + tagY (-18.0f)), vx03ui::cream));
    EXPECT_TRUE (coloursNear (at (16.0f, 270.0f + tagY (-20.0f)), over (ground, vx03ui::cream.withAlpha (0.25f))));

    // The gain-reduction curve hangs in the live display only.
    const auto redPixels = [&] (juce::Rectangle<int> area)
    {
        // The area is given in design pixels and scanned at double size, so one design pixel can
        // add up to four to the count.
        int count = 0;
        for (int y = 2 * area.getY(); y < 2 * area.getBottom(); ++y)
            for (int x = 2 * area.getX(); x < 2 * area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getRed() > c.getGreen() + 80 ? 1 : 0;
            }
        return count;
    };
    // Both areas are the displays' plots in sheet coordinates. The second display was fed zero
    // reduction throughout, so not one red pixel may appear there.
    EXPECT_GT (redPixels ({ 50, 20, 570, 220 }), 2000);
    EXPECT_EQ (redPixels ({ 50, 280, 570, 220 }), 0);

    // The harmonic bars light 0, 6, 9 and 12 of their segments; only the linked glyphs glow.
    const int litSegments[] { 0, 6, 9, 12 };
    for (int i = 0; i < 4; ++i)
    {
        // Eleven gaps of 2 px leave 38 px for twelve segments, about 3.17 px each. Every segment
        // is sampled at its centre, and y = 548 is the middle of a bar that starts at 540 and is
        // 16 px high.
        const float w = (60.0f - 22.0f) / 12.0f;
        int lit = 0;
        for (int k = 0; k < 12; ++k)
            lit += luminance (at (370.0f + 66.0f * (float) i + (float) k * (w + 2.0f) + 0.5f * w, 548.0f)) > 120.0f ? 1 : 0;
        EXPECT_EQ (lit, litSegments[i]) << "bar " << i;
    }
    // Each glyph is sampled 7 px in and 11 px down, within the halo. The first must show the bare
    // sheet colour, the other two the halo blended over it.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (coloursNear (at (207.0f + 50.0f * (float) i, 543.0f),
                                  i == 0 ? juce::Colour (0xff0f0f10) : over (juce::Colour (0xff0f0f10), vx03ui::cream.withAlpha ((juce::uint8) 41))))
            << "glyph " << i;
}
