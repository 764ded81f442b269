/*
 * Renders the vx03ui drawing helpers into small canvases and probes chosen pixels, so each
 * expectation is tied to the coordinates passed to the draw call before it. The light and dark
 * palettes are shared static state, so a test selects a set or writes a colour before it draws.
 * Where grain, rounding or antialiasing blurs a value, the checks allow a few levels; where two
 * drawings must be identical, they compare pixel by pixel. Helpers that draw nothing, such as the
 * alpha conversion, the path builder and the timer, are checked by their results.
 */
#include "EditorTestSupport.h"

#include "editor/Drawing.h"

#include <cmath>
#include <set>

using namespace editortest;
using vx03ui::Palette;

namespace
{
    // One palette colour with the ARGB value it must have in each set. The pointer refers to the
    // live static, so a row read after Palette::select sees the new value, which a copied colour
    // would not.
    struct Entry
    {
        const char* name;
        juce::Colour* colour;
        juce::uint32 light, dark;
    };

    // The expected values stand here independently of Palette, so a changed value in either set
    // shows up as a mismatch. A colour added to the palette is checked only once it has a row
    // here.
    std::vector<Entry> paletteTable()
    {
        return {
            { "ink",           &Palette::ink,           0xff23201c, 0xffe4e0d6 },
            { "keyFace",       &Palette::keyFace,       0xffd9d4c8, 0xff222224 },
            { "keyShadow",     &Palette::keyShadow,     0xff8c8579, 0xff0a0a0b },
            { "inkDim",        &Palette::inkDim,        0xff6a6358, 0xff94908a },
            { "spare",         &Palette::spare,         0xffc9c3b6, 0xff171718 },
            { "outline",       &Palette::outline,       0xff9d968a, 0xff333335 },
            { "panelTop",      &Palette::panelTop,      0xffcfcdc7, 0xff1c1c1d },
            { "keyLight",      &Palette::keyLight,      0xffeeeae1, 0xff2c2c2e },
            { "keyEdge",       &Palette::keyEdge,       0xffa49d90, 0xff3e3e40 },
            { "menuHighlight", &Palette::menuHighlight, 0xffb5ae9f, 0xff353537 },
            { "headerRule",    &Palette::headerRule,    0xff8f877a, 0xff625f5a },
            { "panelBottom",   &Palette::panelBottom,   0xffe6dcc4, 0xff19191a },
            { "inkStrong",     &Palette::inkStrong,     0xff3f3a33, 0xffbdb9ae },
        };
    }

    // Checks the flag and then each table row against the same set. EXPECT rather than ASSERT lets
    // one run report every wrong colour by name.
    void expectSet (bool light)
    {
        EXPECT_EQ (Palette::isLight, light);

        for (const auto& e : paletteTable())
            EXPECT_EQ (e.colour->getARGB(), light ? e.light : e.dark) << e.name << (light ? " (light)" : " (dark)");
    }
}

class EditorDrawing : public PaletteFixture {};

TEST_F (EditorDrawing, PaletteHoldsBothSetsAndSwitchesOnlyOnChange)
{
    // The dark set has to be in force already when the test body starts, since nothing before this
    // line selects it.
    expectSet (false);

    Palette::select (true);
    expectSet (true);

    // Selecting the set in force writes nothing: a stray value survives it.
    Palette::spare = juce::Colour (0xff123456);
    Palette::select (true);
    EXPECT_EQ (Palette::spare.getARGB(), 0xff123456u);

    // A real change writes the set again, so the stray value is replaced: spare must read
    // 0xff171718 afterwards, not 0xff123456.
    Palette::select (false);
    expectSet (false);
}

