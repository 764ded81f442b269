// Drawing routines shared by the editor's parts: panels, grain, text fitting and layers.
#include "Drawing.h"

#include "fonts/Fonts.h"

#include <algorithm>
#include <cmath>

namespace vx03ui
{

namespace
{
    juce::Rectangle<float> square (juce::Point<float> centre, float side)
    {
        return juce::Rectangle<float> (side, side).withCentre (centre);
    }

    // A colour's own alpha scaled by factor, rounded and held within 0..255.
    juce::Colour withScaledAlpha (juce::Colour c, float factor)
    {
        const auto scaled = (float) c.getAlpha() * factor;

        // Written as a negated test so that NaN also ends up fully transparent instead of reaching
        // the integer cast below.
        if (! (scaled > 0.0f))
            return c.withAlpha ((juce::uint8) 0);

        return c.withAlpha ((juce::uint8) std::min (255.0f, std::nearbyint (scaled)));
    }

    // Number of twelfths in a 0..1 value, held within 0..12: 0.5 gives 6 and 0.04 gives 0. NaN and
    // both infinities count as 0, so an infinite level lights nothing rather than everything.
    int roundedTwelfths (float value)
    {
        if (! std::isfinite (value))
            return 0;

        return (int) std::nearbyint (juce::jlimit (0.0f, 1.0f, value) * 12.0f);
    }
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setGradientFill (juce::ColourGradient (Palette::panelTop, 0.0f, area.getY(),
                                             Palette::panelBottom, 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, cornerSize);

    // The tiles are anchored at the context's origin, not at the panel's corner, so panels drawn
    // in one coordinate system share one continuous grain. Filling the same rounded shape again
    // keeps the grain inside the corners.
    g.setTiledImageFill (grainTexture(), 0, 0, 1.0f);
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (Palette::outline);
    // Insetting by half a pixel puts the whole 1 px stroke inside area.
    g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f,
                              std::max (area.getWidth() - 1.0f, 0.0f),
                              std::max (area.getHeight() - 1.0f, 0.0f) },
                            cornerSize, 1.0f);
}

juce::Image makeGrainTexture()
{
    // A software image: its pixels are plain memory, so the process-wide copy can be released
    // at exit, after the windowing and graphics back ends have gone.
    juce::Image image (juce::Image::ARGB, 128, 128, true, juce::SoftwareImageType());
    // The fixed seed gives the same pattern on every run.
    juce::Random random (1366650738);

    for (int y = 0; y < 128; ++y)
    {
        for (int x = 0; x < 128; ++x)
        {
            // One random number picks both the colour and the strength of a speck. Below 0.5 it is
            // black with up to 0.06 passed to alphaByte, from 0.5 up it is white with less than
            // 0.025: 0.25 gives black at 0.03, 0.75 gives white at 0.0125.
            const auto v = random.nextFloat();
            const auto speck = v < 0.5f ? black.withAlpha (alphaByte (v * 0.12f))
                                        : white.withAlpha (alphaByte ((v - 0.5f) * 0.05f));
            image.setPixelAt (x, y, speck);
        }
    }

    return image;
}

const juce::Image& grainTexture()
{
    // Built on the first call and shared by every later one; the returned reference stays valid
    // until the process exits.
    static const juce::Image texture = makeGrainTexture();
    return texture;
}

void drawFramedPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff050607), 0.0f, area.getY(),
                                             wellDark, 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, cornerSize);

    juce::Graphics::ScopedSaveState saved (g);

    juce::Path clip;
    clip.addRoundedRectangle (area, cornerSize);
    // The rings below reach past the bottom edge and the clip cuts that part off. The saved state
    // lifts the clip again on return, so the caller's drawing is not confined to this panel.
    g.reduceClipRegion (clip);

    static constexpr juce::uint8 ringAlphas[] { 56, 43, 31, 18 };

    for (int i = 0; i < 4; ++i)
    {
        const auto fi = (float) i;
        g.setColour (black.withAlpha (ringAlphas[i]));
        // Ring i moves in by i px at the sides but its top drops by 2i + 2 px, while its bottom
        // stays 1 px below area, outside the clip. The result is a shadow that is deepest at the
        // top (2, 4, 6 and 8 px down), fades inward and is absent along the bottom.
        g.drawRoundedRectangle ({ area.getX() + fi + 0.5f, area.getY() + 2.0f * fi + 2.0f,
                                  std::max (area.getWidth() - 2.0f * fi - 1.0f, 0.0f),
                                  std::max (area.getHeight() - 2.0f * fi - 1.0f, 0.0f) },
                                cornerSize, 1.5f);
    }

    const auto lowY = area.getBottom() - 0.5f;
    g.setColour (white.withAlpha ((juce::uint8) 18));
    // Stopping one corner size short of each side keeps the highlight on the straight part of the
    // bottom edge.
    g.drawLine (area.getX() + cornerSize, lowY, area.getRight() - cornerSize, lowY, 1.0f);
}

void drawPanelTopGradient (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    juce::Graphics::ScopedSaveState saved (g);

    juce::Path clip;
    clip.addRoundedRectangle (area, cornerSize);
    g.reduceClipRegion (clip);

    // The fade takes the top 42 % of the height: on a 100 px panel it reaches zero alpha at 42 px.
    // The clip above is needed because the fill is a plain rectangle that would otherwise show in
    // the rounded corners.
    const auto d = 0.42f * area.getHeight();
    g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 13), 0.0f, area.getY(),
                                             white.withAlpha ((juce::uint8) 0), 0.0f, area.getY() + d, false));
    g.fillRect (juce::Rectangle<float> (area.getX(), area.getY(), area.getWidth(), std::max (d, 0.0f)));
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, bool on, juce::Colour colour, float diameter)
{
    const auto d = diameter;

    if (! on)
    {
        g.setColour (juce::Colour (0xff3a2a28));
        g.fillEllipse (square (centre, d));
        return;
    }

    // Painted from the widest disc inward, since each one covers the middle of the one before.
    // With a diameter of 10 the halos are 18 and 14 px wide and the white glint is 3 px wide, 1.5
    // px up and left of centre. A lit LED therefore needs 4 px of room around its diameter.
    g.setColour (colour.withAlpha ((juce::uint8) 26));
    g.fillEllipse (square (centre, d + 8.0f));
    g.setColour (colour.withAlpha ((juce::uint8) 56));
    g.fillEllipse (square (centre, d + 4.0f));
    g.setColour (colour);
    g.fillEllipse (square (centre, d));
    g.setColour (white.withAlpha ((juce::uint8) 178));
    g.fillEllipse (square (centre.translated (-0.15f * d, -0.15f * d), 0.3f * d));
}

void drawSectionHeader (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, float alpha)
{
    const auto font = Fonts::makeFont (9.0f * 1.15f, 0, 0.06f);
    // The rule is broken for the text plus 8 px on either side. It runs 5 px below the top of
    // area, level with the middle of the 10 px text box, and turns down by 6 px at both ends.
    const auto gap = stringWidth (font, text) + 16.0f;
    const auto cx = area.getX() + area.getWidth() / 2.0f;
    const auto y = area.getY() + 5.0f;
    const auto left = area.getX() + 0.5f;
    const auto right = area.getRight() - 0.5f;

    g.setColour (withScaledAlpha (Palette::headerRule, alpha));
    g.drawLine (left, y, cx - gap / 2.0f, y, 1.0f);
    g.drawLine (cx + gap / 2.0f, y, right, y, 1.0f);
    g.drawLine (left, y, left, y + 6.0f, 1.0f);
    g.drawLine (right, y, right, y + 6.0f, 1.0f);

    g.setColour (withScaledAlpha (Palette::inkDim, alpha));
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (cx - gap / 2.0f, area.getY(), gap, 10.0f),
                juce::Justification::centred, false);
}

