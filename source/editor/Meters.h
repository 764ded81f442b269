#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vx03ui
{

/** Where a needle meter drawn into an area puts its face, scale and pivot. Angles are in
    radians, 0 straight up and positive clockwise, measured at the pivot.
*/
struct MeterGeometry
{
    juce::Rectangle<float> face;   // the area less a 6 px bezel
    float halfWidth = 0.0f;
    float centreX = 0.0f;
    float radius = 0.0f;           // of the scale's arc
    float pivotY = 0.0f;           // below the face for areas of the editor's proportions

    /** False when the area is too narrow (or flat) for a scale: nothing is drawn on it then. */
    bool hasScale() const noexcept { return radius > 0.0f; }

    juce::Point<float> pointAt (float angle, float distance) const noexcept;
};

MeterGeometry meterGeometry (juce::Rectangle<float> area);

/** Needle angle for v VU on a scale whose ends, -20 and +3 VU, lie at -half and +half, linear
    in amplitude; the needle travels 4 % of the scale beyond either end and no further.
*/
float vuNeedlePosition (float half, float v);

/** Angle of a lift in dB on the lift meter's square-root scale: 0 dB at -0.8 rad, +5 dB
    straight up, +20 dB at +0.8 rad; lifts outside 0..20 dB stop at the ends.
*/
float liftNeedleAngle (float liftDb);

/** The lift meter: 0 to +20 dB on a square-root scale. value is the lift in dB; ledOn lights
    the peak LED; needleAlpha (0..1) fades the needle and its shadow.
*/
void drawVuMeter (juce::Graphics& g, juce::Rectangle<float> area, float value, bool ledOn, float needleAlpha);

/** The VU meter: -20 to +3 VU with a red zone above 0 VU. value is in VU; an empty caption
    draws none.
*/
void drawNeedleMeter (juce::Graphics& g, juce::Rectangle<float> area, float value, bool ledOn,
                      const juce::String& caption, float needleAlpha);

} // namespace vx03ui
