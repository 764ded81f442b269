#include "EditorTestFixture.h"

#include "editor/Drawing.h"
#include "editor/Meters.h"

using namespace editortest;
using Editor = VX03AudioProcessorEditor;

namespace
{
    // The opened editor, revealed, rendered at its width; every check reads the design's
    // coordinates through the scale.
    class EditorPaint : public EditorFixture
    {
    protected:
        EditorPtr openRevealed (int width = 760)
        {
            processor->setUiWidth (width);
            auto editor = openEditor();
            tick (*editor);
            EXPECT_TRUE (editor->content.isVisible());
            return editor;
        }

        static float scaleOf (const Editor& editor) { return (float) editor.getWidth() / 760.0f; }

        static juce::Colour at (const juce::Image& image, const Editor& editor, float x, float y)
        {
            const auto s = scaleOf (editor);
            return image.getPixelAt ((int) std::floor (x * s), (int) std::floor (y * s));
        }
    };

    // The LED ladder's segment i from the bottom, as its twelve segments of 146 / 12 px stack
    // up from y 404 with 2 px gaps.
    juce::Point<float> ladderSegmentCentre (int i)
    {
        const auto segH = (168.0f - 22.0f) / 12.0f;
        return { 380.0f, 404.0f - (float) (i + 1) * segH - 2.0f * (float) i + segH / 2.0f };
    }

    bool segmentLit (juce::Colour c) { return luminance (c) > 200.0f; }   // cream; dim ones are nearly black
}

//==============================================================================
TEST_F (EditorPaint, FirstPaintTurnsThePaletteLightAndShowsTheGrainedPanelInItsDarkBorder)
{
    auto editor = openRevealed();
    ASSERT_FALSE (vx03ui::Palette::isLight);

    const auto image = render (*editor);
    EXPECT_TRUE (vx03ui::Palette::isLight);

    for (const auto& border : { juce::Point<int> (1, 1), juce::Point<int> (758, 270), juce::Point<int> (380, 538) })
        EXPECT_EQ (image.getPixelAt (border.x, border.y), juce::Colour (0xff0f0f10)) << border.toString();

    // The light gradient from top to bottom, with grain: neighbouring pixels differ a little.
    const auto top = image.getPixelAt (12, 140), bottom = image.getPixelAt (12, 525);
    EXPECT_TRUE (coloursNear (top, juce::Colour (0xffcfcdc7), 12)) << top.toDisplayString (true);
    EXPECT_TRUE (coloursNear (bottom, juce::Colour (0xffe6dcc4), 12)) << bottom.toDisplayString (true);

    int differing = 0;
    for (int x = 12; x < 60; ++x)
        differing += image.getPixelAt (x, 300) != image.getPixelAt (x + 1, 300) ? 1 : 0;
    EXPECT_GT (differing, 10) << "no grain";

    // A later paint leaves the palette as it is.
    vx03ui::Palette::ink = juce::Colours::green;
    render (*editor);
    EXPECT_EQ (vx03ui::Palette::ink, juce::Colours::green);
}

//==============================================================================
// JUCE 7 leaves out every glyph that ends more than a pixel past its box: each caption must be
// there whole, where the design puts it, at the smallest scale that shows it 1:1 and at twice it.
class EditorCaptions : public EditorPaint, public ::testing::WithParamInterface<int> {};

