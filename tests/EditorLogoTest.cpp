/*
 * Draws the logo's dark-palette and light-palette copies on transparent canvases and judges them
 * by counting pixels near three known colours. The tests move from the embedded SVG text, through
 * the two drawables, to the drawing call that picks a copy by palette, and end with data that
 * cannot be parsed. A copy passes when its own ink is plentiful and the other ink is absent. The
 * palette is shared state, so it must be selected before the drawing call.
 */
#include "EditorTestSupport.h"

#include "editor/Logo.h"

#include "BinaryData.h"

using namespace editortest;
using vx03ui::Palette;

namespace
{
    const juce::Colour darkInk (zv::Logo::darkPaletteInk);
    const juce::Colour lightInk (zv::Logo::lightPaletteInk);
    const juce::Colour accent (0xffd87431);

    struct Census { int darkInk = 0, lightInk = 0, accent = 0; };

    // Counts opaque pixels of each of the logo's colours, over a transparent canvas.
    Census census (const juce::Image& image)
    {
        Census n;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Anti-aliased edges over an empty canvas are partly transparent; the floor of 250
                // leaves them out, so blended colours do not blur the count.
                if (p.getAlpha() < 250)
                    continue;
                n.darkInk  += near (p, darkInk, 8) ? 1 : 0;
                n.lightInk += near (p, lightInk, 8) ? 1 : 0;
                n.accent   += near (p, accent, 8) ? 1 : 0;
            }
        }
        return n;
    }

    juce::Image render (const juce::Drawable& d)
    {
        // Same size as the SVG's view box, so the logo is drawn at scale 1.
        Canvas c (200, 200);
        d.drawWithin (c.g, { 0.0f, 0.0f, 200.0f, 200.0f }, juce::RectanglePlacement::centred, 1.0f);
        return c.image;
    }
}

class EditorLogo : public PaletteFixture {};

TEST_F (EditorLogo, ResourceIsASquareSvgInSolidColours)
{
    const juce::String svg (juce::CharPointer_UTF8 (BinaryData::logo_svg), (size_t) BinaryData::logo_svgSize);

    EXPECT_TRUE (svg.contains ("viewBox=\"0 0 200 200\""));
    EXPECT_TRUE (svg.contains ("width=\"200\"") && svg.contains ("height=\"200\""));
    EXPECT_TRUE (svg.containsIgnoreCase ("#ebe7db"));
    EXPECT_TRUE (svg.containsIgnoreCase ("#d87431"));
    // A plain substring test also catches fill-opacity and stroke-opacity.
    EXPECT_FALSE (svg.contains ("opacity")) << "the recoloured parts must be solid fills or strokes";
    EXPECT_TRUE (svg.endsWith ("\n"));
}

TEST_F (EditorLogo, LightCopyHasNoTraceOfTheReplacedColour)
{
    juce::SharedResourcePointer<zv::Logo> logo;
    ASSERT_NE (logo->drawable, nullptr);
    ASSERT_NE (logo->lightDrawable, nullptr);

    const auto dark = census (render (*logo->drawable));
    EXPECT_GT (dark.darkInk, 1000);
    EXPECT_EQ (dark.lightInk, 0);
    EXPECT_GT (dark.accent, 300);

    const auto light = census (render (*logo->lightDrawable));
    EXPECT_EQ (light.darkInk, 0);
    EXPECT_GT (light.lightInk, 1000);
    EXPECT_NEAR (light.accent, dark.accent, 5) << "the accent is not recoloured";
}

TEST_F (EditorLogo, DrawLogoPicksTheCopyForThePalette)
{
    // No other holder: drawLogo makes the logo for the call and lets it go afterwards.
    for (const auto lightPalette : { false, true })
    {
        Palette::select (lightPalette);
        Canvas c (120, 120);
        vx03ui::drawLogo (c.g, { 60.0f, 60.0f }, 25.0f);

        const auto n = census (c.image);
        // The logo covers about 56 x 56 = 3164 pixels here, against 40000 in the full-size render,
        // hence the lower threshold.
        EXPECT_GT (lightPalette ? n.lightInk : n.darkInk, 100);
        EXPECT_EQ (lightPalette ? n.darkInk : n.lightInk, 0);

        // Side 25 x 2.25 = 56.25 centred on 60: nothing beyond 60 +- 28.2.
        for (int y = 0; y < 120; ++y)
        {
            for (int x = 0; x < 120; ++x)
            {
                // The logo spans about 31.9 to 88.1, so a limit of 30 leaves nearly 2 px for soft
                // edges.
                if (std::abs (x - 60) > 30 || std::abs (y - 60) > 30)
                {
                    ASSERT_EQ (c.at (x, y).getAlpha(), 0) << x << "," << y;
                }
            }
        }
    }
}

TEST_F (EditorLogo, UnreadableResourceLeavesBothCopiesEmpty)
{
    const char garbage[] = "not an image at all";
    // sizeof counts the terminating zero too, so 20 bytes are passed.
    const zv::Logo broken (garbage, sizeof (garbage));
    EXPECT_EQ (broken.drawable, nullptr);
    EXPECT_EQ (broken.lightDrawable, nullptr);

    const zv::Logo empty (nullptr, 0);
    EXPECT_EQ (empty.drawable, nullptr);
}
