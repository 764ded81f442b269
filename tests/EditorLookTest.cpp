/*
 * Calls the look-and-feel's drawing and measuring methods directly, without a window, and checks
 * the results by sampling pixels or comparing rectangles. Sample points are worked out from the
 * same proportions the drawing is expected to use, so a change of layout has to be followed here.
 * Colours drawn from the palette depend on the selection in force at the time of the call. Most
 * drawing goes to a fresh canvas, so one state cannot leave traces in the next.
 */
#include "EditorTestSupport.h"

#include "editor/Drawing.h"
#include "editor/Look.h"
#include "editor/Widgets.h"

#include <cmath>

using namespace editortest;
using vx03ui::Palette;

namespace
{
    const juce::Colour stripe (0xfff2f2ee);

    // Draws one knob on construction, so a test can sample the finished canvas straight away. The
    // canvas is 20 px taller than the knob's 100 x 100 area.
    struct KnobOnCanvas
    {
        KnobOnCanvas (float proportion, bool enabled = true, float dia = 0.0f)
            : knob (false, {}), canvas (100, 120, vx03ui::black)
        {
            knob.setBounds (0, 0, 100, 100);
            knob.setEnabled (enabled);
            // The property is left unset for 0, which is how the default, centred layout is
            // reached.
            if (dia > 0.0f)
                knob.getProperties().set ("dia", dia);

            // The angles come from the knob itself, so the pointer tests also check its configured
            // rotary range against startAngle and endAngle.
            const auto rotary = knob.getRotaryParameters();
            look.drawRotarySlider (canvas.g, 0, 0, 100, 100, proportion,
                                   rotary.startAngleRadians, rotary.endAngleRadians, knob);
        }

        // Centre of the pointer stripe for a knob of scale radius r at angle.
        juce::Colour stripeAt (juce::Point<float> centre, float r, float angle) const
        {
            // For r = 47 this gives b = 39 x 1.06 = 41.3, and the sample lies 0.8 x 41.3 = 33.1 px
            // from the centre. At angle 0 about (50, 50) that is pixel (50, 16).
            const auto b = (r - 8.0f) * 1.06f;
            const auto p = vx03ui::Look::pointOnCircle (centre, angle, 0.8f * b);
            return canvas.at ((int) p.x, (int) p.y);
        }

        vx03ui::Look look;
        vx03ui::Knob knob;
        Canvas canvas;
    };

    // Angles run clockwise from twelve o'clock: 1.25 pi is 225 degrees, at the lower left, and
    // 2.75 pi is 495, the same direction as 135, at the lower right. The sweep is 270 degrees and
    // its middle, 2 pi, points straight up.
    constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
    constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;
}

class EditorLook : public PaletteFixture {};

TEST_F (EditorLook, PointOnCircleTurnsClockwiseFromTwelve)
{
    const juce::Point<float> c (10.0f, 10.0f);
    const auto up = vx03ui::Look::pointOnCircle (c, 0.0f, 5.0f);
    // Screen y grows downwards, so twelve o'clock has the smaller y and a quarter turn clockwise
    // moves to larger x.
    const auto right = vx03ui::Look::pointOnCircle (c, juce::MathConstants<float>::halfPi, 5.0f);
    EXPECT_NEAR (up.x, 10.0f, 1e-5f);
    EXPECT_NEAR (up.y, 5.0f, 1e-5f);
    EXPECT_NEAR (right.x, 15.0f, 1e-5f);
    EXPECT_NEAR (right.y, 10.0f, 1e-5f);
}

TEST_F (EditorLook, KnobPointerSitsAtLowerLeftTopAndLowerRight)
{
    // Without "dia" the knob is centred in its 100 x 100 area with r = (100 - 6) / 2.
    const juce::Point<float> centre (50.0f, 50.0f);
    const float r = 47.0f;

    const std::pair<float, float> cases[] { { 0.0f, startAngle }, { 0.5f, juce::MathConstants<float>::twoPi }, { 1.0f, endAngle } };

    for (const auto& [proportion, angle] : cases)
    {
        const KnobOnCanvas drawn (proportion);
        EXPECT_TRUE (coloursNear (drawn.stripeAt (centre, r, angle), stripe, 6)) << "proportion " << proportion;

        for (const auto& [otherProportion, otherAngle] : cases)
        {
            // The exact float comparison works because both values come from the same table.
            if (otherProportion != proportion)
            {
                EXPECT_LT (drawn.stripeAt (centre, r, otherAngle).getBrightness(), 0.5f)
                    << "no pointer at " << otherProportion << " when drawn at " << proportion;
            }
        }
    }
}

