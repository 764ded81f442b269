#include <gtest/gtest.h>

#include "FontsTestSupport.h"
#include "processor/PluginProcessor.h"

using namespace vx03ui;

// Draws and measures on this (the message) thread while a real warm-up pass draws the same
// typefaces on its own thread. Built with -fsanitize=thread (scripts/tsan.sh) this shows that
// the shared typefaces are safe to use from both sides; in a normal build it checks that both
// sides draw and the pass ends.
TEST (WarmupRace, MessageThreadDrawsWhileThePassRuns)
{
    ASSERT_TRUE (fontstest::waitUntilFontSetIsGone());

    // Characters outside the faces too: they still reach the typeface's glyph table.
    const auto text = fromUtf8 ("Threshold \xe2\x88\x92" "24.0 dB \xc2\xb7 Floor \xe2\x80\x94 \xe2\x82\xac \xe2\x96\xbe \xe2\x9c\x93 \xe4\xb8\xad \xce\xa9");

    auto processor = std::make_unique<VX03AudioProcessor>();
    ASSERT_NE (WarmupState::state.load(), (int) WarmupState::idle);

    juce::Image image (juce::Image::ARGB, 320, 40, true, juce::NativeImageType());
    int rounds = 0;
    float width = 0.0f;

    do
    {
        // A character no face maps, new each round: each one makes a typeface add a glyph
        // while the pass reads the same tables.
        const auto fresh = text + juce::String::charToString ((juce::juce_wchar) (0x4e00 + rounds));

        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        for (auto h : warmupHeights)
        {
            for (int style = 0; style <= 2; ++style)
            {
                const auto font = Fonts::makeFont (h + 0.25f * (float) rounds, style, 0.02f * (float) style);
                width += font.getStringWidthFloat (fresh);
                g.setFont (font);
                g.drawText (fresh.substring (rounds % 8), image.getBounds(), juce::Justification::centredLeft, true);
            }
            g.setFont (Fonts::makeFontFromSlot (h, (unsigned char) (rounds & 1), 0.0f));
            g.drawFittedText (fresh, image.getBounds(), juce::Justification::centred, 2);
        }
        ++rounds;
    }
    while (isWarmupRunning() && rounds < 2000);

    EXPECT_GT (rounds, 0);
    EXPECT_GT (width, 0.0f);
    processor.reset();
    EXPECT_TRUE (isWarmupDone());
    EXPECT_TRUE (fontstest::waitUntilFontSetIsGone());
}
