// The needle meters and their cached still layers.
#include "Meters.h"

#include "Drawing.h"
#include "Palette.h"
#include "fonts/Fonts.h"

#include <algorithm>
#include <cmath>

namespace vx03ui
{

namespace
{
    // The chassis is the same in either palette.
    const juce::Colour faceLit    { 0xfff1e4c6 };
    const juce::Colour faceEdge   { 0xffe2d1ab };
    const juce::Colour scaleInk   { 0xff3a332a };
    const juce::Colour redZone    { 0xffc0392b };
    const juce::Colour redInk     { 0xffb03226 };
    const juce::Colour needleInk  { 0xff1c1a17 };
    const juce::Colour hoodColour { 0xff17181b };

    // Both scales and their needles share this half-angle: the lift scale runs from -0.8 to +0.8
    // rad, and so does the VU scale between -20 and +3.
    constexpr float sweep = 0.8f;   // rad either side of straight up

    // Position and size are rounded separately, so the right edge can land a pixel from where
    // rounding it directly would put it. The face clip in both drawing paths comes from here,
    // which keeps them on the same pixels.
    juce::Rectangle<int> toWholePixels (juce::Rectangle<float> r)
    {
        return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                 juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) };
    }

    // A 1 px stroke straddles its path, so moving the path in by half a pixel keeps the line
    // within the shape. The clamp stops a tiny rectangle from getting a negative size.
    juce::Rectangle<float> insetByHalf (juce::Rectangle<float> r)
    {
        return { r.getX() + 0.5f, r.getY() + 0.5f,
                 std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f) };
    }

    juce::Font numeralFont (const MeterGeometry& m)
    {
        return Fonts::makeFont (0.11f * m.face.getHeight(), 1, 0.0f);
    }

    // Marks grow outward from the arc, 9 px for a major one and 6 px for a minor one, and so stay
    // short of the numerals centred 17 px out.
    void drawMark (juce::Graphics& g, const MeterGeometry& m, float angle, bool major, juce::Colour colour)
    {
        const auto length = major ? 9.0f : 6.0f;
        g.setColour (colour);
        g.drawLine ({ m.pointAt (angle, m.radius), m.pointAt (angle, m.radius + length) }, major ? 1.4f : 1.0f);
    }

    void drawNumeral (juce::Graphics& g, const MeterGeometry& m, float angle, const juce::String& text,
                      const juce::Font& font, juce::Colour colour)
    {
        const auto centre = m.pointAt (angle, m.radius + 17.0f);
        drawWholeText (g, text, { centre.x - 14.0f, centre.y - 7.0f, 28.0f, 14.0f }, font, colour,
                       juce::Justification::centred);
    }

    // Angles are in radians clockwise from twelve o'clock, as in pointAt, so scale positions pass
    // straight through to the path.
    void strokeArc (juce::Graphics& g, const MeterGeometry& m, float radius, float from, float to,
                    float thickness, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (m.centreX, m.pivotY, radius, radius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (thickness));
    }

    // Shadow, bezel and face; false when the area leaves no face to draw on.
    bool drawChassis (juce::Graphics& g, juce::Rectangle<float> area, const MeterGeometry& m)
    {
        juce::DropShadow (black.withAlpha ((juce::uint8) 128), 10, { 0, 3 }).drawForRectangle (g, toWholePixels (area));

        g.setColour (bezelDark);
        g.fillRoundedRectangle (area, 9.0f);
        g.setColour (white.withAlpha ((juce::uint8) 15));
        g.drawRoundedRectangle (insetByHalf (area), 9.0f, 1.0f);

        const auto& f = m.face;
        // An area 12 px or less wide or high has no face left once the 6 px borders are taken off.
        // Shadow and bezel are already painted by then; the result tells the caller to draw
        // nothing further.
        if (f.isEmpty())
            return false;

        g.setGradientFill (juce::ColourGradient (faceLit, m.centreX, f.getY() + 0.35f * f.getHeight(),
                                                 faceEdge, f.getX(), f.getBottom(), true));
        g.fillRoundedRectangle (f, 6.0f);
        return true;
    }

    // The LED's centre, 16 px in from the right and 14 px down, is used again in peakLedArea. Move
    // both together, or the repainted piece will miss the LED.
    void drawPeakLed (juce::Graphics& g, const MeterGeometry& m, bool ledOn)
    {
        drawLed (g, { m.face.getRight() - 16.0f, m.face.getY() + 14.0f }, ledOn, ledRed, 6.0f);
    }

    enum class Led { drawn, left };

    // "VU", the caption, the peak LED (unless left for later) and "PEAK".
    void drawLegends (juce::Graphics& g, const MeterGeometry& m, const juce::String& caption, Led led, bool ledOn)
    {
        const auto& f = m.face;

        // The legend reads "VU" on the lift scale too, as this function is not told which scale is
        // in use.
        drawWholeText (g, "VU", { m.centreX - 30.0f, f.getY() + f.getHeight() / 2.0f, 60.0f, 20.0f },
                       Fonts::makeFont (0.14f * f.getHeight(), 2, 0.05f), scaleInk.withAlpha ((juce::uint8) 217),
                       juce::Justification::centred);

        if (caption.isNotEmpty())
            drawWholeText (g, caption, { f.getX() + 12.0f, f.getBottom() - 20.0f, 0.3f * f.getWidth(), 14.0f },
                           Fonts::makeFont (8.5f * 1.15f, 0, 0.06f), scaleInk.withAlpha ((juce::uint8) 191),
                           juce::Justification::centredLeft);

        if (led == Led::drawn)
            drawPeakLed (g, m, ledOn);

        drawWholeText (g, "PEAK", { f.getRight() - 48.0f, f.getY() + 8.0f, 26.0f, 12.0f },
                       Fonts::makeFont (7.5f * 1.15f, 0, 0.06f), scaleInk.withAlpha ((juce::uint8) 153),
                       juce::Justification::centredRight);
    }

    // The needle runs from 0.45 of the radius to 12 px beyond the arc. needleArea works from the
    // same two ends and the same 3 px shadow offset, so a change here must be made there as well.
    void drawNeedle (juce::Graphics& g, const MeterGeometry& m, float angle, float needleAlpha)
    {
        if (! m.hasScale())
            return;

        const juce::Line<float> needle (m.pointAt (angle, 0.45f * m.radius), m.pointAt (angle, m.radius + 12.0f));
        g.setColour (black.withAlpha (alphaByte (needleAlpha * 0.16f)));
        g.drawLine ({ needle.getStart().translated (3.0f, 3.0f), needle.getEnd().translated (3.0f, 3.0f) }, 1.6f);
        g.setColour (needleInk.withAlpha (alphaByte (needleAlpha)));
        g.drawLine (needle, 1.5f);
    }

    // Hood and vignette.
    void drawHoodAndVignette (juce::Graphics& g, const MeterGeometry& m)
    {
        const auto& f = m.face;

        // The hood's centre lies below the face, so the face clip shows just its top. On a face
        // 100 px high the ellipse spans 86 to 126 px from the top, and the last 14 px of the face
        // show it.
        const auto hood = juce::Rectangle<float> (m.halfWidth, 0.4f * f.getHeight())
                              .withCentre ({ m.centreX, f.getBottom() + 0.06f * f.getHeight() });
        g.setColour (hoodColour);
        g.fillEllipse (hood);
        g.setColour (white.withAlpha ((juce::uint8) 20));
        g.drawEllipse (insetByHalf (hood), 1.0f);

        g.setGradientFill (juce::ColourGradient (black.withAlpha ((juce::uint8) 0), m.centreX, f.getCentreY(),
                                                 black.withAlpha ((juce::uint8) 46), f.getX(), f.getY(), true));
        g.fillRect (f);
    }

    // The sheen's fill and its cached layer both take their size from here, so the layer holds the
    // whole fill. The gradient reaches zero alpha at this rectangle's bottom edge and leaves no
    // visible step.
    juce::Rectangle<float> sheenArea (const MeterGeometry& m)
    {
        const auto& f = m.face;
        return { f.getX(), f.getY(), f.getWidth(), std::max (0.45f * f.getHeight(), 0.0f) };
    }

    void drawSheen (juce::Graphics& g, const MeterGeometry& m)
    {
        const auto& f = m.face;
        g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 46), 0.0f, f.getY(),
                                                 white.withAlpha ((juce::uint8) 0), 0.0f, f.getY() + 0.45f * f.getHeight(),
                                                 false));
        g.fillRect (sheenArea (m));
    }

    // The cast drops the fraction, so 0.5 would read "+0"; drawScale prints no numeral for that
    // mark.
    juce::String liftNumeral (float db)
    {
        return db == 0.0f ? juce::String ("0") : "+" + juce::String ((int) db);
    }

    // The minus sign is left off below zero: -20 reads "20", while 3 reads "+3".
    juce::String vuNumeral (int vu)
    {
        return vu > 0 ? "+" + juce::String (vu) : juce::String (std::abs (vu));
    }
}