TEST_P (EditorCaptions, EveryCaptionIsDrawnWholeInItsPlace)
{
    auto editor = openRevealed (GetParam());
    const auto image = render (*editor);
    const auto scale = scaleOf (*editor);

    struct Caption { juce::String text; juce::Font font; juce::Rectangle<float> box; juce::Justification justification; };

    const auto knobFont = vx03ui::Fonts::makeFont (11.5f * 1.18f, 2, 0.04f);
    const auto centred = juce::Justification::centred;
    std::vector<Caption> captions {
        // 12 px bands ending 10 px above each knob's circle.
        { "THRESHOLD", knobFont, { 2, 31, 120, 12 }, centred },  { "FLOOR", knobFont, { 86, 31, 120, 12 }, centred },
        { "RANGE", knobFont, { 170, 31, 120, 12 }, centred },    { "MIX", knobFont, { 254, 33, 120, 12 }, centred },
        { "DET HPF", knobFont, { 386, 33, 120, 12 }, centred },
        { "FOCUS", vx03ui::Fonts::makeFont (12.5f * 1.18f, 2, 0.04f), { 470, 27, 120, 12 }, centred },
        { "INPUT", knobFont, { 554, 31, 120, 12 }, centred },    { "OUTPUT", knobFont, { 638, 31, 120, 12 }, centred },
    };

    // Under the meters and the ladder.
    const auto meterFont = vx03ui::Fonts::makeFont (10.5f * 1.15f, 0, 0.06f);
    captions.push_back ({ "LIFT", meterFont, { 60, 420, 300, 14 }, centred });
    captions.push_back ({ "IN", meterFont, { 366, 420, 28, 14 }, centred });
    captions.push_back ({ "OUTPUT", meterFont, { 400, 420, 300, 14 }, centred });

    // Section headers: the label centred on its rule.
    const auto headerFont = vx03ui::Fonts::makeFont (9.0f * 1.15f, 0, 0.06f);
    const struct { const char* text; juce::Rectangle<float> area; } headers[] {
        { "COMPRESSION", { 30, 164, 172, 10 } }, { "CHARACTER", { 216, 164, 162, 10 } }, { "RATIO", { 392, 164, 217, 10 } },
        { "RELEASE", { 620, 164, 110, 10 } },    { "PRESET", { 430, 456, 300, 10 } },
    };
    for (const auto& h : headers)
        captions.push_back ({ h.text, headerFont, h.area, centred });

    // The footer: one text after the other from x 95, 12 px apart.
    const auto footerFont = vx03ui::Fonts::makeFont (9.0f * 1.15f, 0, 0.06f);
    auto x = 95.0f;
    for (const auto& text : { juce::String ("QUOR AUDIO"), juce::String ("MADE IN THE UK"), "V" + juce::String (VX03_VERSION_STRING) })
    {
        captions.push_back ({ text, footerFont, { x, 495, 10, 14 }, juce::Justification::centredLeft });
        x += vx03ui::stringWidth (footerFont, text) + 12.0f;
    }

    ASSERT_EQ (editor->chips.size(), 1u);
    captions.push_back ({ "MORE FROM QUOR AUDIO", vx03ui::Fonts::makeFont (8.5f * 1.15f, 0, 0.06f),
                          editor->chips[0].bounds.toFloat(), juce::Justification::centredLeft });

    for (const auto& c : captions)
        EXPECT_TRUE (showsTextWhole (image, c.text, c.font, c.box, c.justification, scale)) << c.box.toString();

    // The title's outline: 17.2 px tall from (94, 472.5); "ZE-1" is narrower than 186 px.
    juce::Rectangle<int> ink;
    for (int py = juce::roundToInt (462 * scale); py < juce::roundToInt (494 * scale); ++py)
        for (int px = juce::roundToInt (90 * scale); px < juce::roundToInt (300 * scale); ++px)
            if (luminance (image.getPixelAt (px, py)) < 90.0f)
                ink = ink.isEmpty() ? juce::Rectangle<int> (px, py, 1, 1) : ink.getUnion ({ px, py, 1, 1 });

    const auto title = ink.toFloat() / scale;
    EXPECT_NEAR (title.getX(), 94.0f, 1.0f);
    EXPECT_NEAR (title.getY(), 472.5f, 1.0f);
    EXPECT_NEAR (title.getHeight(), 17.2f, 1.5f);
    EXPECT_GT (title.getWidth(), 30.0f);
    EXPECT_LT (title.getWidth(), 186.0f);
}