TEST_F (EditorLook, KnobWithDiameterSitsAtTheTopOfItsArea)
{
    // dia 60: r = 30 and the centre is 3 px under the top edge plus r.
    const KnobOnCanvas drawn (0.5f, true, 60.0f);
    EXPECT_TRUE (coloursNear (drawn.stripeAt ({ 50.0f, 33.0f }, 30.0f, 0.0f), stripe, 6));
    // The scale ends at y = 33 + 30 = 63, so y = 75 must still be untouched background.
    EXPECT_TRUE (coloursNear (drawn.canvas.at (50, 75), vx03ui::black, 0)) << "a centred knob would reach down here";
}

TEST_F (EditorLook, DisabledKnobDimsScaleAndStripe)
{
    const juce::Point<float> centre (50.0f, 50.0f);
    const KnobOnCanvas enabled (0.5f, true), disabled (0.5f, false);

    const auto lit = enabled.stripeAt (centre, 47.0f, 0.0f);
    const auto dim = disabled.stripeAt (centre, 47.0f, 0.0f);
    EXPECT_GT (lit.getRed(), 230);
    // Alpha 102 is 0.4 of 255, so the expected red is 0.4 x 242 + 0.6 x 48 = 125.6.
    EXPECT_NEAR (dim.getRed(), 0.4f * 0xf2 + 0.6f * 0x30, 14) << "stripe at alpha 102 over the bar";

    // Major end tick at r - 0.5 .. r - 6.5 on the dark palette's inkStrong: 242 vs 97 alpha.
    const auto tick = vx03ui::Look::pointOnCircle (centre, startAngle, 47.0f - 3.0f);
    const auto tickLit = enabled.canvas.at ((int) tick.x, (int) tick.y);
    const auto tickDim = disabled.canvas.at ((int) tick.x, (int) tick.y);
    EXPECT_GT (tickLit.getRed(), 100);
    // Over a dark ground the red level is roughly proportional to alpha, so the ratio of the two
    // samples stands in for the ratio of alphas, about 0.40.
    EXPECT_NEAR ((float) tickDim.getRed() / (float) tickLit.getRed(), 97.0f / 242.0f, 0.12f);
}

TEST_F (EditorLook, TinyKnobAreaDrawsSafely)
{
    vx03ui::Look look;
    vx03ui::Knob knob (false, {});
    // With r = (size - 6) / 2 these sizes give -3, -1, 2 and 7. The last two have a scale radius
    // but less than the 8 px taken off for the pointer's circle; for them the test asks no more
    // than that the call returns.
    for (const auto size : { 0, 4, 10, 20 })
    {
        Canvas c (30, 30);
        look.drawRotarySlider (c.g, 0, 0, size, size, 0.5f, startAngle, endAngle, knob);

        // Below 6 px there is no scale radius, so nothing at all is drawn.
        if (size < 6)
        {
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x)
                    ASSERT_EQ (c.at (x, y).getAlpha(), 0) << "size " << size;
        }
    }
}

TEST_F (EditorLook, ColourTableIsSet)
{
    vx03ui::Look look;
    const std::pair<int, juce::uint32> samples[] {
        { juce::ResizableWindow::backgroundColourId, 0xff222428 },
        { juce::PopupMenu::highlightedTextColourId,  0xfff3e3c3 },
        { juce::TextEditor::focusedOutlineColourId,  0xfff3e3c3 },
        { juce::CaretComponent::caretColourId,       0xfff3e3c3 },
        { juce::BubbleComponent::outlineColourId,    0xff545a63 },
        { juce::Slider::textBoxOutlineColourId,      0x00000000 },
        { juce::Slider::textBoxHighlightColourId,    0xff34373d },
    };
    // The id is printed in hexadecimal, the form in which JUCE's headers define colour ids.
    for (const auto& [id, argb] : samples)
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << std::hex << id;

    EXPECT_EQ (look.getSliderPopupPlacement (*std::make_unique<juce::Slider>()), juce::BubbleComponent::above);
    EXPECT_EQ (look.getPopupMenuBorderSize(), 5);
}

