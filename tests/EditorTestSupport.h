#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Drawing.h"
#include "editor/Meters.h"
#include "editor/Palette.h"
#include "fonts/Fonts.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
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

/** Records every repaint asked of a visible component (JUCE tells a component's cached image
    first) and stops it there. The component owns it once given it; take it off again with
    setCachedComponentImage (nullptr). */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c)
    {
        component.setCachedComponentImage (this);
        areas.clear();   // the repaint that taking the image asks for
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                           { areas.push_back (component.getLocalBounds()); return false; }
    bool invalidate (const juce::Rectangle<int>& a) override { areas.push_back (a); return false; }
    void releaseResources() override {}

    juce::Component& component;
    std::vector<juce::Rectangle<int>> areas;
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

inline float luminance (juce::Colour c)
{
    return 0.3f * c.getRed() + 0.59f * c.getGreen() + 0.11f * c.getBlue();
}

/** Walks a circle about the pivot of a meter drawn in image and returns the angle of the
    darkest pixel (the needle, at a radius that only it crosses) and how much darker than the
    face it is. */
inline std::pair<float, float> darkestAngle (const juce::Image& image, const vx03ui::MeterGeometry& geometry,
                                             float distance = 100.0f)
{
    float bestAngle = 0.0f, darkest = 1.0e9f, lightest = 0.0f;
    for (float a = -0.95f; a <= 0.95f; a += 0.0025f)
    {
        const auto p = geometry.pointAt (a, distance);
        const auto l = luminance (image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y)));
        lightest = std::max (lightest, l);
        if (l < darkest)
        {
            darkest = l;
            bestAngle = a;
        }
    }
    return { bestAngle, lightest - darkest };
}

/** Whether dark text, drawn whole in font where box and justification put it, shows in image
    over a light ground: every pixel that a reference drawing of it covers (nearly) fully is
    dark. JUCE 7 leaves out glyphs that end more than a pixel beyond their box; this catches it.
    box is in the coordinates of a picture drawn at scale into image. */
inline ::testing::AssertionResult showsTextWhole (const juce::Image& image, const juce::String& text, const juce::Font& font,
                                                  juce::Rectangle<float> box, juce::Justification justification,
                                                  float scale = 1.0f)
{
    // An area wide enough for any text, keeping the edge or centre the justification keeps.
    const auto ample = justification.testFlags (juce::Justification::right)
                         ? box.withLeft (box.getRight() - 400.0f)
                         : justification.testFlags (juce::Justification::horizontallyCentred)
                               ? box.withSizeKeepingCentre (400.0f, box.getHeight())
                               : box.withWidth (400.0f);

    Canvas reference (image.getWidth(), image.getHeight());
    reference.g.addTransform (juce::AffineTransform::scale (scale));
    vx03ui::drawTextWithColour (reference.g, text, ample, font, vx03ui::black, justification);

    int covered = 0, missing = 0;
    for (int y = 0; y < reference.image.getHeight(); ++y)
        for (int x = 0; x < reference.image.getWidth(); ++x)
            if (reference.at (x, y).getAlpha() > 150)
            {
                ++covered;
                missing += luminance (image.getPixelAt (x, y)) < 160.0f ? 0 : 1;
            }

    if (covered < 8)
        return ::testing::AssertionFailure() << "\"" << text << "\": the reference draws almost nothing";
    if (missing > 0)
        return ::testing::AssertionFailure() << "\"" << text << "\": " << missing << " of " << covered
                                             << " glyph pixels are not drawn";
    return ::testing::AssertionSuccess();
}

} // namespace editortest
