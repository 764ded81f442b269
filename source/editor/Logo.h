// The maker's mark, made once per process from the embedded SVG, and its drawing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zv
{

/** The maker's mark, made once per process from the embedded SVG, with a copy recoloured
    for the light palette. Shared through juce::SharedResourcePointer<zv::Logo>.
*/
class Logo
{
public:
    Logo();
    ~Logo();

    /** Builds a logo from SVG bytes; the default constructor passes the embedded resource. */
    Logo (const void* svgData, size_t svgSize);

    // Replaced in the light copy: the light ink of the dark palette becomes the light
    // palette's ink. The accent colour is left alone.
    static constexpr juce::uint32 darkPaletteInk = 0xffebe7db;
    static constexpr juce::uint32 lightPaletteInk = 0xff23201c;

    std::unique_ptr<juce::Drawable> drawable;
    std::unique_ptr<juce::Drawable> lightDrawable;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};

} // namespace zv

namespace vx03ui
{

/** Draws the shared logo centred on centre in a square of side size x 2.25, in the copy
    that suits the palette in force. Draws nothing when the resource could not be read.
*/
void drawLogo (juce::Graphics& g, juce::Point<float> centre, float size);

} // namespace vx03ui