// Screen y grows downward, hence the minus: angle 0 gives the point straight above the pivot, and
// positive angles lean right.
juce::Point<float> MeterGeometry::pointAt (float angle, float distance) const noexcept
{
    return { centreX + distance * std::sin (angle), pivotY - distance * std::cos (angle) };
}

// An area of 200 by 120 at the origin gives a face of 188 by 108, a half width of 94 and a radius
// of min(70 / sin 0.8, 118.8), about 97.6. The pivot then lies at 6 + 32.4 + 97.6 = 136, below the
// face's bottom at 114.
MeterGeometry meterGeometry (juce::Rectangle<float> area)
{
    MeterGeometry m;
    m.face = { area.getX() + 6.0f, area.getY() + 6.0f,
               std::max (area.getWidth() - 12.0f, 0.0f), std::max (area.getHeight() - 12.0f, 0.0f) };
    m.halfWidth = m.face.getWidth() / 2.0f;
    m.centreX = m.face.getX() + m.halfWidth;
    // The first term ends the arc 24 px short of the face's sides, the second limits it on a wide,
    // low face. A half width under 24 px makes the radius negative, so code that uses the radius
    // asks hasScale() first.
    m.radius = std::min ((m.halfWidth - 24.0f) / std::sin (sweep), 1.1f * m.face.getHeight());
    m.pivotY = m.face.getY() + 0.3f * m.face.getHeight() + m.radius;
    return m;
}

