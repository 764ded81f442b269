#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Palette.h"
#include "fonts/Fonts.h"

#include <cstdlib>
#include <string>
#include <vector>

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

    juce::AudioParameterFloat* addFloat (const juce::String& id, const juce::String& name,
                                         juce::NormalisableRange<float> range, float initial)
    {
        auto* value = new juce::AudioParameterFloat ({ id, 1 }, name, range, initial);
        addParameter (value);
        return value;
    }

    const juce::String getName() const override                 { return "ParameterHost"; }
    void prepareToPlay (double, int) override                  {}
    void releaseResources() override                           {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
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

/** Records a parameter's changes and gestures: "v" for a value, "[" and "]" for a gesture's
    begin and end. */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { values.push_back (v); events += "v"; }
    void parameterGestureChanged (int, bool starting) override { events += starting ? "[" : "]"; }

    std::vector<float> values;
    std::string events;
};

/** A mouse event at (x, y) in c, with the modifiers given; a press there when dragged is false. */
inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y, juce::ModifierKeys mods = {},
                                 bool dragged = false, juce::Point<float> downAt = { -1.0f, -1.0f })
{
    const juce::Point<float> p (x, y);
    const auto down = downAt.x < 0.0f ? p : downAt;
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, dragged };
}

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

/** Where the rendered sheets go: VX03_SHEET_DIR, or the build folder (the test binary
    lives in build/tests). */
inline juce::File sheetFolder()
{
    if (const auto* env = std::getenv ("VX03_SHEET_DIR"))
        return juce::File (env);

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
}

/** Writes image as a PNG into the sheet folder; the file is empty (or absent) on failure. */
inline juce::File writeSheet (const juce::Image& image, const juce::String& name)
{
    const auto file = sheetFolder().getChildFile (name);
    file.deleteFile();

    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk()) << file.getFullPathName();
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
    return file;
}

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
