/*
 * Checks the two needle meters on three levels: the functions that turn a value into an angle, the
 * geometry derived from an area, and the finished pictures. The picture tests draw a meter on
 * construction of a helper, then look for the needle as the darkest point on a circle about the
 * pivot, or for text in the box where it belongs. Later tests hold the shared layer cache, whose
 * presence alone switches the meters from fresh drawing to reuse of layers. When the cache is
 * created and released therefore matters. The last test writes picture sheets for viewing by eye.
 */
#include "EditorTestSupport.h"

#include "editor/Drawing.h"
#include "editor/Meters.h"

#include <cmath>
#include <limits>

using namespace editortest;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // The editor's meter area, placed with room around it for the drop shadow.
    const juce::Rectangle<float> meterArea { 20.0f, 20.0f, 300.0f, 188.0f };

    // One meter drawn in a given state, kept with its geometry so that tests can find parts of the
    // picture. The canvas reaches 20 px past the area at the right and bottom, and an area
    // starting at (20, 20) has the same room at the left and top.
    struct MeterShot
    {
        // The kind decides how the value is read: decibels of lift for the first, VU for the
        // second.
        enum Kind { lift, vu };

        MeterShot (Kind kind, float value, bool ledOn, float needleAlpha = 1.0f,
                   juce::Rectangle<float> area = meterArea, const juce::String& caption = {})
            : canvas ((int) area.getRight() + 20, (int) area.getBottom() + 20, juce::Colour (0xff202020)),
              geometry (vx03ui::meterGeometry (area))
        {
            // Mind the names: the lift scale is drawn by drawVuMeter, and the scale marked in VU
            // by drawNeedleMeter. The lift meter takes no caption, so a caption passed with that
            // kind has no effect.
            if (kind == lift)
                vx03ui::drawVuMeter (canvas.g, area, value, ledOn, needleAlpha);
            else
                vx03ui::drawNeedleMeter (canvas.g, area, value, ledOn, caption, needleAlpha);
        }

        /** The angle of the darkest pixel on a circle about the pivot, and its contrast. */
        std::pair<float, float> darkestAngle (float distance = 100.0f) const
        {
            // The namespace is spelled out because the member function of the same name would
            // otherwise hide the free one.
            return editortest::darkestAngle (canvas.image, geometry, distance);
        }

        ::testing::AssertionResult showsWhole (const juce::String& text, const juce::Font& font,
                                               juce::Rectangle<float> box, juce::Justification justification) const
        {
            return showsTextWhole (canvas.image, text, font, box, justification);
        }

        juce::Colour ledCore() const
        {
            const auto& f = geometry.face;
            // For the default area the face is (26, 26, 288, 176), so its right edge is 314 and
            // the sample is pixel (299, 41).
            return canvas.at ((int) f.getRight() - 16 + 1, (int) f.getY() + 14 + 1);
        }

        Canvas canvas;
        vx03ui::MeterGeometry geometry;
    };

    class EditorMeters : public PaletteFixture {};
}

// The expected angles follow from amplitude a = 10^(VU / 20), placed linearly between the end
// marks at 0.1 and 1.4125. For 0 VU, a = 1 lies 0.9 / 1.3125 = 0.686 of the way along, which gives
// 0.8 x (2 x 0.686 - 1) = 0.297. The stops are at -0.04 and 1.04 of the way, so the angle is
// limited to 0.8 x 1.08 = 0.864 on either side. NaN has to land on the lower stop rather than pass
// through to the drawing.
TEST (MeterScale, VuNeedlePositionFollowsAmplitudeAndStopsJustBeyondTheEnds)
{
    // The marks of the scale, the timer's resting value and the stops at 4 % beyond either end.
    const std::pair<float, float> table[] {
        { -20.0f, -0.800f }, { -10.0f, -0.536f }, { -7.0f, -0.377f }, { -5.0f, -0.236f },
        { -3.0f, -0.059f },  { -2.0f, 0.046f },   { -1.0f, 0.165f },  { 0.0f, 0.297f },
        { 1.0f, 0.446f },    { 2.0f, 0.613f },    { 3.0f, 0.800f },
        { -24.0f, -0.845f }, { 6.0f, 0.864f },    { 40.0f, 0.864f },  { inf, 0.864f },
        { -200.0f, -0.864f }, { -inf, -0.864f },  { notANumber, -0.864f },
    };
    for (const auto& [vu, angle] : table)
        EXPECT_NEAR (vx03ui::vuNeedlePosition (0.8f, vu), angle, 0.0015f) << vu << " VU";

    EXPECT_NEAR (vx03ui::vuNeedlePosition (1.0f, 3.0f), 1.0f, 1.0e-5f) << "half the sweep scales it";
    EXPECT_NEAR (vx03ui::vuNeedlePosition (0.5f, -20.0f), -0.5f, 1.0e-5f);
}

