#pragma once

#include "fonts/Fonts.h"
#include "fonts/GlyphWarmup.h"

#include <juce_events/juce_events.h>

namespace fontstest
{
    // Waits (up to 10 s) until no warm-up runs and nobody else holds the font set, so that the
    // next holder creates a new set. Returns false if something still holds it.
    inline bool waitUntilFontSetIsGone()
    {
        for (int i = 0; i < 1000; ++i)
        {
            if (! vx03ui::isWarmupRunning())
            {
                const juce::SharedResourcePointer<vx03ui::Fonts> probe;
                if (probe.getReferenceCount() == 1)
                    return true;
            }
            juce::Thread::sleep (10);
        }
        return false;
    }

    inline bool waitForWarmupToEnd()
    {
        for (int i = 0; i < 1000 && vx03ui::isWarmupRunning(); ++i)
            juce::Thread::sleep (10);
        return ! vx03ui::isWarmupRunning();
    }

    // Counts the pixels a text leaves in an image, to tell that a font really draws.
    inline int inkedPixels (const juce::Font& font, const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
        }
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    }
}
