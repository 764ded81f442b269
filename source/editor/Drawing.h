// Drawing routines shared by the editor's parts: panels, grain, text fitting and layers.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

#include "Palette.h"

namespace vx03ui
{

/** Rounded panel: panelTop-to-panelBottom gradient, the tiled grain, a 1 px outline.
    The grain tiles from the origin of the graphics context, so it stays put when the
    panel moves.
*/
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** The 128 x 128 grain tile: faint dark and light specks from a fixed seed, so every run
    draws the same texture. A software image, which needs nothing of the GUI to live or die.
*/
juce::Image makeGrainTexture();

/** The process-wide grain tile, made on first use and kept until the process exits. */
const juce::Image& grainTexture();

/** Dark recessed box with an inner shadow and a highlight along its lower edge. */
void drawFramedPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** Soft white sheen over the top 42 % of a rounded area. */
void drawPanelTopGradient (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** One LED. An LED that is off is always the same dull red and ignores colour. */
void drawLed (juce::Graphics& g, juce::Point<float> centre, bool on, juce::Colour colour, float diameter);

/** Centred label on a rule whose ends bend down; alpha scales the rule and text. */
void drawSectionHeader (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, float alpha);

/** Twelve segments from the bottom with 2 px gaps; the top two are always peakRed.
    level and hold are 0..1. Areas under 22 px high leave no room for a segment and
    draw nothing.
*/
void drawLedLadder (juce::Graphics& g, juce::Rectangle<float> area, float level, float hold, juce::Colour colour);

/** The segments that drawLedLadder lights for level and hold: bit i for segment i from the bottom. */
int litLadderSegments (float level, float hold) noexcept;

/** Text with a faint one-pixel halo of its own colour. */
void drawEmbossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, juce::Colour colour, juce::Justification justification);

void drawTextWithColour (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                         const juce::Font& font, juce::Colour colour, juce::Justification justification);

void drawTextIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 const juce::Font& font, juce::Colour colour, juce::Justification justification);

/** Like drawTextWithColour, but an area too narrow for the text is first widened about the
    edge or centre that the justification keeps, so that no glyph is left out (JUCE 7 drops
    every glyph that ends more than a pixel beyond the area). The text lands where it would
    have landed had it fitted.
*/
void drawWholeText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    const juce::Font& font, juce::Colour colour, juce::Justification justification);

/** Every "-" replaced by the typographic minus U+2212. */
juce::String withTypographicMinus (const juce::String& text);

/** A smooth curve through sampled points: quadratics through the midpoints, then a
    straight run to the last point. Fewer than two points give an empty path.
*/
juce::Path pathFromPoints (const std::vector<juce::Point<float>>& points);

/** Width of text laid out on one line in font, trailing whitespace included. */
float stringWidth (const juce::Font& font, const juce::String& text);

/** Bounds of the glyph outlines of text laid out on one line with its baseline at y = 0.
    Empty when the font draws no outlines.
*/
juce::Rectangle<float> measureOutline (const juce::String& text, const juce::Font& font);

/** Draws text in font, resized so that its glyph outlines are outlineHeight tall with their
    top-left corner at topLeft, and squeezed horizontally to at most maxWidth. Draws nothing
    when there is no outline to measure (blank text, or a face that failed to load).
*/
void drawFittedTitle (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                      juce::Point<float> topLeft, float outlineHeight, float maxWidth, juce::Colour colour);

//==============================================================================
/** Pixels drawn once at one pixel scale, to be copied onto later paints at that scale. */
struct PixelLayer
{
    juce::Image image;
    juce::Point<int> origin;   // device pixel of its top-left corner
};

/** The device pixels that hold area at pixel scale p. */
juce::Rectangle<int> deviceBounds (juce::Rectangle<float> area, float p);

/** Whether g is a raster context with a pixel scale at which a layer over deviceArea (in
    device pixels) stays within the size kept: at most 4096 px on either side.
*/
bool canHoldPixelLayer (juce::Graphics& g, juce::Rectangle<float> deviceArea);

/** A software image over the device pixels that hold bounds at pixel scale p, cleared, and
    draw called on it with the transform that a context of that scale gives bounds' space.
*/
PixelLayer makePixelLayer (juce::Rectangle<float> bounds, float p, juce::Image::PixelFormat format,
                           const std::function<void (juce::Graphics&)>& draw);

/** Copies a layer made at pixel scale p onto g, pixel for pixel when g's transform is that
    scale with a translation by whole device pixels (the editor's), resampled otherwise.
*/
void drawPixelLayer (juce::Graphics& g, const PixelLayer& layer, float p);

/**
    The Content's background: a fill of the whole clip (bounds, for a component) and
    drawPanel over it. Into a raster
    context it is drawn once per size, pixel scale and palette into an opaque layer and copied
    from there (the panel's gradient and its grain, resampled at every scale but 1, are most of
    what a repaint of the meters costs); into a vector context it is drawn afresh.
    Message thread only.
*/
class PanelLayer
{
public:
    void draw (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour background,
               juce::Rectangle<float> area, float cornerSize);

private:
    PixelLayer layer;
    juce::String key;
};

} // namespace vx03ui

/** Raises target (ms) to the time this object lived, if that is longer. Two tick reads,
    no allocation, so it can time every paint.
*/
class ScopedMaxTimer
{
public:
    explicit ScopedMaxTimer (double& targetMs) noexcept;
    ~ScopedMaxTimer();

    ScopedMaxTimer (const ScopedMaxTimer&) = delete;
    ScopedMaxTimer& operator= (const ScopedMaxTimer&) = delete;

private:
    double& target;
    juce::int64 start;
};

// Longest Content paint and longest level-display paint (ms) since the editor's timer last
// read and cleared them. Message thread only.
inline double contentPaintMaxMs = 0.0;
inline double displayPaintMaxMs = 0.0;