// The expected angle is 0.8 x (2 x sqrt(dB / 20) - 1). For 1.25 dB the root is 0.25, which gives
// -0.4; for 5 dB it is 0.5, the middle of the scale. Unlike the VU needle this one has no
// overshoot: values outside 0 to 20 stop exactly on the end marks, and NaN rests at zero lift.
TEST (MeterScale, LiftAngleFollowsTheSquareRootOfTheLift)
{
    const std::pair<float, float> table[] {
        { 0.0f, -0.8f }, { 1.25f, -0.4f }, { 5.0f, 0.0f }, { 11.25f, 0.4f }, { 20.0f, 0.8f },
        { -3.0f, -0.8f }, { 45.0f, 0.8f }, { notANumber, -0.8f }, { inf, 0.8f },
    };
    for (const auto& [db, angle] : table)
        EXPECT_NEAR (vx03ui::liftNeedleAngle (db), angle, 1.0e-5f) << db << " dB";
}

TEST (MeterScale, GeometryOfTheEditorsMeterArea)
{
    const auto m = vx03ui::meterGeometry ({ 60.0f, 226.0f, 300.0f, 188.0f });
    // The face is the area less a 6 px bezel on each side.
    EXPECT_EQ (m.face, juce::Rectangle<float> (66.0f, 232.0f, 288.0f, 176.0f));
    EXPECT_FLOAT_EQ (m.centreX, 210.0f);
    // The expected radius fits (288 / 2 - 24) / sin 0.8 = 167.28, which puts the ends of the scale
    // 24 px inside the face's sides. The apex is 0.3 of the face height down, 52.8 px, and adding
    // the radius gives the pivot at 220.08, below the 176 px face.
    EXPECT_NEAR (m.radius, 167.28f, 0.01f);
    EXPECT_NEAR (m.pivotY - m.face.getY(), 220.08f, 0.01f);
    EXPECT_NEAR (m.pointAt (0.0f, m.radius).y - m.face.getY(), 52.8f, 0.01f) << "the scale's apex";
    EXPECT_GT (m.pivotY, m.face.getBottom()) << "the pivot is never seen";
    EXPECT_TRUE (m.hasScale());

    // Under 60 px the radius would turn negative and mirror the scale; a flat area has none.
    EXPECT_FALSE (vx03ui::meterGeometry ({ 0.0f, 0.0f, 60.0f, 188.0f }).hasScale());
    // A height of 12 is used up by the bezel, leaving a face of height zero.
    EXPECT_FALSE (vx03ui::meterGeometry ({ 0.0f, 0.0f, 300.0f, 12.0f }).hasScale());
    EXPECT_TRUE (vx03ui::meterGeometry ({ 0.0f, 0.0f, 61.0f, 188.0f }).hasScale());
}

TEST_F (EditorMeters, NeedlesPointWhereTheirValuesSay)
{
    const struct { MeterShot::Kind kind; float value; float angle; } cases[] {
        { MeterShot::lift, 0.0f, -0.8f },     // at rest
        { MeterShot::lift, 5.0f, 0.0f },
        { MeterShot::lift, 30.0f, 0.8f },
        { MeterShot::vu, -24.0f, -0.845f },   // the timer's resting value
        { MeterShot::vu, 0.0f, 0.297f },
        { MeterShot::vu, 6.0f, 0.864f },
    };
    for (const auto& c : cases)
    {
        // The LED stays off so that the needle is the thing that varies between cases.
        const MeterShot shot (c.kind, c.value, false);
        // The default circle of 100 px stays within the visible face. Even at 0.864 the needle is
        // 100 x cos 0.864 = 65 px above the pivot there, while the face ends 44 px above it, and
        // the arc of the scale lies farther out at 167 px.
        const auto [angle, contrast] = shot.darkestAngle();
        // At 100 px from the pivot, 0.02 radians is 2 px.
        EXPECT_NEAR (angle, c.angle, 0.02f) << (c.kind == MeterShot::lift ? "lift " : "VU ") << c.value;
        EXPECT_GT (contrast, 60.0f) << "a dark needle over the light face";
    }
}