TEST_F (EditorLook, TooltipOpensAwayFromTheMouseAndStaysInside)
{
    vx03ui::Look look;
    const juce::Rectangle<int> parent (0, 0, 800, 600);
    const juce::String tip ("Below this, nothing is lifted.");

    // The mouse is left of and above the parent's centre (400, 300), so the box opens to the right
    // and below, offset by 12 and 18.
    const auto topLeft = look.getTooltipBounds (tip, { 100, 100 }, parent);
    EXPECT_EQ (topLeft.getX(), 112);
    EXPECT_EQ (topLeft.getY(), 118);

    const auto bottomRight = look.getTooltipBounds (tip, { 700, 500 }, parent);
    // Past the centre the box flips to the other side, and its right and bottom edges are the ones
    // held at a fixed distance from the mouse.
    EXPECT_EQ (bottomRight.getRight(), 700 - 12);
    EXPECT_EQ (bottomRight.getBottom(), 500 - 8);
    EXPECT_EQ (bottomRight.getWidth(), topLeft.getWidth());

    // Exactly on the centre counts as left and above.
    EXPECT_EQ (look.getTooltipBounds (tip, { 400, 300 }, parent).getX(), 412);

    const juce::String longTip ("What gets lifted: towards ATTACK, the start of each note or hit; towards SUSTAIN, the tail and room.");
    // Several of these positions lie outside the 300 x 200 parent, so the box has to be moved back
    // in. At (250, 20) it opens to the left with its right edge at 238, so a box wider than that
    // would cross the left side unless shifted.
    for (const auto pos : { juce::Point<int> (0, 0), { 790, 5 }, { 5, 595 }, { 799, 599 }, { 250, 20 } })
    {
        const auto r = look.getTooltipBounds (longTip, pos, { 0, 0, 300, 200 });
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, 300, 200).contains (r)) << pos.toString() << " -> " << r.toString();
        EXPECT_LE (r.getWidth(), 280 + 20);
    }
}

