// The level display: its curves, grid, threshold line and input marker, and their drags.
#include "Display.h"

#include "Drawing.h"
#include "Palette.h"
#include "fonts/Fonts.h"

#include <algorithm>
#include <cmath>

namespace vx03ui
{

namespace
{
    // Levels run from 6 dB at the plot's top edge down to -42 dB at its bottom edge.
    constexpr float topDb = 6.0f;
    constexpr float bottomDb = -42.0f;
    constexpr float levelSpanDb = topDb - bottomDb;     // 48 dB over the plot's height
    // Gain reduction has its own scale, 0 dB at the top edge and 24 dB at the bottom, so its curve
    // hangs down from the top. A reduction of 6 dB lies a quarter of the way down, where the level
    // scale reads -6 dB.
    constexpr float gainReductionSpanDb = 24.0f;
    // Half a dB above the floor: a history that never rises past this would only trace the bottom
    // edge, so paint leaves its curve out.
    constexpr float curveVisibleAboveDb = -41.5f;
    constexpr float thresholdGrabPx = 9.0f;
    // Reaches left past the plot's 40 px margin, so the threshold can also be grabbed by its tag.
    constexpr float labelColumnPx = 44.0f;

    // Sets a parameter to a plain value within its range, inside a gesture the caller holds.
    void setPlain (juce::RangedAudioParameter& parameter, float plain)
    {
        const auto snapped = parameter.getNormalisableRange().snapToLegalValue (plain);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (snapped));
    }

    void resetToDefault (juce::RangedAudioParameter& parameter)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (parameter.getDefaultValue());
        parameter.endChangeGesture();
    }

    float largest (const LevelHistory::Ring& ring) noexcept
    {
        // Storage order does not matter for a maximum, so the ring is scanned as it lies. It must
        // not be empty, because the result is dereferenced.
        return *std::max_element (ring.begin(), ring.end());
    }

    // A whole number of dB for a label; truncated toward zero.
    juce::String wholeDb (float db)
    {
        // A NaN or infinity becomes 0 before the cast to int, which would be undefined for it.
        const auto bounded = std::isfinite (db) ? juce::jlimit (-999.0f, 999.0f, db) : 0.0f;
        return withTypographicMinus (juce::String ((int) bounded));
    }
}

//==============================================================================
float Display::levelToY (float db, juce::Rectangle<float> plot) noexcept
{
    // y grows downward, hence the subtraction from the top level. In a plot 480 px high, 0 dB
    // lands 60 px below the top and -18 dB halfway down; levels beyond the scale stick to an edge.
    return (topDb - juce::jlimit (bottomDb, topDb, db)) / levelSpanDb * plot.getHeight() + plot.getY();
}

float Display::gainReductionToY (float db, juce::Rectangle<float> plot) noexcept
{
    // Takes the reduction as a positive amount; a negative one is drawn as none.
    return juce::jlimit (0.0f, gainReductionSpanDb, db) / gainReductionSpanDb * plot.getHeight() + plot.getY();
}

juce::Rectangle<float> Display::plotBounds() const noexcept
{
    // Leaves 40 px on the left for the level labels and threshold tag, 20 px below for the time
    // labels, and 10 px at the top and right.
    return { 40.0f, 10.0f, (float) getWidth() - 50.0f, (float) getHeight() - 30.0f };
}

// Turns a ring into points across plotArea, oldest at the left edge and newest at the right. paint
// must have set plotArea first.
std::vector<juce::Point<float>> Display::historyPoints (const LevelHistory::Ring& ring, bool gainReductionScale) const
{
    std::vector<juce::Point<float>> points;
    points.reserve ((size_t) LevelHistory::size);

    // Divides by the number of gaps, not of values, so the first and last points fall exactly on
    // the two edges.
    const auto dx = plotArea.getWidth() / (float) (LevelHistory::size - 1);

    for (int i = 0; i < LevelHistory::size; ++i)
    {
        const auto value = history.oldestFirst (ring, i);
        points.emplace_back (plotArea.getX() + (float) i * dx,
                             gainReductionScale ? gainReductionToY (value, plotArea) : levelToY (value, plotArea));
    }

    return points;
}

std::vector<juce::Point<float>> Display::levelHistoryPoints (const LevelHistory::Ring& ring) const
{
    return historyPoints (ring, false);
}

