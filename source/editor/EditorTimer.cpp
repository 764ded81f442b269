#include "PluginEditor.h"

#include "fonts/GlyphWarmup.h"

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

    // A revealed tick: trace lines, meters, LEARN's result, key caps, dimming and repaints.
}

void VX03AudioProcessorEditor::revealWhenFontsWarm()
{
    if (contentRevealed)
        return;

    const auto now = millisecondClock();

    // The first check starts the wait.
    if (revealWaitStartMs == 0.0)
        revealWaitStartMs = now;

    const auto elapsed = now - revealWaitStartMs;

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