TEST_F (EditorLook, PopupItemsAreMeasuredInCapitalsAndSeparatorsAreSmall)
{
    vx03ui::Look look;
    int w = 0, h = 0;

    // The standard height of 99 is passed to show that it is ignored: a separator is 9 px high and
    // an item 26.
    look.getIdealPopupMenuItemSize ("x", true, 99, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    int upperW = 0;
    look.getIdealPopupMenuItemSize ("Vocal glue", false, 99, w, h);
    look.getIdealPopupMenuItemSize ("VOCAL GLUE", false, 99, upperW, h);
    EXPECT_EQ (h, 26);
    EXPECT_EQ (w, upperW);
    // Equal widths would also result if the text measured as nothing, so a minimum is checked as
    // well.
    EXPECT_GT (w, 54);
}

TEST_F (EditorLook, PopupItemHighlightTickAndInactiveState)
{
    vx03ui::Look look;
    const juce::Rectangle<int> area (0, 0, 200, 26);
    const juce::Colour highlight (0xff141c17);

    Canvas ticked (200, 26);
    // The five flags are, in order: separator, active, highlighted, ticked, has submenu.
    look.drawPopupMenuItem (ticked.g, area, false, true, false, true, false, "Default", {}, nullptr, nullptr);
    EXPECT_TRUE (coloursNear (ticked.at (16, 13), juce::Colour (0xffff3b2f), 3)) << "red LED at x + 16";

    Canvas highlighted (200, 26);
    look.drawPopupMenuItem (highlighted.g, area, false, true, true, false, false, "Default", {}, nullptr, nullptr);
    EXPECT_TRUE (coloursNear (highlighted.at (6, 4), highlight, 1));

    Canvas inactive (200, 26);
    look.drawPopupMenuItem (inactive.g, area, false, false, true, false, false, "Default", {}, nullptr, nullptr);
    // Alpha is tested rather than colour because the canvas starts transparent and nothing may be
    // painted at this spot.
    EXPECT_EQ (inactive.at (6, 4).getAlpha(), 0) << "inactive items never get the highlight";

    Palette::select (true);
    Canvas separator (200, 9);
    // Active, highlighted and ticked are set too, so this also shows that the separator flag
    // overrides them.
    look.drawPopupMenuItem (separator.g, { 0, 0, 200, 9 }, true, true, true, true, false, "Default", {}, nullptr, nullptr);
    EXPECT_TRUE (coloursNear (separator.at (100, 4), Palette::menuHighlight, 1));
    // The line is inset, so its row is still empty near the left edge.
    EXPECT_EQ (separator.at (5, 4).getAlpha(), 0);
    EXPECT_EQ (separator.at (16, 13 - 9 + 1).getRed() < 200, true) << "no LED on a separator";
}

TEST_F (EditorLook, CornerResizerDotsBrightenUnderTheMouse)
{
    vx03ui::Look look;

    auto dotAlpha = [&] (bool over, bool dragging)
    {
        Canvas c (20, 20);
        look.drawCornerResizer (c.g, 20, 20, over, dragging);
        // The dot for (5, 5) fills the 2 x 2 square at (13, 13).
        int sum = 0;
        for (int y = 13; y < 15; ++y)
            for (int x = 13; x < 15; ++x)
                sum += c.at (x, y).getAlpha();
        // A round dot 2 px across has an area of pi pixels, so dividing the summed alpha by pi
        // recovers the dot's own alpha whatever the anti-aliasing does to single pixels.
        return (float) sum / juce::MathConstants<float>::pi;
    };

    EXPECT_NEAR (dotAlpha (false, false), 89.0f, 10.0f);
    EXPECT_NEAR (dotAlpha (true, false), 204.0f, 20.0f);
    // Dragging alone must brighten the dots, since the mouse can leave the corner during a drag.
    EXPECT_NEAR (dotAlpha (false, true), 204.0f, 20.0f);
}

TEST_F (EditorLook, ToggleButtonIsALitKeyCap)
{
    vx03ui::Look look;
    juce::ToggleButton toggle ("IN");
    toggle.setLookAndFeel (&look);
    toggle.setBounds (0, 0, 60, 24);

    auto led = [&]
    {
        Canvas c (60, 24);
        toggle.paintEntireComponent (c.g, false);
        return c.at (14, 11);
    };

    EXPECT_TRUE (coloursNear (led(), juce::Colour (0xff3a2a28), 3));
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (coloursNear (led(), juce::Colour (0xffff3b2f), 3));

    // Detaches the look while both objects are alive; a component must not keep using a look that
    // has been destroyed.
    toggle.setLookAndFeel (nullptr);
}

TEST_F (EditorLook, SliderTextBoxUsesTypographicMinus)
{
    vx03ui::Look look;

    // A knob's value shown with a hyphen and one shown with the typographic minus must
    // draw alike; a plain hyphen in a label outside a slider stays a hyphen.
    auto render = [&] (const juce::String& text, bool inSlider)
    {
        vx03ui::Knob knob (true, {});
        juce::Label label;
        label.setText (text, juce::dontSendNotification);
        label.setBounds (0, 0, 80, 20);
        label.setFont (vx03ui::Fonts::makeFontFromSlot (13.0f, 0, 0.0f));
        // The parent is what tells the look that the label belongs to a slider. The knob does not
        // own the label, which is a local here.
        if (inSlider)
            knob.addAndMakeVisible (label);

        Canvas c (80, 20);
        look.drawLabel (c.g, label);
        if (inSlider)
            knob.removeChildComponent (&label);
        return c.image;
    };

    const auto hyphen = render ("-6.0 dB", true);
    const auto minus = render (vx03ui::fromUtf8 ("\xe2\x88\x92") + "6.0 dB", true);

    int differing = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            differing += hyphen.getPixelAt (x, y) != minus.getPixelAt (x, y) ? 1 : 0;
    // Not one pixel may differ, so the hyphen has to be replaced before layout; a glyph of another
    // width would shift the digits after it.
    EXPECT_EQ (differing, 0);
}

TEST_F (EditorLook, BubbleAndTooltipAreDarkRoundedBoxes)
{
    vx03ui::Look look;

    // The base class is abstract; this stub supplies the two required methods so that there is an
    // object to pass to drawBubble.
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = 40; h = 16; }
        void paintContent (juce::Graphics&, int, int) override {}
    } bubble;

    for (const auto light : { false, true })
    {
        Palette::select (light);
        Canvas c (100, 60);
        // The body covers y = 10 to 34 and the tip is at y = 55. The samples below take the fill
        // at 22, the outline at 10, the shadow just under the body at 36, and the empty tip.
        look.drawBubble (c.g, bubble, { 50.0f, 55.0f }, { 20.0f, 10.0f, 60.0f, 24.0f });

        EXPECT_TRUE (coloursNear (c.at (50, 22), vx03ui::wellDark, 1));
        EXPECT_GT (c.at (50, 10).getBrightness(), c.at (50, 22).getBrightness() + 0.05f) << "outline, lighter than the fill";
        EXPECT_GT (c.at (50, 36).getAlpha(), 0) << "drop shadow below";
        EXPECT_EQ (c.at (50, 55).getAlpha(), 0) << "no pointer toward the tip";
    }

    Canvas tip (200, 40);
    look.drawTooltip (tip.g, "Next preset", 200, 40);
    EXPECT_TRUE (coloursNear (tip.at (150, 30), vx03ui::wellDark, 1));
    EXPECT_LT (tip.at (0, 0).getAlpha(), 255) << "rounded corners";
}