INSTANTIATE_TEST_SUITE_P (Widths, EditorCaptions, ::testing::Values (760, 1520),
                          [] (const ::testing::TestParamInfo<int>& width) { return "Width" + std::to_string (width.param); });

//==============================================================================
TEST_F (EditorPaint, MetersShowTheNeedlesAndLedsTheTimerLeft)
{
    auto editor = openRevealed();
    auto& m = editor->meters;
    const auto left = vx03ui::meterGeometry (editor->leftMeterArea), right = vx03ui::meterGeometry (editor->rightMeterArea);
    const auto ledOf = [] (const juce::Image& image, const vx03ui::MeterGeometry& g)
    {
        return image.getPixelAt ((int) g.face.getRight() - 15, (int) g.face.getY() + 15);
    };
    const auto isRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 130; };

    // At rest: lift 0 dB at the left end, the VU needle just left of -20.
    m.liftNeedle = 0.0f;
    m.vuNeedle = -24.0f;
    auto image = render (*editor);
    EXPECT_NEAR (darkestAngle (image, left).first, -0.8f, 0.02f);
    EXPECT_NEAR (darkestAngle (image, right).first, -0.845f, 0.02f);
    EXPECT_FALSE (isRed (ledOf (image, left)));
    EXPECT_FALSE (isRed (ledOf (image, right)));

    m.liftNeedle = 5.0f;
    m.vuNeedle = 0.0f;
    m.liftLedHold = m.rightLedHold = 1;
    image = render (*editor);
    const auto [liftAngle, liftContrast] = darkestAngle (image, left);
    EXPECT_NEAR (liftAngle, 0.0f, 0.02f) << "+5 dB stands straight up";
    EXPECT_NEAR (darkestAngle (image, right).first, 0.297f, 0.02f);
    EXPECT_TRUE (isRed (ledOf (image, left))) << ledOf (image, left).toDisplayString (true);
    EXPECT_TRUE (isRed (ledOf (image, right))) << ledOf (image, right).toDisplayString (true);

    // With the compressor out the lift needle is drawn at half alpha and its LED stays dark;
    // the right meter does not change.
    editor->compressToggle.setToggleState (false, juce::sendNotificationSync);
    image = render (*editor);
    const auto [outAngle, outContrast] = darkestAngle (image, left);
    EXPECT_NEAR (outAngle, 0.0f, 0.02f);
    EXPECT_NEAR (outContrast / liftContrast, 0.5f, 0.15f);
    EXPECT_FALSE (isRed (ledOf (image, left))) << ledOf (image, left).toDisplayString (true);
    EXPECT_TRUE (isRed (ledOf (image, right)));
}

TEST_F (EditorPaint, LadderShowsTheInputOnlyWhileAudioIsPresent)
{
    auto editor = openRevealed();
    auto& m = editor->meters;

    // -18 dBFS is 30 of the ladder's 51 dB: seven segments; the hold at 0 dBFS lights the
    // eleventh (a red one) alone.
    m.inputPeak = -18.0f;
    m.inputHold = 0.0f;
    editor->display.audioPresent = true;
    auto image = render (*editor);

    for (int i = 0; i < 12; ++i)
    {
        const auto c = ladderSegmentCentre (i);
        const auto pixel = at (image, *editor, c.x, c.y);

        if (i < 7)
            EXPECT_TRUE (segmentLit (pixel)) << "segment " << i << " " << pixel.toDisplayString (true);
        else if (i == 10)
            EXPECT_TRUE (coloursNear (pixel, vx03ui::peakRed, 12)) << "segment " << i << " " << pixel.toDisplayString (true);
        else
            EXPECT_LT (pixel.getBrightness(), 0.3f) << "segment " << i << " " << pixel.toDisplayString (true);
    }

    // No audio: every segment dim, however high the peak.
    m.inputPeak = m.inputHold = 3.0f;
    editor->display.audioPresent = false;
    image = render (*editor);
    for (int i = 0; i < 12; ++i)
    {
        const auto c = ladderSegmentCentre (i);
        EXPECT_LT (at (image, *editor, c.x, c.y).getBrightness(), 0.3f) << "segment " << i;
    }

    // The well around it.
    EXPECT_TRUE (coloursNear (at (image, *editor, 368.0f, 300.0f), vx03ui::bezelDark, 2));
}