// The position is linear in amplitude, not in dB, and runs from -half at -20 to +half at +3. With
// half = 0.8, 0 VU gives t = (1 - 0.1) / 1.3125 = 0.686 and so 0.297 rad. The stops lie 4% of the
// span beyond each end, at 1.08 times half.
float vuNeedlePosition (float half, float v)
{
    const auto bottom = std::pow (10.0f, -1.0f);
    const auto top = std::pow (10.0f, 0.15f);
    auto t = (std::pow (10.0f, v / 20.0f) - bottom) / (top - bottom);

    // Written so that a NaN level rests at the bottom stop.
    t = t >= -0.04f ? std::min (t, 1.04f) : -0.04f;
    return half * (2.0f * t - 1.0f);
}

// The square root spreads out the low end: 5 dB, a quarter of the range, already stands straight
// up at 0 rad, and 20 dB reaches +0.8. A negative or NaN lift fails the comparison and rests at
// the zero mark.
float liftNeedleAngle (float liftDb)
{
    const auto db = liftDb > 0.0f ? std::min (liftDb, 20.0f) : 0.0f;
    return 2.0f * sweep * std::sqrt (db / 20.0f) - sweep;
}

// Drawing goes through this mapping too, so an angle taken from here and handed to needleArea
// matches the needle on screen.
float meterNeedleAngle (bool liftScale, float value)
{
    return liftScale ? liftNeedleAngle (value) : vuNeedlePosition (sweep, value);
}

juce::Rectangle<int> faceArea (const MeterGeometry& m)
{
    return toWholePixels (m.face);
}

juce::Rectangle<int> peakLedArea (const MeterGeometry& m)
{
    // The lit LED's glow is 14 px across.
    const auto& f = m.face;
    // The 20 px box leaves 3 px around the glow, then grows outward to whole pixels and is cut to
    // the face.
    return juce::Rectangle<float> (20.0f, 20.0f).withCentre ({ f.getRight() - 16.0f, f.getY() + 14.0f })
               .getSmallestIntegerContainer().getIntersection (faceArea (m));
}