TEST_F (EditorMeters, NeedleAlphaFadesNeedleAndShadow)
{
    // A lift of 10 dB stands at about 0.33, away from the middle and from both ends. The temporary
    // shot lives until its contrast has been read.
    const auto contrastAt = [] (float alpha) { return MeterShot (MeterShot::lift, 10.0f, false, alpha).darkestAngle().second; };
    const auto full = contrastAt (1.0f), half = contrastAt (0.5f), none = contrastAt (0.0f);

    EXPECT_GT (full, 60.0f);
    EXPECT_NEAR (half / full, 0.5f, 0.15f) << "the compressor-out needle, at half alpha";
    // Without a needle the face's own shading still leaves some contrast, so the limit is a
    // fraction of the full value rather than zero.
    EXPECT_LT (none, 0.2f * full);
}

TEST_F (EditorMeters, PeakLedLightsOnlyWhenAsked)
{
    // The same sample point serves both kinds, so this also holds their LEDs to one position.
    for (const auto kind : { MeterShot::lift, MeterShot::vu })
    {
        const auto lit = MeterShot (kind, 0.0f, true).ledCore();
        const auto dark = MeterShot (kind, 0.0f, false).ledCore();

        // Under the glass sheen, still clearly the red LED; dark it is the dull off colour.
        EXPECT_GT (lit.getRed(), 200) << lit.toDisplayString (true);
        EXPECT_LT (lit.getGreen(), 130) << lit.toDisplayString (true);
        EXPECT_LT (dark.getRed(), 110) << dark.toDisplayString (true);
        EXPECT_TRUE (coloursNear (dark, juce::Colour (0xff3a2a28), 40)) << dark.toDisplayString (true);
    }
}

// JUCE 7 leaves out every glyph that ends more than a pixel beyond its box. At the editor's
// size the numerals fit their 28 px boxes; on a taller face (the numerals grow with it) the
// widest ones overrun them, and must still be drawn whole.
namespace
{
    struct AreaCase
    {
        const char* name;
        juce::Rectangle<float> area;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
    // AreaCase. Without it a failing case would be reported as raw bytes.
    void PrintTo (const AreaCase& c, std::ostream* os) { *os << c.name; }