std::vector<juce::Point<float>> Display::gainReductionHistoryPoints (const LevelHistory::Ring& ring) const
{
    return historyPoints (ring, true);
}

// Hit test against the plotArea of the last paint, so it matches what is on screen. True implies
// that thresholdParameter is not null; mouseDown and mouseDoubleClick dereference it on that
// promise.
bool Display::isNearThresholdLine (juce::Point<float> point) const noexcept
{
    return thresholdParameter != nullptr
        && compressorIn
        && std::abs (point.y - levelToY (thresholdDb, plotArea)) <= thresholdGrabPx
        && point.x >= plotArea.getX() - labelColumnPx
        && point.x <= plotArea.getRight();
}

bool Display::isInsidePlot (juce::Point<float> point) const noexcept
{
    return plotArea.contains (point);
}

//==============================================================================
void Display::mouseDown (const juce::MouseEvent& e)
{
    // Tested before the plot because the grab band overlaps it; otherwise a press on the line
    // would start an input drag.
    if (isNearThresholdLine (e.position))
    {
        draggingThreshold = true;
        thresholdParameter->beginChangeGesture();
        return;
    }

    if (inputParameter != nullptr && isInsidePlot (e.position))
    {
        draggingInput = true;
        // The input drag is relative: it starts from the current value in dB and adds pointer
        // movement, whereas the threshold jumps to the pointer's position.
        dragValueDb = inputParameter->convertFrom0to1 (inputParameter->getValue());
        lastDragY = e.position.y;
        // The gesture stays open until mouseUp, so the host sees the whole drag as one change.
        inputParameter->beginChangeGesture();
        repaint();
    }
}

void Display::mouseDrag (const juce::MouseEvent& e)
{
    // Keeps the divisions below finite when the plot has no height.
    const auto plotHeight = std::max (plotArea.getHeight(), 1.0f);

    if (draggingThreshold)
    {
        // The inverse of levelToY, as dB below the top. With a plot 240 px high and the pointer
        // 120 px down, v is 24 and the threshold becomes -18 dB.
        const auto v = (e.position.y - plotArea.getY()) / plotHeight * levelSpanDb;
        // Rounds to the nearest half dB: -12.3 doubles to -24.6, rounds to -25 and gives -12.5.
        const auto halfDb = std::round ((topDb - v) * 2.0f) * 0.5f;
        setPlain (*thresholdParameter, juce::jlimit (-30.0f, 0.0f, halfDb));
        repaint();
    }
    else if (draggingInput)
    {
        const auto fine = e.mods.isShiftDown() ? 0.25f : 1.0f;
        // Moving up raises the input. In a plot 240 px high a pixel is worth 0.2 dB, so 10 px adds
        // 2 dB, or 0.5 dB with Shift. Working from the previous event lets Shift change mid-drag
        // without a jump.
        const auto v = dragValueDb + levelSpanDb / plotHeight * fine * (lastDragY - e.position.y);
        // The running value is kept unsnapped, so slow movements add up instead of being lost to
        // the parameter's steps. Limiting it here makes a reversal at either end take effect at
        // once.
        dragValueDb = juce::jlimit (-24.0f, 24.0f, v);
        lastDragY = e.position.y;
        setPlain (*inputParameter, dragValueDb);
        repaint();
    }
}

void Display::mouseUp (const juce::MouseEvent&)
{
    // mouseDown sets at most one of the two flags, so exactly the gesture that was begun is ended.
    if (draggingThreshold)
    {
        draggingThreshold = false;
        thresholdParameter->endChangeGesture();
    }
    else if (draggingInput)
    {
        draggingInput = false;
        inputParameter->endChangeGesture();
    }
    else
    {
        return;
    }

    repaint();
}

void Display::mouseDoubleClick (const juce::MouseEvent& e)
{
    // JUCE calls this after the second mouseUp, so the drag's gesture is closed before
    // resetToDefault opens its own.
    if (isNearThresholdLine (e.position))
        resetToDefault (*thresholdParameter);
    else if (inputParameter != nullptr && isInsidePlot (e.position))
        resetToDefault (*inputParameter);
}