// The needle is cut into six boxes along its length because a single box around a leaning needle
// would cover much of the face. Neighbouring boxes overlap after the 3 px expansion, so whoever
// draws by them must bear painting the same pixels twice.
juce::RectangleList<int> needleArea (const MeterGeometry& m, float angle)
{
    juce::RectangleList<int> parts;
    if (! m.hasScale())
        return parts;

    // The needle is 1.5 px wide and its shadow, 3 px down and right, 1.6 px: 3 px around each
    // piece holds both with their anti-aliasing.
    constexpr int pieces = 6;
    const auto face = faceArea (m);
    const auto base = 0.45f * m.radius, length = m.radius + 12.0f - base;

    for (int i = 0; i < pieces; ++i)
    {
        const auto a = m.pointAt (angle, base + length * (float) i / pieces);
        const auto b = m.pointAt (angle, base + length * (float) (i + 1) / pieces);
        const auto piece = juce::Rectangle<float> (a, b).getUnion (juce::Rectangle<float> (a, b).translated (3.0f, 3.0f));
        const auto inFace = piece.expanded (3.0f).getSmallestIntegerContainer().getIntersection (face);
        // Pieces that fall wholly outside the face, as the needle's tail can on a low one, are
        // dropped.
        if (! inFace.isEmpty())
            parts.addWithoutMerging (inFace);
    }
    return parts;
}

namespace
{
    enum class Scale { lift, vu };

    void drawScale (juce::Graphics& g, const MeterGeometry& m, Scale scale)
    {
        const auto font = numeralFont (m);

        if (scale == Scale::lift)
        {
            strokeArc (g, m, m.radius, -sweep, sweep, 1.2f, scaleInk);

            static constexpr float marks[] { 0.0f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f, 10.0f, 15.0f, 20.0f };

            for (const auto db : marks)
            {
                const auto angle = liftNeedleAngle (db);
                const auto major = db == 0.0f || db == 1.0f || db == 3.0f || db == 5.0f || db == 10.0f || db == 20.0f;
                drawMark (g, m, angle, major, scaleInk);

                if (db != 0.5f && db != 4.0f)
                    drawNumeral (g, m, angle, liftNumeral (db), font, scaleInk);
            }
            return;
        }

        const auto p = [] (float vu) { return vuNeedlePosition (sweep, vu); };
        strokeArc (g, m, m.radius, p (-20.0f), p (0.0f), 1.2f, scaleInk);
        // At 5 px thick and 2 px further out, the red band starts 0.5 px inside the radius, nearly
        // level with the inner edge of the 1.2 px black arc it continues.
        strokeArc (g, m, m.radius + 2.0f, p (0.0f), p (3.0f), 5.0f, redZone);

        static constexpr int marks[] { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 };

        for (const auto vu : marks)
        {
            const auto angle = p ((float) vu);
            const auto colour = vu > 0 ? redInk : scaleInk;
            const auto major = vu == -20 || vu == -10 || vu == -7 || vu == -5 || vu == -3 || vu == 0 || vu == 3;
            drawMark (g, m, angle, major, colour);

            // Near this end the marks crowd together: with a radius of 97.6, the places for -3, -2
            // and -1 are only 12 to 14 px apart, so -2 gets a mark without a numeral.
            if (vu != -2)
                drawNumeral (g, m, angle, vuNumeral (vu), font, colour);
        }
    }

    float needleAngle (Scale scale, float value)
    {
        return meterNeedleAngle (scale == Scale::lift, value);
    }

