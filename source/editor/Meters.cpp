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

    constexpr float sweep = 0.8f;   // rad either side of straight up

    juce::Rectangle<int> toWholePixels (juce::Rectangle<float> r)
    {
        return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                 juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) };
    }

    juce::Rectangle<float> insetByHalf (juce::Rectangle<float> r)
    {
        return { r.getX() + 0.5f, r.getY() + 0.5f,
                 std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f) };
    }

    juce::Font numeralFont (const MeterGeometry& m)
    {
        return Fonts::makeFont (0.11f * m.face.getHeight(), 1, 0.0f);
    }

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
        if (f.isEmpty())
            return false;

        g.setGradientFill (juce::ColourGradient (faceLit, m.centreX, f.getY() + 0.35f * f.getHeight(),
                                                 faceEdge, f.getX(), f.getBottom(), true));
        g.fillRoundedRectangle (f, 6.0f);
        return true;
    }

    void drawLegends (juce::Graphics& g, const MeterGeometry& m, bool ledOn, const juce::String& caption)
    {
        const auto& f = m.face;

        drawWholeText (g, "VU", { m.centreX - 30.0f, f.getY() + f.getHeight() / 2.0f, 60.0f, 20.0f },
                       Fonts::makeFont (0.14f * f.getHeight(), 2, 0.05f), scaleInk.withAlpha ((juce::uint8) 217),
                       juce::Justification::centred);

        if (caption.isNotEmpty())
            drawWholeText (g, caption, { f.getX() + 12.0f, f.getBottom() - 20.0f, 0.3f * f.getWidth(), 14.0f },
                           Fonts::makeFont (8.5f * 1.15f, 0, 0.06f), scaleInk.withAlpha ((juce::uint8) 191),
                           juce::Justification::centredLeft);

        drawLed (g, { f.getRight() - 16.0f, f.getY() + 14.0f }, ledOn, ledRed, 6.0f);

        drawWholeText (g, "PEAK", { f.getRight() - 48.0f, f.getY() + 8.0f, 26.0f, 12.0f },
                       Fonts::makeFont (7.5f * 1.15f, 0, 0.06f), scaleInk.withAlpha ((juce::uint8) 153),
                       juce::Justification::centredRight);
    }

    // Needle (when there is a scale to point at), hood, vignette and sheen.
    void drawNeedleAndGlass (juce::Graphics& g, const MeterGeometry& m, float angle, float needleAlpha)
    {
        const auto& f = m.face;

        if (m.hasScale())
        {
            const juce::Line<float> needle (m.pointAt (angle, 0.45f * m.radius), m.pointAt (angle, m.radius + 12.0f));
            g.setColour (black.withAlpha (alphaByte (needleAlpha * 0.16f)));
            g.drawLine ({ needle.getStart().translated (3.0f, 3.0f), needle.getEnd().translated (3.0f, 3.0f) }, 1.6f);
            g.setColour (needleInk.withAlpha (alphaByte (needleAlpha)));
            g.drawLine (needle, 1.5f);
        }

        const auto hood = juce::Rectangle<float> (m.halfWidth, 0.4f * f.getHeight())
                              .withCentre ({ m.centreX, f.getBottom() + 0.06f * f.getHeight() });
        g.setColour (hoodColour);
        g.fillEllipse (hood);
        g.setColour (white.withAlpha ((juce::uint8) 20));
        g.drawEllipse (insetByHalf (hood), 1.0f);

        g.setGradientFill (juce::ColourGradient (black.withAlpha ((juce::uint8) 0), m.centreX, f.getCentreY(),
                                                 black.withAlpha ((juce::uint8) 46), f.getX(), f.getY(), true));
        g.fillRect (f);

        const auto sheenHeight = std::max (0.45f * f.getHeight(), 0.0f);
        g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 46), 0.0f, f.getY(),
                                                 white.withAlpha ((juce::uint8) 0), 0.0f, f.getY() + 0.45f * f.getHeight(),
                                                 false));
        g.fillRect (juce::Rectangle<float> (f.getX(), f.getY(), f.getWidth(), sheenHeight));
    }

    juce::String liftNumeral (float db)
    {
        return db == 0.0f ? juce::String ("0") : "+" + juce::String ((int) db);
    }

    juce::String vuNumeral (int vu)
    {
        return vu > 0 ? "+" + juce::String (vu) : juce::String (std::abs (vu));
    }
}