TEST_F (EditorDrawing, FixedColoursAndFloatAlphas)
{
    EXPECT_EQ (vx03ui::cream.getARGB(),       0xfff3e3c3u);
    EXPECT_EQ (vx03ui::wellDark.getARGB(),    0xff0b0d0eu);
    EXPECT_EQ (vx03ui::signalGreen.getARGB(), 0xff8dbf94u);
    EXPECT_EQ (vx03ui::white.getARGB(),       0xffffffffu);
    EXPECT_EQ (vx03ui::black.getARGB(),       0xff000000u);
    EXPECT_EQ (vx03ui::peakRed.getARGB(),     0xffff5a4du);
    EXPECT_EQ (vx03ui::greyMid.getARGB(),     0xff8b919au);
    EXPECT_EQ (vx03ui::greyLight.getARGB(),   0xffb4bac2u);
    EXPECT_EQ (vx03ui::ledRed.getARGB(),      0xffff3b2fu);
    EXPECT_EQ (vx03ui::bezelDark.getARGB(),   0xff0e0f11u);

    // Input outside 0 to 1 is clamped and NaN becomes 0. Products that fall on a half go to the
    // even neighbour: 0.1 * 255 = 25.5 gives 26 and 0.5 * 255 = 127.5 gives 128, but 0.7 * 255 =
    // 178.5 gives 178, where rounding halves up would give 179.
    const std::pair<float, int> alphas[] { { -1.0f, 0 }, { 0.0f, 0 }, { 0.1f, 26 }, { 0.22f, 56 },
                                           { 0.5f, 128 }, { 0.7f, 178 }, { 1.0f, 255 }, { 3.0f, 255 },
                                           { std::nanf (""), 0 } };
    for (const auto& [f, expected] : alphas)
        EXPECT_EQ ((int) vx03ui::alphaByte (f), expected) << f;
}

TEST_F (EditorDrawing, GrainTextureIsFixedFaintAndRepeatable)
{
    const auto grain = vx03ui::makeGrainTexture();
    ASSERT_EQ (grain.getWidth(), 128);
    ASSERT_EQ (grain.getHeight(), 128);
    EXPECT_EQ (grain.getFormat(), juce::Image::ARGB);

    // Plain memory, not a platform image: the process-wide copy outlives the GUI back end.
    EXPECT_EQ (vx03ui::grainTexture().getPixelData()->createType()->getTypeID(),
               juce::SoftwareImageType().getTypeID());

    // Generated a second time from scratch. Its comparison with the first in the loop below would
    // fail if the generator carried random state over from one call to the next.
    const auto again = vx03ui::makeGrainTexture();
    EXPECT_EQ (&vx03ui::grainTexture(), &vx03ui::grainTexture()) << "made once per process";
    EXPECT_EQ (vx03ui::grainTexture().getPixelAt (77, 5), grain.getPixelAt (77, 5));
    int maxAlpha = 0, dark = 0;

    for (int y = 0; y < 128; ++y)
    {
        for (int x = 0; x < 128; ++x)
        {
            const auto p = grain.getPixelAt (x, y);
            ASSERT_EQ (p.getARGB(), again.getPixelAt (x, y).getARGB()) << x << "," << y;
            maxAlpha = std::max (maxAlpha, (int) p.getAlpha());

            // Alpha is tested first because a fully transparent pixel has no red either and would
            // otherwise be counted as a dark speck.
            if (p.getAlpha() > 0 && p.getRed() < 128)
                ++dark;
        }
    }

    EXPECT_EQ (maxAlpha, 15);          // the darkest speck; the lightest is 6
    // Half of the 16384 pixels is 8192, so any count of dark specks from 7592 to 8792 passes.
    EXPECT_NEAR (dark, 128 * 128 / 2, 600);

    // Pinned so that a change of seed or of the draw order shows up.
    juce::uint32 hash = 2166136261u;
    // Each step mixes in one pixel and multiplies, wrapping at 32 bits, so the result depends on
    // the order of the pixels as well as on their values. Swapping the two loops would change the
    // hash of an unchanged texture.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            hash = (hash ^ grain.getPixelAt (x, y).getARGB()) * 16777619u;

    EXPECT_EQ (hash, 3227031094u);
}