void Display::mouseMove (const juce::MouseEvent& e)
{
    const auto nearLine = isNearThresholdLine (e.position);
    const auto inside = isInsidePlot (e.position);

    setMouseCursor (nearLine || inside ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);

    // Repaints only when a hover state flips, not for each pixel the mouse moves.
    if (inside != hoverPlot || nearLine != hoverThreshold)
    {
        hoverPlot = inside;
        hoverThreshold = nearLine;
        repaint();
    }
}

void Display::mouseExit (const juce::MouseEvent&)
{
    hoverPlot = false;
    repaint();
}

//==============================================================================
void Display::paint (juce::Graphics& g)
{
    const ScopedMaxTimer timer (displayPaintMaxMs);

    // Stored in the member because the curve points and the mouse handlers read it; it has to be
    // set before the first curve is built.
    plotArea = plotBounds();
    const auto plot = plotArea;

    // Grid; a label close to the threshold gives way to the line's own label.
    const auto gridFont = Fonts::makeFontFromSlot (10.5f, 0, 0.0f);
    for (const auto level : { 0, -12, -24, -36 })
    {
        const auto y = levelToY ((float) level, plot);
        g.setColour (white.withAlpha (level == 0 ? 0.07f : 0.035f));
        g.fillRect (juce::Rectangle<float> (plot.getX(), y, plot.getWidth(), 1.0f));

        // With the threshold at -15 dB the -12 label is 3 dB away and is dropped, while the -24
        // label stays.
        if (std::abs ((float) level - thresholdDb) > 4.0f)
        {
            g.setFont (gridFont);
            g.setColour (Palette::inkDim);
            g.drawText (withTypographicMinus (juce::String (level)), juce::Rectangle<float> (4.0f, y - 7.0f, 30.0f, 14.0f),
                        juce::Justification::centredRight, false);
        }
    }

    g.setFont (Fonts::makeFontFromSlot (10.0f, 0, 0.0f));
    g.setColour (Palette::inkDim);
    for (int i = 1; i <= 5; ++i)
    {
        // Spaces the labels as if the plot spanned six seconds: at a width of 600 px, "1s" is
        // centred 100 px from the right edge.
        const auto x = plot.getRight() - (float) i * plot.getWidth() / 6.0f;
        g.drawText (withTypographicMinus ("-" + juce::String (i) + "s"),
                    juce::Rectangle<float> (x - 20.0f, plot.getBottom() + 4.0f, 40.0f, 14.0f),
                    juce::Justification::centred, false);
    }

    if (showInput && largest (history.input) > curveVisibleAboveDb)
    {
        const auto path = pathFromPoints (levelHistoryPoints (history.input));

        // The fill uses a copy closed through the bottom corners, right one first because the
        // curve ends there. The original stays open, so its stroke does not run round the sides.
        auto area = path;
        area.lineTo (plot.getRight(), plot.getBottom());
        area.lineTo (plot.getX(), plot.getBottom());
        area.closeSubPath();

        g.setGradientFill (juce::ColourGradient (signalGreen.withAlpha (0.12f), 0.0f, plot.getY(),
                                                 signalGreen.withAlpha (0.0f), 0.0f, plot.getBottom(), false));
        g.fillPath (area);

        // 64 out of 255, about a quarter opaque. The cast selects the uint8 overload; a plain int
        // would be ambiguous between that and the float one.
        g.setColour (signalGreen.withAlpha ((juce::uint8) 64));
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    if (showOutput && largest (history.output) > curveVisibleAboveDb)
    {
        const auto path = pathFromPoints (levelHistoryPoints (history.output));

        // A wide faint stroke goes down first as a glow, then the thin bright line over it.
        g.setColour (signalGreen.withAlpha ((juce::uint8) 46));
        g.strokePath (path, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (signalGreen.withAlpha ((juce::uint8) 230));
        g.strokePath (path, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    {
        const auto y = levelToY (thresholdDb, plot);
        // Dimmed while the compressor is out, when isNearThresholdLine also refuses a grab.
        const auto strength = ! compressorIn ? 0.25f
                            : (hoverThreshold || draggingThreshold) ? 1.0f
                                                                    : 0.75f;
        const float dashes[] { 3.0f, 4.0f };

        g.setColour (cream.withAlpha (strength * 0.7f));
        g.drawDashedLine ({ plot.getX(), y, plot.getRight(), y }, dashes, 2, 1.0f);

        // Sits in the left margin, over the column of grid labels, centred on the line's height.
        const juce::Rectangle<float> tag (3.0f, y - 8.0f, 34.0f, 16.0f);
        g.setColour (cream.withAlpha (strength));
        g.fillRoundedRectangle (tag, 2.0f);
        g.setFont (Fonts::makeFontFromSlot (10.5f, 1, 0.0f));
        g.setColour (juce::Colour (0xff050607));
        g.drawText (wholeDb (thresholdDb), tag, juce::Justification::centred, false);
    }

    // Fades the curve in with the largest reduction still in the history: nothing at 0.05 dB, half
    // at 0.3 dB, full from 0.55 dB.
    const auto intensity = juce::jlimit (0.0f, 1.0f, (largest (history.gainReduction) - 0.05f) * 2.0f);
    if (showGainReduction && compressorIn && intensity > 0.0f)
    {
        // The fill and both strokes overlap, so they are faded together as one layer; fading each
        // alone would let them show through one another. The layer must be ended before anything
        // else is drawn.
        g.beginTransparencyLayer (intensity);

        const auto path = pathFromPoints (gainReductionHistoryPoints (history.gainReduction));

        auto area = path;
        // Closed along the top edge, where the reduction is 0 dB.
        area.lineTo (plot.getRight(), plot.getY());
        area.lineTo (plot.getX(), plot.getY());
        area.closeSubPath();

        g.setGradientFill (juce::ColourGradient (peakRed.withAlpha (0.18f), 0.0f, plot.getY(),
                                                 peakRed.withAlpha (0.02f), 0.0f, plot.getY() + 0.4f * plot.getHeight(), false));
        g.fillPath (area);

        const juce::PathStrokeType round5 (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        const juce::PathStrokeType round16 (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (peakRed.withAlpha (0.18f));
        g.strokePath (path, round5);
        g.setColour (peakRed);
        g.strokePath (path, round16);

        g.endTransparencyLayer();
    }

    if (draggingInput || hoverPlot)
    {
        // The plus sign is added by hand, since a number's text carries only a minus.
        const auto text = draggingInput
                            ? "INPUT  " + juce::String (dragValueDb > 0.0f ? "+" : "") + juce::String (dragValueDb, 1) + " dB"
                            : juce::String ("DRAG TO DRIVE INPUT");
        const auto font = Fonts::makeFont ((draggingInput ? 10.5f : 9.0f) * 1.18f, 2, 0.04f);
        const auto w = std::ceil (stringWidth (font, text)) + 22.0f;

        auto y = plot.getY() + 4.0f;
        // The box rides 30 px above the pointer but stays inside the plot: with the plot's top at
        // 10 and the pointer at 25, it would start at -5 and is held at 10.
        if (draggingInput)
            y = lastDragY - 30.0f < plot.getY() ? plot.getY() : std::min (plot.getBottom() - 22.0f, lastDragY - 30.0f);

        const juce::Rectangle<float> box (plot.getX() + 8.0f, y, w, 20.0f);
        g.setColour (wellDark.withAlpha ((juce::uint8) 240));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (Palette::outline);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);

        g.setFont (font);
        g.setColour (draggingInput ? signalGreen : Palette::inkStrong);
        g.drawText (withTypographicMinus (text), box, juce::Justification::centred, false);
    }

    // The first condition that holds wins, so bypass hides the other messages. An empty text means
    // no box.
    const auto status = bypassed        ? juce::String ("BYPASSED")
                      : ! audioPresent  ? juce::String ("WAITING FOR AUDIO")
                      : ! compressorIn  ? fromUtf8 ("COMPRESSOR OUT  \xc2\xb7  WEIGHT STILL SHAPING")
                                        : juce::String();
    if (status.isNotEmpty())
    {
        const auto font = Fonts::makeFont (10.5f * 1.18f, 2, 0.04f);
        const auto w = std::ceil (stringWidth (font, status)) + 32.0f;
        const juce::Rectangle<float> box (plot.getCentreX() - w / 2.0f, plot.getCentreY() - 13.0f, w, 26.0f);

        g.setColour (wellDark.withAlpha (0.94f));
        g.fillRoundedRectangle (box, 4.0f);
        drawEmbossedText (g, status, box, font, signalGreen.withAlpha (0.85f), juce::Justification::centred);
    }
}

} // namespace vx03ui