    // The fixture already brings in the test base class, so the parameter is added through
    // WithParamInterface; TestWithParam would bring in that base a second time.
    class MeterTexts : public EditorMeters, public ::testing::WithParamInterface<AreaCase> {};
}

TEST_P (MeterTexts, EveryNumeralAndLegendIsDrawnWhole)
{
    struct Text
    {
        MeterShot::Kind kind;
        const char* text;
        float position;   // dB on the lift scale, VU on the other
    };
    const Text numerals[] {
        { MeterShot::lift, "0", 0.0f },   { MeterShot::lift, "+1", 1.0f },  { MeterShot::lift, "+2", 2.0f },
        { MeterShot::lift, "+3", 3.0f },  { MeterShot::lift, "+5", 5.0f },  { MeterShot::lift, "+7", 7.0f },
        { MeterShot::lift, "+10", 10.0f }, { MeterShot::lift, "+15", 15.0f }, { MeterShot::lift, "+20", 20.0f },
        { MeterShot::vu, "20", -20.0f },  { MeterShot::vu, "10", -10.0f },  { MeterShot::vu, "7", -7.0f },
        { MeterShot::vu, "5", -5.0f },    { MeterShot::vu, "3", -3.0f },    { MeterShot::vu, "1", -1.0f },
        { MeterShot::vu, "0", 0.0f },     { MeterShot::vu, "+1", 1.0f },    { MeterShot::vu, "+2", 2.0f },
        { MeterShot::vu, "+3", 3.0f },
    };

    const auto area = GetParam().area;
    // The needle alpha is zero so that no needle crosses a numeral and spoils the comparison. Both
    // shots use the same area, which is why the face taken from the first also serves the second.
    const MeterShot liftShot (MeterShot::lift, -10.0f, false, 0.0f, area), vuShot (MeterShot::vu, -40.0f, false, 0.0f, area);
    const auto& f = liftShot.geometry.face;
    // The font follows the face height while the boxes do not: 176 px gives a size of 19.4, and
    // the tall case's 268 px gives 29.5.
    const auto font = vx03ui::Fonts::makeFont (0.11f * f.getHeight(), 1, 0.0f);

    int overrunning = 0;
    for (const auto& n : numerals)
    {
        const auto& shot = n.kind == MeterShot::lift ? liftShot : vuShot;
        const auto angle = n.kind == MeterShot::lift ? vx03ui::liftNeedleAngle (n.position)
                                                     : vx03ui::vuNeedlePosition (0.8f, n.position);
        // Numerals are centred 17 px outside the arc, at the angle the needle takes for the same
        // value. A change to either scale function therefore moves the expected boxes as well.
        const auto box = juce::Rectangle<float> (28.0f, 14.0f).withCentre (shot.geometry.pointAt (angle, shot.geometry.radius + 17.0f));

        EXPECT_TRUE (shot.showsWhole (n.text, font, box, juce::Justification::centred));
        // The extra pixel mirrors the tolerance within which a glyph is still kept.
        overrunning += vx03ui::stringWidth (font, n.text) > box.getWidth() + 1.0f ? 1 : 0;
    }
    // Picks out the tall case by its 280 px height; the editor's own area is 188 px high.
    if (area.getHeight() > 250.0f)
    {
        EXPECT_EQ (overrunning, 3) << "\"+10\", \"+15\" and \"+20\" overrun their boxes; else the check proves less";
    }

    for (const auto* shot : { &liftShot, &vuShot })
    {
        EXPECT_TRUE (shot->showsWhole ("VU", vx03ui::Fonts::makeFont (0.14f * f.getHeight(), 2, 0.05f),
                                       { shot->geometry.centreX - 30.0f, f.getCentreY(), 60.0f, 20.0f },
                                       juce::Justification::centred));
        // The box ends 22 px from the face's right edge, leaving room for the LED, and the font
        // size is fixed, unlike that of the numerals.
        EXPECT_TRUE (shot->showsWhole ("PEAK", vx03ui::Fonts::makeFont (7.5f * 1.15f, 0, 0.06f),
                                       { f.getRight() - 48.0f, f.getY() + 8.0f, 26.0f, 12.0f },
                                       juce::Justification::centredRight));
    }
}

// The last argument names each case after its area. GoogleTest accepts letters, digits and
// underscores there, so the names must not contain spaces.
INSTANTIATE_TEST_SUITE_P (Areas, MeterTexts, ::testing::Values (
    AreaCase { "EditorSize", meterArea }, AreaCase { "TallFace", { 20.0f, 20.0f, 300.0f, 280.0f } }),
    [] (const ::testing::TestParamInfo<AreaCase>& p) { return std::string (p.param.name); });

TEST_F (EditorMeters, CaptionIsDrawnOnlyWhenGiven)
{
    // Value, LED and needle are the same in both shots, so any difference comes from the caption.
    const MeterShot plain (MeterShot::vu, -24.0f, false), captioned (MeterShot::vu, -24.0f, false, 1.0f, meterArea, "OUTPUT");
    const auto& f = plain.geometry.face;
    const auto box = juce::Rectangle<float> (f.getX() + 12.0f, f.getBottom() - 20.0f, 0.3f * f.getWidth(), 14.0f);

    EXPECT_TRUE (captioned.showsWhole ("OUTPUT", vx03ui::Fonts::makeFont (8.5f * 1.15f, 0, 0.06f), box,
                                       juce::Justification::centredLeft));

    // Nothing else changes: an empty caption draws nothing at all.
    int differing = 0, outside = 0;
    for (int y = 0; y < plain.canvas.image.getHeight(); ++y)
        for (int x = 0; x < plain.canvas.image.getWidth(); ++x)
            if (plain.canvas.at (x, y) != captioned.canvas.at (x, y))
            {
                ++differing;
                // The 2 px margin allows for soft glyph edges that reach past the box.
                outside += box.expanded (2.0f).contains ((float) x, (float) y) ? 0 : 1;
            }
    // Guards against passing because neither picture has a caption.
    EXPECT_GT (differing, 20);
    EXPECT_EQ (outside, 0);
}

// Under about 60 px of width the scale's radius turns negative: no scale and no needle are
// drawn then (a mirrored one would be), so the two meters and any value look alike; an area
// with no face left still gets its bezel.
TEST_F (EditorMeters, NarrowAreasDrawNoScaleOrNeedle)
{
    for (const auto width : { 40.0f, 59.0f, 60.0f })
    {
        const juce::Rectangle<float> narrow (20.0f, 20.0f, width, 188.0f);
        // The three shots differ in value and kind but share area and LED state. A needle or scale
        // drawn by mistake would show up as a difference between them.
        const MeterShot a (MeterShot::lift, 0.0f, true, 1.0f, narrow), b (MeterShot::lift, 20.0f, true, 1.0f, narrow),
                        c (MeterShot::vu, 3.0f, true, 1.0f, narrow);
        for (int y = 0; y < a.canvas.image.getHeight(); ++y)
            for (int x = 0; x < a.canvas.image.getWidth(); ++x)
            {
                ASSERT_EQ (a.canvas.at (x, y), b.canvas.at (x, y)) << width << " px: " << x << "," << y;
                ASSERT_EQ (a.canvas.at (x, y), c.canvas.at (x, y)) << width << " px: " << x << "," << y;
            }
    }

    // At the editor's width the two meters do differ, so the comparison above means something.
    const MeterShot lift (MeterShot::lift, 0.0f, true), vu (MeterShot::vu, 0.0f, true);
    int differing = 0;
    for (int y = 0; y < lift.canvas.image.getHeight(); ++y)
        for (int x = 0; x < lift.canvas.image.getWidth(); ++x)
            differing += lift.canvas.at (x, y) != vu.canvas.at (x, y) ? 1 : 0;
    EXPECT_GT (differing, 1000);

    // A height of 10 is less than the 12 px the bezel takes, so no face remains. The sample is the
    // middle of the area.
    const MeterShot flat (MeterShot::vu, 0.0f, true, 1.0f, { 20.0f, 20.0f, 40.0f, 10.0f });
    EXPECT_TRUE (coloursNear (flat.canvas.at (40, 25), vx03ui::bezelDark, 2)) << "the bezel of an empty face";
}

// While a layer cache is held, what does not move is drawn once into layers; the picture is
// the one that drawing every part afresh gives, at the editor's widths from 570 to 1520
// (pixel scales 0.75 to 2), and a repaint from the layers is the same as the first one.
TEST_F (EditorMeters, LayeredMetersGiveThePictureOfAFreshDrawing)
{
    // Draws both meters on a 760 x 540 layout scaled to the wanted size. The flag and its inverse
    // go to the two meters, so the two states tried below cover a lit and a dark LED on both, as
    // well as a present and an absent caption.
    const auto paint = [] (float scale, float value, bool ledOn)
    {
        Canvas c (juce::roundToInt (760.0f * scale), juce::roundToInt (540.0f * scale), juce::Colour (0xffcfcdc7));
        c.g.addTransform (juce::AffineTransform::scale (scale));
        vx03ui::drawVuMeter (c.g, { 60.0f, 226.0f, 300.0f, 188.0f }, value * 20.0f, ledOn, ledOn ? 1.0f : 0.5f);
        // The VU value runs from -24 at rest to -6 for the 0.6 used below, while the lift runs
        // from 0 to 12 dB.
        vx03ui::drawNeedleMeter (c.g, { 400.0f, 226.0f, 300.0f, 188.0f }, value * 30.0f - 24.0f, ! ledOn,
                                 ledOn ? "OUT" : "", 1.0f);
        return c.image;
    };

    for (const auto scale : { 0.75f, 1.0f, 1.5f, 2.0f })
    {
        for (const auto& [value, ledOn] : { std::pair { 0.0f, false }, std::pair { 0.6f, true } })
        {
            // The fresh picture is valid only while nobody holds the cache. This also confirms
            // that the cache of the previous round was released at the end of its scope.
            ASSERT_EQ (vx03ui::MeterLayerCache::getHeld(), nullptr);
            const auto fresh = paint (scale, value, ledOn);

            // Must come after the fresh drawing: from here on the same calls go through the
            // layers.
            juce::SharedResourcePointer<vx03ui::MeterLayerCache> cache;
            const auto first = paint (scale, value, ledOn);
            // One set for each of the two meters. The repaint below then finds both in place.
            EXPECT_EQ (cache->getNumSets(), 2);
            const auto again = paint (scale, value, ledOn);

            int largest = 0, beyondOne = 0, differingFromFirst = 0;
            for (int y = 0; y < fresh.getHeight(); ++y)
                for (int x = 0; x < fresh.getWidth(); ++x)
                {
                    const auto a = fresh.getPixelAt (x, y), b = first.getPixelAt (x, y);
                    // The channels promote to int before subtraction, so the differences can be
                    // negative and need the absolute value.
                    const auto d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                               std::abs (a.getBlue() - b.getBlue()) });
                    largest = std::max (largest, d);
                    beyondOne += d > 1 ? 1 : 0;
                    differingFromFirst += b != again.getPixelAt (x, y) ? 1 : 0;
                }

            // Composing from layers rounds more than once, so small differences are allowed: up to
            // 3 levels anywhere, but more than 1 level in under a thousandth of the pixels, about
            // 410 at scale 1.
            EXPECT_LE (largest, 3) << "scale " << scale << ", value " << value;
            EXPECT_LT (beyondOne, fresh.getWidth() * fresh.getHeight() / 1000) << "scale " << scale << ", value " << value;
            // Both of these came from the cache, so there is no rounding to excuse a difference.
            EXPECT_EQ (differingFromFirst, 0) << "scale " << scale << ", value " << value;
        }
    }
}