int litLadderSegments (float level, float hold) noexcept
{
    const auto lit = roundedTwelfths (level);
    // The hold marker is the topmost segment its value would light. Zero gives -1, and the test in
    // the loop also leaves out index 0, so a hold never lights the lowest segment by itself.
    const auto holdIndex = roundedTwelfths (hold) - 1;

    int segments = 0;
    for (int i = 0; i < 12; ++i)
        if (i < lit || (i == holdIndex && holdIndex >= 1))
            segments |= 1 << i;

    return segments;
}

void drawLedLadder (juce::Graphics& g, juce::Rectangle<float> area, float level, float hold, juce::Colour colour)
{
    // Eleven gaps of 2 px separate the twelve segments: a height of 142 gives 10 px each. At 22 px
    // or less nothing is left for them and the ladder is not drawn.
    const auto segH = (area.getHeight() - 22.0f) / 12.0f;

    if (! (segH > 0.0f))
        return;

    const auto bottom = area.getBottom();
    const auto lit = litLadderSegments (level, hold);

    for (int i = 0; i < 12; ++i)
    {
        // Segment 0 ends at the bottom and each further one starts one segment and one gap higher;
        // with 142 px, segment 11 starts exactly at the top of area.
        const auto y = bottom - (float) (i + 1) * segH - 2.0f * (float) i;
        // The top two segments are red whatever colour was passed in.
        const auto segmentColour = i < 10 ? colour : peakRed;
        const auto isLit = (lit & (1 << i)) != 0;

        if (isLit)
        {
            g.setColour (segmentColour.withAlpha ((juce::uint8) 46));
            g.fillRoundedRectangle ({ area.getX() - 1.5f, y - 1.5f,
                                      std::max (area.getWidth() + 3.0f, 0.0f),
                                      std::max (segH + 3.0f, 0.0f) },
                                    2.0f);
        }

        g.setColour (segmentColour.withAlpha (isLit ? (juce::uint8) 255 : (juce::uint8) 26));
        g.fillRoundedRectangle ({ area.getX(), y, area.getWidth(), segH }, 1.0f);
    }
}

void drawEmbossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    g.setFont (font);
    // withAlpha replaces the colour's own alpha, so the four offset copies are equally faint even
    // for a translucent colour. The text itself has to come last, on top of them.
    g.setColour (colour.withAlpha ((juce::uint8) 41));

    static constexpr float offsets[][2] { { -1.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f } };

    for (const auto& o : offsets)
        g.drawText (text, area.translated (o[0], o[1]), justification, false);

    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

void drawTextWithColour (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                         const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, justification, false);
}

void drawTextIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

// drawText drops the glyphs that do not fit its box, so the box is widened first when the text is
// too long. The text may then extend beyond area and over whatever is next to it.
void drawWholeText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    const auto width = stringWidth (font, text);

    if (width > area.getWidth())
    {
        // Rounding up and adding 1 leaves some slack, so that a rounding difference cannot cost
        // the last glyph: 50.2 becomes 52. The edge or centre named by the justification stays
        // where it was; a right-aligned box spanning 10 to 50 becomes -2 to 50.
        const auto wider = std::ceil (width) + 1.0f;

        if (justification.testFlags (juce::Justification::right))
            area = area.withLeft (area.getRight() - wider);
        else if (justification.testFlags (juce::Justification::horizontallyCentred))
            area = area.withSizeKeepingCentre (wider, area.getHeight());
        else
            area = area.withWidth (wider);
    }

    drawTextWithColour (g, text, area, font, colour, justification);
}

juce::String withTypographicMinus (const juce::String& text)
{
    // Every hyphen is replaced, including one that joins two words, so this suits numeric readouts
    // better than prose.
    return text.replace ("-", fromUtf8 ("\xe2\x88\x92"));
}