    // Everything in the order given, drawn afresh.
    void drawDirect (juce::Graphics& g, juce::Rectangle<float> area, const MeterGeometry& m, Scale scale,
                     float value, bool ledOn, const juce::String& caption, float needleAlpha)
    {
        if (! drawChassis (g, area, m))
            return;

        juce::Graphics::ScopedSaveState saved (g);
        // The clip comes after the chassis, whose shadow and bezel lie outside the face. It is
        // what cuts off the hood's lower part and any needle beyond the face.
        g.reduceClipRegion (toWholePixels (m.face));

        if (m.hasScale())
            drawScale (g, m, scale);

        drawLegends (g, m, caption, Led::drawn, ledOn);
        // The needle goes in before the hood so that the hood covers its lower end, and the sheen
        // comes last, over everything.
        drawNeedle (g, m, needleAngle (scale, value), needleAlpha);
        drawHoodAndVignette (g, m);
        drawSheen (g, m);
    }

    //==============================================================================
    // Drawn from a held MeterLayerCache, a meter is
    // - the still picture (all but LED and needle): its ring of shadow and bezel blended onto
    //   what lies below, its opaque face copied;
    // - then, only where the LED and the needle go, the face put together again in the order
    //   of a fresh paint: the face below the needle (opaque), the LED or the needle, then hood
    //   and vignette, then the sheen, each layer a single translucent fill, which blends as the
    //   fill itself would. Pieces may overlap: each puts its pixels together whole.
    using Layer = MeterLayerCache::Layer;

    constexpr float shadowMargin = 14.0f;   // design px around the area: the drop shadow

    // The part of a layer over a rectangle of device pixels, blitted without a clip.
    void drawLayerPart (juce::Graphics& g, const Layer& layer, juce::Rectangle<int> device, float p)
    {
        // Device coordinates become image coordinates by taking off the layer's origin; the part's
        // own position is added back when it is drawn. A rectangle that misses the layer draws
        // nothing.
        const auto part = device.translated (-layer.origin.x, -layer.origin.y).getIntersection (layer.image.getBounds());
        if (! part.isEmpty())
            drawPixelLayer (g, { layer.image.getClippedImage (part), layer.origin + part.getPosition() }, p);
    }

    // Whole design pixels that hold every pixel the LED and the needle with its shadow touch.
    juce::RectangleList<int> movingParts (const MeterGeometry& m, float angle)
    {
        auto parts = needleArea (m, angle);
        parts.addWithoutMerging (peakLedArea (m));
        return parts;
    }

