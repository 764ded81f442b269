#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Palette.h"
#include "fonts/Fonts.h"

#include <cstdlib>

namespace editortest
{

/** Holds the shared font set (as the processor does in the product) and puts the palette
    back on its initial dark set after each test.
*/
class PaletteFixture : public ::testing::Test
{
protected:
    void SetUp() override    { resetPalette(); }
    void TearDown() override { resetPalette(); }

    // Through the light set, so that entries a test wrote by hand are rewritten too.
    static void resetPalette()
    {
        vx03ui::Palette::select (true);
        vx03ui::Palette::select (false);
    }

    juce::SharedResourcePointer<vx03ui::Fonts> fonts;
};

/** The smallest processor that choice parameters can live in, so that their gestures reach a host. */
struct ParameterHost : juce::AudioProcessor
{
    juce::AudioParameterChoice* addChoice (const juce::String& id, const juce::String& name,
                                           const juce::StringArray& options, int initialIndex)
    {
        auto* choice = new juce::AudioParameterChoice ({ id, 1 }, name, options, initialIndex);
        addParameter (choice);
        return choice;
    }

    const juce::String getName() const override                 { return "ParameterHost"; }
    void prepareToPlay (double, int) override                  {}
    void releaseResources() override                           {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override               { return 0.0; }
    bool acceptsMidi() const override                          { return false; }
    bool producesMidi() const override                         { return false; }
    juce::AudioProcessorEditor* createEditor() override        { return nullptr; }
    bool hasEditor() const override                            { return false; }
    int getNumPrograms() override                              { return 1; }
    int getCurrentProgram() override                           { return 0; }
    void setCurrentProgram (int) override                      {}
    const juce::String getProgramName (int) override           { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override     {}
    void setStateInformation (const void*, int) override       {}
};

/** A software image to draw into, cleared to background. */
struct Canvas
{
    Canvas (int w, int h, juce::Colour background = juce::Colours::transparentBlack)
        : image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()), g (image)
    {
        if (! background.isTransparent())
            g.fillAll (background);
    }

    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    juce::Image image;
    juce::Graphics g;
};

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed()   - b.getRed())   <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue()  - b.getBlue())  <= tolerance
        && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    if (near (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true)
                                         << " (tolerance " << tolerance << ")";
}

/** Opaque colour seen when c is drawn over an opaque background. */
inline juce::Colour over (juce::Colour background, juce::Colour c)
{
    return background.overlaidWith (c);
}

} // namespace editortest