juce::Path pathFromPoints (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;

    if (points.size() < 2)
        return path;

    path.startNewSubPath (points.front());

    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& previous = points[i - 1];
        // Each point is the control point of a curve that ends halfway to the next, so joins are
        // smooth but inner points are not touched and sharp peaks come out slightly lower. For A,
        // B, C the path runs from A to the middle of AB, bends by B to the middle of BC, then goes
        // straight to C.
        path.quadraticTo (previous, (previous + points[i]) * 0.5f);
    }

    path.lineTo (points.back());
    return path;
}

float stringWidth (const juce::Font& font, const juce::String& text)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
   #else
    return font.getStringWidthFloat (text);
   #endif
}

// Bounds of the drawn shapes with the baseline starting at 0, 0, so text above the baseline has a
// negative y. Unlike the font's height, this leaves out empty space above and below the letters.
juce::Rectangle<float> measureOutline (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds();
}

void drawFittedTitle (juce::Graphics& g, const juce::String& text, const juce::Font& face,
                      juce::Point<float> topLeft, float outlineHeight, float maxWidth, juce::Colour colour)
{
    if (! (outlineHeight > 0.0f && maxWidth > 0.0f))
        return;

    constexpr float probeHeight = 20.0f;
    const auto probe = measureOutline (text, face.withHeight (probeHeight));

    // A face that failed to load draws no outlines; there is nothing to scale against.
    if (! (probe.getHeight() > 0.0f) || ! std::isfinite (probe.getHeight()))
        return;

    // Outline height grows in proportion to font height, so one probe is enough: if the probe
    // measures 12.5 and 15 is wanted, the font height becomes 24. The probe uses the text itself,
    // so different words can get different font sizes for the same outlineHeight.
    const auto font = face.withHeight (probeHeight * outlineHeight / probe.getHeight());
    const auto box = measureOutline (text, font);

    if (! (box.getWidth() > 0.0f) || ! std::isfinite (box.getWidth()))
        return;

    // Only the width is squeezed, never stretched: a 120 px outline in 90 px is scaled by 0.75 and
    // keeps its full height.
    const auto sx = std::min (maxWidth / box.getWidth(), 1.0f);

    juce::GlyphArrangement glyphs;
    // Moves the outline's top left corner to the origin, the fixed point of the scaling, so that
    // it lands exactly on topLeft.
    glyphs.addLineOfText (font, text, -box.getX(), -box.getY());
    g.setColour (colour);
    glyphs.draw (g, juce::AffineTransform::scale (sx, 1.0f).translated (topLeft));
}

//==============================================================================
juce::Rectangle<int> deviceBounds (juce::Rectangle<float> area, float p)
{
    // Rounds outward to whole device pixels: x from 10.3 to 30.5 at scale 1.5 is 15.45 to 45.75,
    // which becomes 15 to 46.
    return area.transformedBy (juce::AffineTransform::scale (p)).getSmallestIntegerContainer();
}

bool canHoldPixelLayer (juce::Graphics& g, juce::Rectangle<float> deviceArea)
{
    constexpr float largestLayer = 4096.0f;   // device px on either side
    const auto p = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Takes an area already in device pixels. A vector device is refused because a layer would
    // turn its output into a bitmap; the size limit bounds the layer's memory.
    return ! g.getInternalContext().isVectorDevice() && p > 0.0f && std::isfinite (p)
        && deviceArea.getWidth() <= largestLayer && deviceArea.getHeight() <= largestLayer;
}