juce::Point<float> MeterGeometry::pointAt (float angle, float distance) const noexcept
{
    return { centreX + distance * std::sin (angle), pivotY - distance * std::cos (angle) };
}

MeterGeometry meterGeometry (juce::Rectangle<float> area)
{
    MeterGeometry m;
    m.face = { area.getX() + 6.0f, area.getY() + 6.0f,
               std::max (area.getWidth() - 12.0f, 0.0f), std::max (area.getHeight() - 12.0f, 0.0f) };
    m.halfWidth = m.face.getWidth() / 2.0f;
    m.centreX = m.face.getX() + m.halfWidth;
    m.radius = std::min ((m.halfWidth - 24.0f) / std::sin (sweep), 1.1f * m.face.getHeight());
    m.pivotY = m.face.getY() + 0.3f * m.face.getHeight() + m.radius;
    return m;
}

float vuNeedlePosition (float half, float v)
{
    const auto bottom = std::pow (10.0f, -1.0f);
    const auto top = std::pow (10.0f, 0.15f);
    auto t = (std::pow (10.0f, v / 20.0f) - bottom) / (top - bottom);

    // Written so that a NaN level rests at the bottom stop.
    t = t >= -0.04f ? std::min (t, 1.04f) : -0.04f;
    return half * (2.0f * t - 1.0f);
}

float liftNeedleAngle (float liftDb)
{
    const auto db = liftDb > 0.0f ? std::min (liftDb, 20.0f) : 0.0f;
    return 2.0f * sweep * std::sqrt (db / 20.0f) - sweep;
}

void drawVuMeter (juce::Graphics& g, juce::Rectangle<float> area, float value, bool ledOn, float needleAlpha)
{
    const auto m = meterGeometry (area);
    if (! drawChassis (g, area, m))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (toWholePixels (m.face));

    if (m.hasScale())
    {
        strokeArc (g, m, m.radius, -sweep, sweep, 1.2f, scaleInk);

        const auto font = numeralFont (m);
        static constexpr float marks[] { 0.0f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f, 10.0f, 15.0f, 20.0f };

        for (const auto db : marks)
        {
            const auto angle = liftNeedleAngle (db);
            const auto major = db == 0.0f || db == 1.0f || db == 3.0f || db == 5.0f || db == 10.0f || db == 20.0f;
            drawMark (g, m, angle, major, scaleInk);

            if (db != 0.5f && db != 4.0f)
                drawNumeral (g, m, angle, liftNumeral (db), font, scaleInk);
        }
    }

    drawLegends (g, m, ledOn, {});
    drawNeedleAndGlass (g, m, liftNeedleAngle (value), needleAlpha);
}

void drawNeedleMeter (juce::Graphics& g, juce::Rectangle<float> area, float value, bool ledOn,
                      const juce::String& caption, float needleAlpha)
{
    const auto m = meterGeometry (area);
    if (! drawChassis (g, area, m))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (toWholePixels (m.face));

    const auto p = [] (float vu) { return vuNeedlePosition (sweep, vu); };

    if (m.hasScale())
    {
        strokeArc (g, m, m.radius, p (-20.0f), p (0.0f), 1.2f, scaleInk);
        strokeArc (g, m, m.radius + 2.0f, p (0.0f), p (3.0f), 5.0f, redZone);

        const auto font = numeralFont (m);
        static constexpr int marks[] { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 };

        for (const auto vu : marks)
        {
            const auto angle = p ((float) vu);
            const auto colour = vu > 0 ? redInk : scaleInk;
            const auto major = vu == -20 || vu == -10 || vu == -7 || vu == -5 || vu == -3 || vu == 0 || vu == 3;
            drawMark (g, m, angle, major, colour);

            if (vu != -2)
                drawNumeral (g, m, angle, vuNumeral (vu), font, colour);
        }
    }

    drawLegends (g, m, ledOn, caption);
    drawNeedleAndGlass (g, m, p (value), needleAlpha);
}

} // namespace vx03ui