// A resize draws the meters at size after size: only the most recent few sets stay, and all
// of them go with the last holder.
TEST_F (EditorMeters, LayerCacheKeepsOnlyTheLatestSizesWhileHeld)
{
    {
        // The surrounding block ends this holder's life before the check that nothing is held any
        // more.
        juce::SharedResourcePointer<vx03ui::MeterLayerCache> cache;
        // Twenty widths with two meters each make 40 drawings, so old sets have to be dropped
        // along the way. The limit is checked after every size, not just at the end.
        for (int width = 570; width <= 1520; width += 50)
        {
            const auto scale = (float) width / 760.0f;
            Canvas c (width, juce::roundToInt (540.0f * scale));
            c.g.addTransform (juce::AffineTransform::scale (scale));
            vx03ui::drawVuMeter (c.g, { 60.0f, 226.0f, 300.0f, 188.0f }, 3.0f, false, 1.0f);
            vx03ui::drawNeedleMeter (c.g, { 400.0f, 226.0f, 300.0f, 188.0f }, 0.0f, false, {}, 1.0f);
            EXPECT_LE (cache->getNumSets(), vx03ui::MeterLayerCache::maxSets);
        }
        EXPECT_EQ (cache->getNumSets(), vx03ui::MeterLayerCache::maxSets);
    }
    EXPECT_EQ (vx03ui::MeterLayerCache::getHeld(), nullptr);

    juce::SharedResourcePointer<vx03ui::MeterLayerCache> next;
    // A new holder must start empty, so nothing may be carried over from the sets made above.
    EXPECT_EQ (next->getNumSets(), 0);
}