    bool drawFromLayers (juce::Graphics& g, juce::Rectangle<float> area, const MeterGeometry& m, Scale scale,
                         float value, bool ledOn, const juce::String& caption, float needleAlpha)
    {
        auto* cache = MeterLayerCache::getHeld();
        const auto p = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto device = area.expanded (shadowMargin) * p;

        // Every reason to refuse is tested before the first pixel is drawn, so after false the
        // caller can paint the whole meter directly without doubling the shadow.
        if (cache == nullptr || ! canHoldPixelLayer (g, device) || area.getWidth() < 0.0f || area.getHeight() < 0.0f)
            return false;

        const auto faceClip = toWholePixels (m.face);
        // The key names what the cached layers depend on: scale, area, pixel scale and caption.
        // Value, LED state and needle alpha are drawn at each paint and stay out, or each needle
        // movement would build a new set. Anything new that alters the still picture must be added
        // here.
        const auto key = juce::String (scale == Scale::lift ? "lift " : "vu ") + area.toString()
                       + " at " + juce::String (p, 6) + " " + caption;

        const auto& layers = cache->find (key, [&] (MeterLayerCache::Set& set)
        {
            // The still picture and the layer below the needle are both built by this one
            // function, so a reassembled piece matches the still face around it.
            const auto drawBelowNeedle = [&] (juce::Graphics& lg)
            {
                if (! drawChassis (lg, area, m))
                    return false;

                // This clip stays in force after the return, so the hood and sheen drawn next into
                // the still picture are held to the face as well.
                lg.reduceClipRegion (faceClip);
                if (m.hasScale())
                    drawScale (lg, m, scale);
                drawLegends (lg, m, caption, Led::left, false);
                return true;
            };

            set.still = makePixelLayer (area.expanded (shadowMargin), p, juce::Image::ARGB, [&] (juce::Graphics& lg)
            {
                if (drawBelowNeedle (lg))
                {
                    drawHoodAndVignette (lg, m);
                    drawSheen (lg, m);
                }
            });

            if (m.face.isEmpty())
                return;

            // Opaque, so copied rather than blended.
            const auto faceDevice = deviceBounds (faceClip.toFloat(), p);
            set.stillFace = { set.still.image.getClippedImage (faceDevice - set.still.origin).convertedToFormat (juce::Image::RGB),
                              faceDevice.getPosition() };
            set.below = makePixelLayer (faceClip.toFloat(), p, juce::Image::RGB, drawBelowNeedle);
            set.glass = makePixelLayer (faceClip.toFloat(), p, juce::Image::ARGB, [&] (juce::Graphics& lg)
            {
                lg.reduceClipRegion (faceClip);
                drawHoodAndVignette (lg, m);
            });
            set.sheen = makePixelLayer (sheenArea (m), p, juce::Image::ARGB, [&] (juce::Graphics& lg)
            {
                lg.reduceClipRegion (faceClip);
                drawSheen (lg, m);
            });
        });

        // With no face only the still layer was filled in, so this must come before the other
        // layers are used.
        if (m.face.isEmpty())
        {
            drawPixelLayer (g, layers.still, p);
            return true;
        }

        // The face is cut out of the still picture's bounds, leaving strips around it. The
        // translucent shadow is thus blended once, and the face is not drawn twice.
        juce::RectangleList<int> ring (layers.still.image.getBounds() + layers.still.origin);
        ring.subtract (layers.stillFace.image.getBounds() + layers.stillFace.origin);
        for (const auto& strip : ring)
            drawLayerPart (g, layers.still, strip, p);
        drawPixelLayer (g, layers.stillFace, p);

        // Both the LED and the needle in every piece: on a small face they can come near.
        const auto angle = needleAngle (scale, value);
        for (const auto& piece : movingParts (m, angle))
        {
            const auto clip = piece.getIntersection (faceClip);
            if (clip.isEmpty())
                continue;

            const auto pixels = deviceBounds (clip.toFloat(), p);
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (clip);
            // The opaque layer goes first and wipes what the still face or an overlapping piece
            // left here. Without it, the translucent needle shadow, hood and sheen would build up
            // where pieces overlap.
            drawLayerPart (g, layers.below, pixels, p);
            drawPeakLed (g, m, ledOn);
            drawNeedle (g, m, angle, needleAlpha);
            drawLayerPart (g, layers.glass, pixels, p);
            drawLayerPart (g, layers.sheen, pixels, p);
        }
        return true;
    }

    void drawMeter (juce::Graphics& g, juce::Rectangle<float> area, Scale scale, float value, bool ledOn,
                    const juce::String& caption, float needleAlpha)
    {
        const auto m = meterGeometry (area);
        if (! drawFromLayers (g, area, m, scale, value, ledOn, caption, needleAlpha))
            drawDirect (g, area, m, scale, value, ledOn, caption, needleAlpha);
    }
}

//==============================================================================
namespace
{
    // A plain pointer that owns nothing: the cache belongs to whoever constructed it, and while
    // this is null the meters are drawn directly.
    MeterLayerCache* heldCache = nullptr;
}

// The cache constructed last becomes the held one. The destructor clears the pointer only if it
// still points to itself, so with A made before B, destroying A leaves B in use.
MeterLayerCache::MeterLayerCache()   { heldCache = this; }
MeterLayerCache::~MeterLayerCache()  { if (heldCache == this) heldCache = nullptr; }

MeterLayerCache* MeterLayerCache::getHeld() noexcept { return heldCache; }

// The value is a lift in dB on the 0 to +20 scale, and the caption is left empty.
void drawVuMeter (juce::Graphics& g, juce::Rectangle<float> area, float value, bool ledOn, float needleAlpha)
{
    drawMeter (g, area, Scale::lift, value, ledOn, {}, needleAlpha);
}

// The value is in VU, on the scale from -20 to +3 with its red zone above 0.
void drawNeedleMeter (juce::Graphics& g, juce::Rectangle<float> area, float value, bool ledOn,
                      const juce::String& caption, float needleAlpha)
{
    drawMeter (g, area, Scale::vu, value, ledOn, caption, needleAlpha);
}

} // namespace vx03ui