TEST_F (EditorDrawing, PanelFillsWithGradientAndOutlines)
{
    for (const auto light : { false, true })
    {
        Palette::select (light);
        Canvas c (120, 80);
        vx03ui::drawPanel (c.g, { 10.0f, 10.0f, 100.0f, 60.0f }, 8.0f);

        // Top and bottom of the gradient, away from the outline; grain specks move a
        // channel by a few levels at most.
        EXPECT_TRUE (coloursNear (c.at (60, 12), Palette::panelTop, 6));
        // The panel spans y 10 to 70, so the centre of row 67 lies about 96 % of the way down. In
        // the light set red runs over 23 levels, from 0xcf to 0xe6, which leaves the gradient
        // about one level short of panelBottom here; the rest of the tolerance is for the grain.
        EXPECT_TRUE (coloursNear (c.at (60, 67), Palette::panelBottom, 6));

        // The 1 px outline sits on the outermost pixel row and column of straight edges.
        EXPECT_TRUE (coloursNear (c.at (10, 40), Palette::outline, 4));
        // The lower edge at y = 70 is exclusive, which makes 69 the last row that belongs to the
        // panel.
        EXPECT_TRUE (coloursNear (c.at (60, 69), Palette::outline, 4));

        EXPECT_EQ (c.at (5, 40).getAlpha(), 0);
        EXPECT_EQ (c.at (14, 40).getAlpha(), 255);
        EXPECT_EQ (c.at (10, 10).getAlpha() < 255, true) << "rounded corner";
    }
}

TEST_F (EditorDrawing, GrainTilesFromTheOriginWhereverThePanelSits)
{
    // With a flat panel colour, only the grain varies from pixel to pixel.
    Palette::panelTop = Palette::panelBottom = juce::Colour (0xff808080);

    // The second panel starts at (37, 21). Grain anchored to the panel's own corner would be
    // shifted by that much and differ from the first canvas.
    Canvas a (300, 300), b (300, 300);
    vx03ui::drawPanel (a.g, { 0.0f, 0.0f, 300.0f, 300.0f }, 0.0f);
    vx03ui::drawPanel (b.g, { 37.0f, 21.0f, 250.0f, 250.0f }, 0.0f);

    int varying = 0;
    // The window covers x 50 to 149 and y 40 to 119, inside both panels and away from their
    // outlines. Shifted by 128 it reaches (277, 247), which is still inside the 300 px panel.
    for (int y = 40; y < 120; ++y)
    {
        for (int x = 50; x < 150; ++x)
        {
            ASSERT_EQ (a.at (x, y), b.at (x, y)) << x << "," << y;
            ASSERT_EQ (a.at (x, y), a.at (x + 128, y + 128)) << "tiles repeat every 128 px";
            varying += a.at (x, y) != a.at (x + 1, y) ? 1 : 0;
        }
    }
    // 8000 neighbouring pairs were compared and more than half must differ. Without this a panel
    // with no grain would pass both equalities above.
    EXPECT_GT (varying, 4000) << "the grain is visible at all";
}

TEST_F (EditorDrawing, PanelThinnerThanOnePixelStillDraws)
{
    // A side of 0.5 px covers at most half of a pixel, so the checks ask for some alpha and not
    // for full opacity. One helper is squeezed in width, the other in height.
    Canvas thin (20, 20), flat (20, 20);
    vx03ui::drawPanel (thin.g, { 5.0f, 5.0f, 0.5f, 10.0f }, 2.0f);
    vx03ui::drawFramedPanel (flat.g, { 5.0f, 5.0f, 10.0f, 0.5f }, 2.0f);

    EXPECT_GT (thin.at (5, 10).getAlpha(), 0);
    EXPECT_GT (flat.at (10, 5).getAlpha(), 0);
}

TEST_F (EditorDrawing, FramedPanelIsDarkWithShadowAndLowHighlight)
{
    // The panel fills the canvas exactly, so the rows probed below are also distances from the
    // panel's top edge, with 39 as its last row.
    Canvas c (100, 40);
    vx03ui::drawFramedPanel (c.g, { 0.0f, 0.0f, 100.0f, 40.0f }, 4.0f);

    const auto middle = c.at (50, 20);
    EXPECT_LT (middle.getRed(), 16);
    EXPECT_EQ (middle.getAlpha(), 255);

    // The inner shadow darkens the top rows below the gradient's own colour there.
    EXPECT_LE (c.at (50, 2).getBrightness(), c.at (50, 30).getBrightness());

    // A faint highlight along the lower edge lifts the last row.
    EXPECT_GT (c.at (50, 39).getRed(), c.at (50, 36).getRed());
}

