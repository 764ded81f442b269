// The editor's 16 ms tick: reveal, trace lines, LEARN's proposal, meters and repaints.
#include "PluginEditor.h"

#include "Drawing.h"
#include "MeterTick.h"
#include "fonts/GlyphWarmup.h"

// Kept as a replaceable function so that the reveal wait and the age of the trace read the same
// clock.
std::function<double()> VX03AudioProcessorEditor::millisecondClock = [] { return juce::Time::getMillisecondCounterHiRes(); };

//==============================================================================
void VX03AudioProcessorEditor::timerCallback()
{
    // Until the Content shows, a tick only waits for the fonts: no meter is read.
    if (! contentRevealed)
    {
        revealWhenFontsWarm();

        if (! contentRevealed)
            return;
    }

    const auto n = meters.tickCount;

    if (! firstTickLogged)
    {
        firstTickLogged = true;
        log ("editor: first timer tick");
    }

    logPaintTimes();

    const auto* threshold = processorRef.getThresholdValue();
    display.thresholdDb = threshold != nullptr ? threshold->load() : -3.0f;

    // Everything the audio thread gathered since the last tick, in one take: nothing is lost
    // between ticks or counted twice.
    const auto taken = processorRef.getMeters().take();

    writeLearnProposal();

    if (! lowLiftLayout)
    {
        layoutControls();
        content.repaint();
        topDownKey.repaint();
        lowLiftKey.repaint();
        presetWindow.repaint();
    }

    // The keys ask for their lit state when they paint.
    if (lowLiftLayout && n % 6 == 0)
    {
        learnKey.repaintIfLitChanged();
        for (auto& key : ratioKeys)
            key.repaintIfLitChanged();
        for (auto& key : releaseKeys)
            key.repaintIfLitChanged();
    }

    const auto compressorIn = compressToggle.getToggleState();
    vx03ui::stepMeters (meters, taken, compressorIn, meterSourceIsInput);
    display.history.push (meters.gainReduction, meters.inputCurve, meters.outputCurve);
    display.compressorIn = compressorIn;

    // The bypass flag as the previous tick left it.
    if (n % 2 == 0)
        harmonicPrint.setLevel (processorRef.getMeters().getWeight(), ! display.bypassed && meters.audioPresent());

    display.bypassed = bypassValue != nullptr && bypassValue->load() > 0.5f;
    display.audioPresent = meters.audioPresent();

    meters.tickCount = vx03ui::nextTickCount (n);

    if ((n + 1) % 5 == 0)
        dimControls (compressorIn);

    if ((n + 1) % 2 == 0)
        repaintMetersAndPresetBox();
}

//==============================================================================
void VX03AudioProcessorEditor::logPaintTimes()
{
    const auto windowMs = contentPaintMaxMs;
    const auto levelDisplayMs = displayPaintMaxMs;

    if (! firstPaintLogged && windowMs + levelDisplayMs > 0.0)
    {
        firstPaintLogged = true;
        log ("editor: first paint " + juce::String (windowMs + levelDisplayMs, 1) + " ms");
    }
    else if (windowMs + levelDisplayMs > 4.0)   // the tighter limit; no clock read on a quiet tick
    {
        // Paints get a tighter limit while the window is new.
        const auto* trace = processorRef.getTrace();
        const auto age = trace != nullptr ? millisecondClock() - trace->getStartMs() : 0.0;
        const auto limit = age < 20000.0 ? 4.0 : 15.0;

        if (windowMs + levelDisplayMs > limit)
            log ("editor: draw display " + juce::String (levelDisplayMs, 1) + " window " + juce::String (windowMs, 1) + " ms");
    }

    contentPaintMaxMs = 0.0;
    displayPaintMaxMs = 0.0;
}

void VX03AudioProcessorEditor::writeLearnProposal()
{
    float threshold = 0.0f, floor = 0.0f;

    // Without a result nothing is written, so the zeros above are not mistaken for a proposal.
    if (! processorRef.takeLearnResult (threshold, floor))
        return;

    // Two gestures, the threshold first; a parameter that is missing is skipped.
    auto& tree = processorRef.getParameterTree();
    VX03AudioProcessor::setParameterPlain (tree, vx03::ids::upThreshold, threshold);
    VX03AudioProcessor::setParameterPlain (tree, vx03::ids::upFloor, floor);
}

void VX03AudioProcessorEditor::dimControls (bool compressorIn)
{
    // setAlpha repaints only on a change.
    const auto alpha = compressorIn ? 1.0f : 0.25f;

    for (auto* knob : { &attackKnob, &releaseKnob, &sidechainKnob, &mixKnob, &thresholdKnob,
                        &upThresholdKnob, &upFloorKnob, &upRangeKnob, &upFocusKnob, &upHpfKnob, &upMixKnob })
        knob->setAlpha (alpha);

    // The flag should be the opposite of compressorIn; when the two are equal it is stale, and
    // only then is a repaint spent.
    if (ratioSelector.dimmed == compressorIn)
    {
        ratioSelector.dimmed = ! compressorIn;
        ratioSelector.repaint();
    }
}

void VX03AudioProcessorEditor::repaintMetersAndPresetBox()
{
    repaintMovedMeters();

    const auto program = processorRef.getCurrentProgram();

    if (program != shownProgram)
    {
        shownProgram = program;
        presetWindow.repaint();
    }
}

void VX03AudioProcessorEditor::repaintMovedMeters()
{
    // A needle's steps are device pixels: at another scale nothing shown is known.
    const auto scale = contentPixelScale();
    if (scale != shownMeters.pixelScale)
        shownMeters = { {}, {}, {}, {}, scale };

    // Each part on its own: JUCE's peer paints and copies the areas asked for, not their union.
    for (const auto& area : meterChanges (shownMeters, meterPicture (scale)))
        content.repaint (area);
}

//==============================================================================
void VX03AudioProcessorEditor::revealWhenFontsWarm()
{
    // Keeps a repeated call from logging and showing the content again.
    if (contentRevealed)
        return;

    const auto now = millisecondClock();

    // The first check starts the wait.
    if (revealWaitStartMs == 0.0)
        revealWaitStartMs = now;

    const auto elapsed = now - revealWaitStartMs;

    // Warm fonts end the wait at once, even on the first check. A wait begun at 5000 ms otherwise
    // ends with the first tick at 6500 or later.
    if (! vx03ui::isWarmupDone() && elapsed < 1500.0)
        return;

    if (! vx03ui::isWarmupDone())
        log ("editor: fonts still warming after 1.5 s; showing the window anyway");

    log ("editor: text input context " + juce::String ("unchanged (no window yet)")
         + "; background preload: " + vx03ui::readPreloadStatus());
    log ("editor: fonts warm after " + juce::String (juce::roundToInt (elapsed)) + " ms waiting; showing the window");

    contentRevealed = true;
    content.setVisible (true);
}
