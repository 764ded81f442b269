// The needle meters: geometry, needle positions, drawing and their cached still layers.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "Drawing.h"

#include <algorithm>
#include <memory>
#include <vector>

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

/** The face in whole design pixels: the needle and the LED are drawn clipped to it. */
juce::Rectangle<int> faceArea (const MeterGeometry& m);

/** Whole design pixels, within the face, that hold every pixel of the peak LED, lit or dark. */
juce::Rectangle<int> peakLedArea (const MeterGeometry& m);

/** Short pieces of whole design pixels, within the face, that hold every pixel the needle and
    its shadow touch at angle; a slanting needle takes little area this way. None without a scale.
*/
juce::RectangleList<int> needleArea (const MeterGeometry& m, float angle);

/** Needle angle for v VU on a scale whose ends, -20 and +3 VU, lie at -half and +half, linear
    in amplitude; the needle travels 4 % of the scale beyond either end and no further.
*/
float vuNeedlePosition (float half, float v);

/** Angle of a lift in dB on the lift meter's square-root scale: 0 dB at -0.8 rad, +5 dB
    straight up, +20 dB at +0.8 rad; lifts outside 0..20 dB stop at the ends.
*/
float liftNeedleAngle (float liftDb);

/** The needle's angle for value as a meter draws it: a lift in dB on the lift meter
    (liftScale, drawVuMeter), a level in VU on the VU meter (drawNeedleMeter).
*/
float meterNeedleAngle (bool liftScale, float value);

/** The lift meter: 0 to +20 dB on a square-root scale. value is the lift in dB; ledOn lights
    the peak LED; needleAlpha (0..1) fades the needle and its shadow.
*/
void drawVuMeter (juce::Graphics& g, juce::Rectangle<float> area, float value, bool ledOn, float needleAlpha);

/** The VU meter: -20 to +3 VU with a red zone above 0 VU. value is in VU; an empty caption
    draws none.
*/
void drawNeedleMeter (juce::Graphics& g, juce::Rectangle<float> area, float value, bool ledOn,
                      const juce::String& caption, float needleAlpha);

/**
    Keeps what does not move of the meters (chassis, scale, legends, hood and glass) as layers
    for the areas and pixel scales drawn last, so that a repaint blits them and draws only the
    LED and the needle: radial gradients cost most of a meter drawn afresh. Hold one through
    juce::SharedResourcePointer<MeterLayerCache> for as long as meters are drawn (the editor
    does); the layers go with the last holder. While none is held, or into a vector context,
    the meters draw every part afresh, to the same picture within a level or two of rounding.
    Message thread only.
*/
class MeterLayerCache
{
public:
    MeterLayerCache();
    ~MeterLayerCache();

    /** The cache that is held, or null. */
    static MeterLayerCache* getHeld() noexcept;

    /** Layer sets kept: one per meter, area and pixel scale, the most recent few. */
    int getNumSets() const noexcept { return (int) sets.size(); }

    static constexpr int maxSets = 4;   // two meters, in two editors or two sizes

    using Layer = PixelLayer;

    struct Set
    {
        juce::String key;
        Layer still, stillFace, below, glass, sheen;
    };

    /** The set under key, made by make when it is not kept (the oldest set then goes). */
    template <typename MakeFunction>
    const Set& find (const juce::String& key, MakeFunction&& make)
    {
        for (size_t i = 0; i < sets.size(); ++i)
        {
            if (sets[i]->key == key)
            {
                std::rotate (sets.begin(), sets.begin() + (std::ptrdiff_t) i, sets.begin() + (std::ptrdiff_t) i + 1);
                return *sets.front();
            }
        }

        auto made = std::make_unique<Set>();
        made->key = key;
        make (*made);
        if (sets.size() >= (size_t) maxSets)
            sets.pop_back();
        sets.insert (sets.begin(), std::move (made));
        return *sets.front();
    }

private:
    std::vector<std::unique_ptr<Set>> sets;   // the most recently used first

    JUCE_DECLARE_NON_COPYABLE (MeterLayerCache)
};

} // namespace vx03ui