TEST_F (EditorDrawing, LedOnGlowsInItsColourAndOffIgnoresIt)
{
    const auto red = juce::Colour (0xffff3b2f);

    Canvas on (40, 40, vx03ui::black);
    vx03ui::drawLed (on.g, { 20.0f, 20.0f }, true, red, 10.0f);
    // The probes move outwards from the centre at (20, 20). Measured to pixel centres, (23, 22) is
    // about 4.3 px away and still in the core, (20, 27) is about 7.5 px away in the halo, and (20,
    // 33) is about 13.5 px away, past everything the LED draws.
    EXPECT_TRUE (coloursNear (on.at (23, 22), red, 3));
    // Red has a green channel of only 0x3b = 59, so a value above 119 can't come from the LED
    // colour itself.
    EXPECT_GT (on.at (18, 18).getGreen(), red.getGreen() + 60) << "white highlight upper left";
    EXPECT_GT (on.at (20, 27).getRed(), 20) << "halo beyond the core";
    EXPECT_EQ (on.at (20, 33).getRed(), 0) << "nothing beyond the halo";

    for (const auto colour : { red, vx03ui::signalGreen })
    {
        // Both colours must give the same fixed dark tone when the LED is off, and the black
        // background must stay untouched where the halo would be.
        Canvas off (40, 40, vx03ui::black);
        vx03ui::drawLed (off.g, { 20.0f, 20.0f }, false, colour, 10.0f);
        EXPECT_TRUE (coloursNear (off.at (20, 20), juce::Colour (0xff3a2a28), 1));
        EXPECT_EQ (off.at (20, 27).getRed(), 0);
    }
}

namespace
{
    // Ladder 20 x 142 at (10, 10): 10 px segments with 2 px gaps, bottom edge at 152.
    std::set<int> litSegments (float level, float hold, juce::Colour colour = vx03ui::cream)
    {
        Canvas c (40, 170, vx03ui::black);
        vx03ui::drawLedLadder (c.g, { 10.0f, 10.0f, 20.0f, 142.0f }, level, hold, colour);

        std::set<int> lit;
        for (int i = 0; i < 12; ++i)
        {
            // Segments count from the bottom and each takes 12 px including its gap. For i = 0
            // this gives 152 - 10 - 0 + 5 = 147, and for i = 11 it gives 152 - 120 - 22 + 5 = 15,
            // the middle of the top segment.
            const auto centreY = 152 - (i + 1) * 10 - 2 * i + 5;
            // Unlit segments are drawn too, so the test is for brightness and not for presence.
            // Lit cream has a brightness of about 0.95, while an unlit segment, at alpha 26 over
            // black, has about 0.1.
            if (c.at (20, centreY).getBrightness() > 0.5f)
                lit.insert (i);
        }
        return lit;
    }

    // The upper end is excluded, so range (0, 12) stands for the whole ladder.
    std::set<int> range (int from, int to)
    {
        std::set<int> s;
        for (int i = from; i < to; ++i)
            s.insert (i);
        return s;
    }
}