//==============================================================================
TEST_F (EditorPaint, LinkChipIsUnderlinedAndPointsOnlyUnderTheMouse)
{
    auto editor = openRevealed();
    auto& content = editor->content;
    const auto chip = editor->chips[0].bounds;
    const auto underline = [&] (const juce::Image& image)
    {
        // The darkest pixel of the underline's row, clear of the glyphs.
        float darkest = 255.0f;
        for (int x = chip.getX(); x < chip.getRight() - 2; ++x)
            darkest = std::min (darkest, luminance (image.getPixelAt (x, chip.getBottom() - 2)));
        return darkest;
    };

    const auto plain = underline (render (*editor));
    EXPECT_GT (plain, 150.0f) << "no underline before the mouse comes";

    content.mouseMove (mouseAt (content, (float) chip.getCentreX(), (float) chip.getCentreY()));
    EXPECT_EQ (editor->hoveredChip, 0);
    EXPECT_EQ (content.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_LT (underline (render (*editor)), 120.0f);

    // Its bounds are half-open: the pixel just past the right edge is off the chip.
    content.mouseMove (mouseAt (content, (float) chip.getRight(), (float) chip.getCentreY()));
    EXPECT_EQ (editor->hoveredChip, -1);
    EXPECT_EQ (content.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_GT (underline (render (*editor)), 150.0f);
}

TEST_F (EditorPaint, ReleaseOnTheLinkChipOpensTheMakersPageAndNothingElseDoes)
{
    std::vector<juce::URL> opened;
    Editor::urlOpener = [&opened] (const juce::URL& url) { opened.push_back (url); };
    struct Restore { ~Restore() { Editor::urlOpener = [] (const juce::URL& url) { url.launchInDefaultBrowser(); }; } } restore;

    auto editor = openRevealed();
    auto& content = editor->content;
    const auto chip = editor->chips[0].bounds.toFloat();

    // A press elsewhere and a release on the chip is a click on it; a release elsewhere is not.
    content.mouseUp (mouseAt (content, chip.getX() + 2.0f, chip.getCentreY(), {}, true, { 100.0f, 300.0f }));
    content.mouseUp (mouseAt (content, chip.getX() - 2.0f, chip.getCentreY()));
    content.mouseUp (mouseAt (content, 300.0f, 300.0f));

    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0].toString (true), juce::String (JucePlugin_ManufacturerWebsite) + "?from=ze-1&v=" + VX03_VERSION_STRING);
    EXPECT_EQ (opened[0].getParameterNames(), juce::StringArray ({ "from", "v" }));
    EXPECT_EQ (opened[0].getParameterValues(), juce::StringArray ({ "ze-1", VX03_VERSION_STRING }));
}

//==============================================================================
// The background and the meters copied from their layers, repainted only where the timer finds
// that the meters changed, give the pixels that drawing everything afresh gives: the areas
// hold every pixel that changed, and a paint clipped to them draws them as a whole paint does.
class EditorRepaint : public EditorPaint, public ::testing::WithParamInterface<int> {};