//==============================================================================
// Both meters at a few states, in the editor's meter row, on each palette's panel:
// build/meter-sheet-light.png and build/meter-sheet-dark.png (twice the design size).
TEST_F (EditorMeters, SheetOfBothMetersInBothPalettes)
{
    // One line of the sheet. Lift is in decibels and the other reading in VU, while ladder and
    // hold run from 0 to 1.
    struct Row
    {
        const char* label;
        float lift;
        bool liftLed;
        float liftAlpha;
        float vu;
        bool vuLed;
        const char* caption;
        float ladder, hold;
    };
    const Row rows[] {
        { "AT REST",                0.0f,  false, 1.0f, -24.0f, false, "",    0.0f, 0.0f },
        { "LIFT +5, 0 VU",          5.0f,  false, 1.0f, 0.0f,   false, "",    0.55f, 0.7f },
        { "FULL, BOTH LEDS",        20.0f, true,  1.0f, 6.0f,   true,  "",    1.0f, 1.0f },
        { "COMPRESSOR OUT, -7 VU",  8.0f,  false, 0.5f, -7.0f,  false, "OUT", 0.3f, 0.4f },
    };
    // Held across both palettes, so layers made for the first sheet are still in the cache when
    // the second is drawn.
    juce::SharedResourcePointer<vx03ui::MeterLayerCache> layers;   // drawn as the editor draws them
    constexpr int rowHeight = 236;
    // Four rows of 236 px with 40 px of margin, plus 120 px for the last row of small meters, come
    // to 1104 px.
    const int width = 760, height = 40 + rowHeight * (int) std::size (rows) + 120;

    for (const auto light : { true, false })
    {
        vx03ui::Palette::select (light);
        // The software image type keeps the pixels in memory, where they can be read back without
        // depending on a platform's native image format.
        juce::Image image (juce::Image::ARGB, width * 2, height * 2, true, juce::SoftwareImageType());
        {
            // The graphics context lives in its own block so that it is finished before the image
            // is saved and sampled.
            juce::Graphics g (image);
            // Everything below stays in design coordinates, while the picture has twice as many
            // pixels each way.
            g.addTransform (juce::AffineTransform::scale (2.0f));
            g.fillAll (juce::Colour (0xff0f0f10));
            vx03ui::drawPanel (g, { 8.0f, 8.0f, (float) width - 16.0f, (float) height - 16.0f }, 8.0f);

            const auto captionFont = vx03ui::Fonts::makeFont (10.5f * 1.15f, 0, 0.06f);
            float y = 30.0f;
            for (const auto& r : rows)
            {
                vx03ui::drawSectionHeader (g, { 30.0f, y, 700.0f, 9.0f }, r.label, 1.0f);
                const juce::Rectangle<float> left (60.0f, y + 18.0f, 300.0f, 188.0f), right (400.0f, y + 18.0f, 300.0f, 188.0f);
                // Centred on x = 380, the middle of the 40 px gap between the meters, and 10 px
                // shorter than they are at the top and the bottom.
                const juce::Rectangle<float> ladder (371.0f, y + 28.0f, 18.0f, 168.0f);

                vx03ui::drawVuMeter (g, left, r.lift, r.liftLed, r.liftAlpha);
                vx03ui::drawNeedleMeter (g, right, r.vu, r.vuLed, r.caption, 1.0f);
                g.setColour (vx03ui::bezelDark);
                g.fillRoundedRectangle (ladder.expanded (4.0f), 3.0f);
                vx03ui::drawLedLadder (g, ladder, r.ladder, r.hold, vx03ui::cream);

                const auto captionY = left.getBottom() + 6.0f;
                vx03ui::drawWholeText (g, "LIFT", { left.getX(), captionY, left.getWidth(), 14.0f }, captionFont,
                                       vx03ui::Palette::inkStrong, juce::Justification::centred);
                vx03ui::drawWholeText (g, "IN", { ladder.getCentreX() - 14.0f, captionY, 28.0f, 14.0f }, captionFont,
                                       vx03ui::Palette::inkStrong, juce::Justification::centred);
                vx03ui::drawWholeText (g, "OUTPUT", { right.getX(), captionY, right.getWidth(), 14.0f }, captionFont,
                                       vx03ui::Palette::inkStrong, juce::Justification::centred);
                y += (float) rowHeight;
            }

            // Small and narrow areas: a scaled-down meter, one too narrow for a scale, one with no face.
            vx03ui::drawSectionHeader (g, { 30.0f, y, 700.0f, 9.0f }, "SMALL, NARROW, FLAT", 1.0f);
            // Half the editor's size, so it still has a scale. The third, 50 px wide, is under the
            // 60 px limit, and the fourth, 10 px high, has no face.
            vx03ui::drawVuMeter (g, { 60.0f, y + 18.0f, 150.0f, 94.0f }, 10.0f, true, 1.0f);
            vx03ui::drawNeedleMeter (g, { 240.0f, y + 18.0f, 150.0f, 94.0f }, -3.0f, false, {}, 1.0f);
            vx03ui::drawVuMeter (g, { 420.0f, y + 18.0f, 50.0f, 94.0f }, 10.0f, true, 1.0f);
            vx03ui::drawNeedleMeter (g, { 500.0f, y + 18.0f, 120.0f, 10.0f }, 0.0f, true, {}, 1.0f);
        }

        const auto file = writeSheet (image, light ? "meter-sheet-light.png" : "meter-sheet-dark.png");
        // A rough size check that a picture with real content was written, not an empty one.
        EXPECT_GT (file.getSize(), 10000);

        // The face is lit near its top centre whatever the palette; the panel shows the palette.
        EXPECT_TRUE (coloursNear (image.getPixelAt (2 * 210, 2 * 70), juce::Colour (0xfff1e4c6), 40));
        // The point (20, 20) lies inside the panel, which starts at 8, and above the first header
        // at 30.
        EXPECT_TRUE (coloursNear (image.getPixelAt (2 * 20, 2 * 20),
                                  light ? juce::Colour (0xffcfcdc7) : juce::Colour (0xff1c1c1d), 12));
    }
}