TEST_F (EditorDrawing, LedLadderLightsSegmentsForLevelAndHold)
{
    struct Case { float level, hold; std::set<int> lit; };
    // Level and hold are both scaled by the 12 segments. Level 0.25 gives 3, which lights 0 to 2;
    // hold 0.75 gives 9, which lights the single segment at index 9 - 1 = 8. Hold 1/12 gives index
    // 0, which stays dark, so an idle hold leaves no mark at the foot of the ladder.
    const Case cases[] {
        { 0.0f,          0.0f,          {} },
        { 1.0f,          0.0f,          range (0, 12) },
        { 0.5f,          0.0f,          range (0, 6) },
        { 0.0f,          1.0f / 12.0f,  {} },                       // hold index 0 lights nothing
        { 0.0f,          2.0f / 12.0f,  { 1 } },
        { 0.25f,         0.75f,         { 0, 1, 2, 8 } },
        { 0.75f,         0.25f,         range (0, 9) },             // hold inside the lit run
        { -3.0f,         7.0f,          { 11 } },                   // both clamped
        { 1.0f / 24.0f,  0.0f,          {} },                       // 0.5 segments rounds to even
        { 3.0f / 24.0f,  0.0f,          { 0, 1 } },                 // 1.5 rounds to 2
        { std::nanf (""), std::nanf (""), {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (litSegments (c.level, c.hold), c.lit) << "level " << c.level << " hold " << c.hold;
}

TEST_F (EditorDrawing, LedLadderTopTwoSegmentsArePeakRedAndUnlitAreDim)
{
    auto centreY = [] (int i) { return 152 - (i + 1) * 10 - 2 * i + 5; };

    Canvas c (40, 170, vx03ui::black);
    vx03ui::drawLedLadder (c.g, { 10.0f, 10.0f, 20.0f, 142.0f }, 1.0f, 0.0f, vx03ui::cream);
    // The change of colour lies between index 9, centred on y = 39, and index 10, centred on y =
    // 27, so both sides of it are probed.
    EXPECT_TRUE (coloursNear (c.at (20, centreY (0)), vx03ui::cream, 2));
    EXPECT_TRUE (coloursNear (c.at (20, centreY (9)), vx03ui::cream, 2));
    EXPECT_TRUE (coloursNear (c.at (20, centreY (10)), vx03ui::peakRed, 2));
    EXPECT_TRUE (coloursNear (c.at (20, centreY (11)), vx03ui::peakRed, 2));

    Canvas dim (40, 170, vx03ui::black);
    vx03ui::drawLedLadder (dim.g, { 10.0f, 10.0f, 20.0f, 142.0f }, 0.0f, 0.0f, vx03ui::cream);
    // An unlit segment is its lit colour at alpha 26, the byte that alphaByte gives for 0.1. Over
    // black that leaves cream with a red of about 243 * 26 / 255 = 25.
    EXPECT_TRUE (coloursNear (dim.at (20, centreY (0)), over (vx03ui::black, vx03ui::cream.withAlpha ((juce::uint8) 26)), 2));
    EXPECT_TRUE (coloursNear (dim.at (20, centreY (11)), over (vx03ui::black, vx03ui::peakRed.withAlpha ((juce::uint8) 26)), 2));
}

TEST_F (EditorDrawing, LedLadderTooShortForSegmentsDrawsNothing)
{
    // The 11 gaps of 2 px alone take 22 px, so at a height of 22 nothing is left for the segments.
    // That is the largest height that must draw nothing; zero and negative heights must be
    // harmless as well.
    for (const auto h : { 0.0f, 12.0f, 22.0f, -5.0f })
    {
        Canvas c (40, 40);
        vx03ui::drawLedLadder (c.g, { 10.0f, 5.0f, 20.0f, h }, 1.0f, 1.0f, vx03ui::cream);

        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ (c.at (x, y).getAlpha(), 0) << "height " << h << " at " << x << "," << y;
    }
}

TEST_F (EditorDrawing, SectionHeaderAlphaScalesRuleAndText)
{
    Canvas none (200, 20);
    vx03ui::drawSectionHeader (none.g, { 0.0f, 0.0f, 200.0f, 20.0f }, "UPWARD", 0.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (none.at (x, y).getAlpha(), 0) << x << "," << y;

    auto draw = [] (float alpha)
    {
        Canvas c (200, 20);
        vx03ui::drawSectionHeader (c.g, { 0.0f, 0.0f, 200.0f, 20.0f }, "UPWARD", alpha);
        // juce::Image is a reference-counted handle, so the pixels outlive the canvas that is
        // destroyed here.
        return c.image;
    };

    for (const auto light : { false, true })
    {
        Palette::select (light);
        const auto full = draw (1.0f), capped = draw (4.0f), half = draw (0.5f);

        // The 1 px rule centred on y = 5 covers half of rows 4 and 5.
        const auto rule = full.getPixelAt (20, 5);
        // Half coverage shows in the alpha, so the alpha is set to 255 to compare the colour
        // alone; the next check takes the coverage.
        EXPECT_TRUE (coloursNear (rule.withAlpha ((juce::uint8) 255), Palette::headerRule, 4));
        EXPECT_NEAR (rule.getAlpha(), 128, 4);
        EXPECT_NEAR (half.getPixelAt (20, 5).getAlpha(), 64, 4);

        EXPECT_GT (full.getPixelAt (0, 9).getAlpha(), 100) << "left end bends down";
        EXPECT_GT (full.getPixelAt (199, 9).getAlpha(), 100) << "right end bends down";
        EXPECT_LT (full.getPixelAt (100, 5).getAlpha(), 20) << "the rule leaves a gap for the text";
        EXPECT_EQ (full.getPixelAt (100, 15).getAlpha(), 0) << "the area's height is not used";

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ (capped.getPixelAt (x, y), full.getPixelAt (x, y)) << "alpha above 1 is capped";
    }
}

TEST_F (EditorDrawing, TypographicMinusReplacesEveryHyphen)
{
    const auto minus = vx03ui::fromUtf8 ("\xe2\x88\x92");
    EXPECT_EQ (vx03ui::withTypographicMinus ("12.5 dB"), "12.5 dB");
    EXPECT_EQ (vx03ui::withTypographicMinus ("-6 to -12"), minus + "6 to " + minus + "12");
    EXPECT_EQ (vx03ui::withTypographicMinus (""), "");
}

TEST_F (EditorDrawing, PathFromPointsRunsQuadraticsThroughMidpoints)
{
    EXPECT_TRUE (vx03ui::pathFromPoints ({}).isEmpty());
    EXPECT_TRUE (vx03ui::pathFromPoints ({ { 3.0f, 4.0f } }).isEmpty());

    // The midpoints of the two legs are (5, 10) and (15, 10). Each quadratic ends on one of them,
    // and a straight line then runs to the last point, so the curve passes by (10, 20) without
    // touching it.
    const auto path = vx03ui::pathFromPoints ({ { 0.0f, 0.0f }, { 10.0f, 20.0f }, { 20.0f, 0.0f } });

    std::vector<juce::Path::Iterator::PathElementType> kinds;
    std::vector<juce::Point<float>> ends;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        kinds.push_back (it.elementType);
        // For a quadratic, x1 and y1 hold the control point and the end point is in x2 and y2. A
        // start or a line has its point in x1 and y1.
        if (it.elementType == juce::Path::Iterator::quadraticTo)
            ends.push_back ({ it.x2, it.y2 });
        else
            ends.push_back ({ it.x1, it.y1 });
    }

    using T = juce::Path::Iterator;
    const std::vector<T::PathElementType> expected { T::startNewSubPath, T::quadraticTo, T::quadraticTo, T::lineTo };
    ASSERT_EQ (kinds, expected);
    EXPECT_EQ (ends[1], juce::Point<float> (5.0f, 10.0f));
    EXPECT_EQ (ends[2], juce::Point<float> (15.0f, 10.0f));
    EXPECT_EQ (ends[3], juce::Point<float> (20.0f, 0.0f));
}

TEST_F (EditorDrawing, ScopedMaxTimerKeepsTheLongestSubSecondTime)
{
    double maxMs = 0.0;
    {
        // The maximum is updated when the timer goes out of scope, so the block has to close
        // before maxMs is read.
        ScopedMaxTimer t (maxMs);
        juce::Thread::sleep (5);
    }
    EXPECT_GT (maxMs, 1.0) << "a paint under a second must not read as 0 ms";
    EXPECT_LT (maxMs, 1000.0);

    const auto longest = maxMs;
    {
        ScopedMaxTimer t (maxMs);
    }
    EXPECT_EQ (maxMs, longest) << "a shorter time does not lower the maximum";
}

TEST_F (EditorDrawing, FittedTitleMatchesHeightSqueezesWidthAndSkipsBlankText)
{
    const auto bold = vx03ui::Fonts::makeFont (20.0f, 2, 0.0f);

    // Bounding box of the clearly inked pixels. Leaving out alpha of 128 and less keeps faint
    // antialiased edges from widening the box; with no ink the rectangle stays empty.
    auto inkBounds = [] (const juce::Image& img)
    {
        juce::Rectangle<int> r;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (img.getPixelAt (x, y).getAlpha() > 128)
                    r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });
        return r;
    };

    Canvas natural (400, 60);
    // The position is where the ink itself must begin, at (14, 10), not a baseline or the corner
    // of a line box. Text narrower than 186 px keeps its natural width.
    vx03ui::drawFittedTitle (natural.g, "ZE-1", bold, { 94.0f - 80.0f, 10.0f }, 17.2f, 186.0f, vx03ui::black);
    const auto n = inkBounds (natural.image);
    EXPECT_NEAR (n.getX(), 14, 1);
    EXPECT_NEAR (n.getY(), 10, 1);
    EXPECT_NEAR (n.getHeight(), 17, 1);
    EXPECT_LT (n.getWidth(), 186);

    Canvas squeezed (400, 60);
    // This text is wider than the limit, so it is squeezed horizontally to 186 px while its height
    // stays at 17.2 px.
    vx03ui::drawFittedTitle (squeezed.g, "COMPRESSOR COMPRESSOR", bold, { 10.0f, 10.0f }, 17.2f, 186.0f, vx03ui::black);
    const auto s = inkBounds (squeezed.image);
    EXPECT_NEAR (s.getWidth(), 186, 2);
    EXPECT_NEAR (s.getHeight(), 17, 1);

    for (const auto* blank : { "", "   " })
    {
        Canvas c (100, 40);
        vx03ui::drawFittedTitle (c.g, blank, bold, { 0.0f, 0.0f }, 17.2f, 186.0f, vx03ui::black);
        EXPECT_TRUE (inkBounds (c.image).isEmpty());
    }
}

TEST_F (EditorDrawing, StringWidthCountsTrailingSpaces)
{
    const auto font = vx03ui::Fonts::makeFont (10.35f, 0, 0.06f);
    EXPECT_GT (vx03ui::stringWidth (font, "AB  "), vx03ui::stringWidth (font, "AB"));
    EXPECT_EQ (vx03ui::stringWidth (font, ""), 0.0f);
}

// JUCE 7 drops every glyph that ends more than a pixel beyond the area; drawWholeText draws
// such a text exactly where it would stand in an area wide enough for it.
TEST_F (EditorDrawing, WholeTextKeepsEveryGlyphOfATextTooWideForItsArea)
{
    const auto font = vx03ui::Fonts::makeFont (20.0f, 1, 0.0f);
    const juce::String text ("+20 dB");
    const juce::Rectangle<float> box (60.0f, 10.0f, 30.0f, 20.0f);
    // Guards the premise: a text that fitted within the one pixel JUCE tolerates would be drawn
    // whole either way, and the comparison would show nothing.
    ASSERT_GT (vx03ui::stringWidth (font, text), box.getWidth() + 1.0f);

    const auto draw = [&] (juce::Justification j, bool whole, juce::Rectangle<float> area)
    {
        auto c = std::make_unique<Canvas> (150, 40);
        if (whole)
            vx03ui::drawWholeText (c->g, text, area, font, vx03ui::black, j);
        else
            vx03ui::drawTextWithColour (c->g, text, area, font, vx03ui::black, j);
        return c;
    };
    // The loop bounds repeat the 150 x 40 canvas size used by draw and have to change together
    // with it.
    const auto same = [] (const Canvas& a, const Canvas& b)
    {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 150; ++x)
                if (a.at (x, y) != b.at (x, y))
                    return false;
        return true;
    };

    // Each ample area keeps the anchor of the 60 to 90 box for its justification: the centre at
    // 75, the left edge at 60 or the right edge at 90. All three stay within the 150 px canvas, so
    // the reference itself isn't clipped.
    const std::pair<juce::Justification, juce::Rectangle<float>> cases[] {
        { juce::Justification::centred,      box.withSizeKeepingCentre (140.0f, 20.0f) },
        { juce::Justification::centredLeft,  box.withWidth (90.0f) },
        { juce::Justification::centredRight, box.withLeft (box.getRight() - 90.0f) },
    };
    for (const auto& [j, ample] : cases)
    {
        const auto reference = draw (j, false, ample);
        EXPECT_TRUE (same (*draw (j, true, box), *reference)) << j.getFlags();
        EXPECT_FALSE (same (*draw (j, false, box), *reference)) << "JUCE draws it cut short: " << j.getFlags();
        EXPECT_TRUE (same (*draw (j, true, ample), *reference)) << "a text that fits is drawn as it is";
    }
}