PixelLayer makePixelLayer (juce::Rectangle<float> bounds, float p, juce::Image::PixelFormat format,
                           const std::function<void (juce::Graphics&)>& draw)
{
    const auto device = deviceBounds (bounds, p);
    PixelLayer layer { juce::Image (format, std::max (device.getWidth(), 1), std::max (device.getHeight(), 1), true,
                                    juce::SoftwareImageType()),
                       device.getPosition() };
    juce::Graphics lg (layer.image);
    // Lets draw use the same logical coordinates as on screen: they are scaled to device pixels
    // and shifted so that the layer's origin falls on pixel 0, 0.
    lg.addTransform (juce::AffineTransform::scale (p).translated ((float) -device.getX(), (float) -device.getY()));
    draw (lg);
    return layer;
}

void drawPixelLayer (juce::Graphics& g, const PixelLayer& layer, float p)
{
    // Only the part under the clip (and a pixel around it, for a resampled blit): JUCE clips
    // a blit through an edge table as tall as the image, which costs more than the copy when
    // the clip is a few small areas.
    const auto visible = deviceBounds (g.getClipBounds().toFloat(), p).expanded (1)
                             .translated (-layer.origin.x, -layer.origin.y)
                             .getIntersection (layer.image.getBounds());
    if (visible.isEmpty())
        return;

    const auto image = visible == layer.image.getBounds() ? layer.image : layer.image.getClippedImage (visible);
    // The clipped image counts its pixels from its own corner, so that corner's offset is added
    // back: origin 15 with a visible part starting at 40 is drawn at 55.
    const auto origin = layer.origin + visible.getPosition();

    juce::Graphics::ScopedSaveState saved (g);
    // Images are drawn with the context's current opacity, so one left over from earlier drawing
    // would fade the layer.
    g.setOpacity (1.0f);

    // The layer's pixels fall on the device's: a plain blit, also when float error leaves
    // the transform a hair away from a whole-pixel translation.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Dividing by p cancels the context's own scale: device pixel 15 at scale 1.5 is logical 10,
    // which the context maps back to 15.
    g.drawImageTransformed (image, juce::AffineTransform::translation ((float) origin.x, (float) origin.y).scaled (1.0f / p));
}

void PanelLayer::draw (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour background,
                       juce::Rectangle<float> area, float cornerSize)
{
    // Used both for filling the layer and for drawing directly when no layer can be held. The
    // layer has no alpha channel, so background is what shows outside the panel's rounded corners.
    const auto paint = [&] (juce::Graphics& lg)
    {
        lg.fillAll (background);
        drawPanel (lg, area, cornerSize);
    };

    const auto p = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! canHoldPixelLayer (g, bounds * p))
    {
        paint (g);
        return;
    }

    // Everything the picture depends on.
    const auto wanted = bounds.toString() + " " + background.toString() + " " + area.toString() + " "
                      + juce::String (cornerSize) + " at " + juce::String (p, 6) + " "
                      + Palette::panelTop.toString() + Palette::panelBottom.toString() + Palette::outline.toString();

    // The layer is redrawn only when this text differs. Anything new that changes the picture has
    // to be added to it, or an outdated layer stays on screen; the grain needs no entry because it
    // never changes while the process runs.
    if (wanted != key || ! layer.image.isValid())
    {
        layer = makePixelLayer (bounds, p, juce::Image::RGB, paint);
        key = wanted;
    }

    drawPixelLayer (g, layer, p);
}

} // namespace vx03ui

// Keeps a reference to targetMs, which must outlive this object.
ScopedMaxTimer::ScopedMaxTimer (double& targetMs) noexcept
    : target (targetMs), start (juce::Time::getHighResolutionTicks())
{
}

ScopedMaxTimer::~ScopedMaxTimer()
{
    // Ticks are subtracted as integers before the conversion, which keeps small differences exact:
    // 25000 ticks at 10 million per second are 2.5 ms.
    const auto elapsedMs = (double) (juce::Time::getHighResolutionTicks() - start)
                         / (double) juce::Time::getHighResolutionTicksPerSecond() * 1000.0;
    // The target is only ever raised here, so it holds the longest time until its owner resets it.
    target = std::max (elapsedMs, target);
}