TEST_P (EditorRepaint, RepaintingWhatTheMetersChangedGivesTheWholePicture)
{
    auto editor = openRevealed (GetParam());
    auto& m = editor->meters;
    const auto scale = editor->contentPixelScale();
    ASSERT_FLOAT_EQ (scale, (float) GetParam() / 760.0f);

    // What the timer finds changed since before (or, with nothing known, since anything),
    // painted over what showed.
    const auto repaintChanges = [&] (juce::Image& shown, const MeterPicture& before, bool known)
    {
        ShownMeters record { {}, {}, {}, before, scale };
        if (known)
        {
            record.left = before.left;
            record.right = before.right;
            record.ladder = before.ladder;
        }

        juce::RectangleList<int> region;
        for (const auto& area : editor->meterChanges (record, editor->meterPicture (scale)))
            region.add (editor->getLocalArea (&editor->content, area));

        juce::Graphics g (shown);
        g.reduceClipRegion (region);
        editor->paintEntireComponent (g, false);
        return region;
    };
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    m.vuNeedle = -3.0f;
    m.liftNeedle = 7.0f;
    editor->display.audioPresent = true;
    m.inputPeak = m.inputHold = -20.0f;
    auto shown = render (*editor);
    const auto before = editor->meterPicture (scale);

    // Both needles moved, the right LED lit and the ladder rose.
    m.vuNeedle = 1.5f;
    m.liftNeedle = 12.0f;
    m.rightLedHold = 10;
    m.inputPeak = m.inputHold = -6.0f;
    const auto region = repaintChanges (shown, before, true);
    EXPECT_LT (region.getBounds().getHeight(), editor->getHeight() / 2) << region.getBounds().toString();
    EXPECT_EQ (differing (shown, render (*editor)), 0) << "repainted " << region.getBounds().toString();

    // Nothing known of what shows: both faces and the ladder whole.
    m.vuNeedle = -12.0f;
    m.liftNeedle = 2.0f;
    m.liftLedHold = 10;
    m.inputPeak = m.inputHold = -40.0f;
    repaintChanges (shown, before, false);
    EXPECT_EQ (differing (shown, render (*editor)), 0);
}

INSTANTIATE_TEST_SUITE_P (Widths, EditorRepaint, ::testing::Values (570, 760, 1000, 1140, 1520),
                          [] (const ::testing::TestParamInfo<int>& width) { return "Width" + std::to_string (width.param); });

TEST_F (EditorPaint, BackgroundLayerIsThePanelDrawnDirectly)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, 760.0f, 540.0f), panel (4.0f, 4.0f, 752.0f, 532.0f);
    const juce::Colour background (0xff0f0f10);
    vx03ui::PanelLayer layer;

    for (const auto light : { true, false, true })
    {
        vx03ui::Palette::select (light);

        for (const auto scale : { 0.75f, 1.0f, 1000.0f / 760.0f, 2.0f })
        {
            // As the editor paints its Content: scaled, clipped to the Content's bounds.
            const auto paint = [&] (auto&& drawBackground)
            {
                const auto w = (int) std::ceil (760.0f * scale), h = (int) std::ceil (540.0f * scale);
                Canvas canvas (w, h, juce::Colour (0xff222428));
                canvas.g.addTransform (juce::AffineTransform::scale (scale));
                canvas.g.reduceClipRegion (bounds.getSmallestIntegerContainer());
                drawBackground (canvas.g);
                return canvas.image;
            };

            const auto direct = paint ([&] (juce::Graphics& g) { g.fillAll (background); vx03ui::drawPanel (g, panel, 8.0f); });
            const auto first = paint ([&] (juce::Graphics& g) { layer.draw (g, bounds, background, panel, 8.0f); });
            const auto again = paint ([&] (juce::Graphics& g) { layer.draw (g, bounds, background, panel, 8.0f); });

            int differing = 0;
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                    differing += (direct.getPixelAt (x, y) != first.getPixelAt (x, y) ? 1 : 0)
                               + (first.getPixelAt (x, y) != again.getPixelAt (x, y) ? 1 : 0);
            EXPECT_EQ (differing, 0) << (light ? "light" : "dark") << " at " << scale;
        }
    }
}
