// The maker's mark, made once per process from the embedded SVG, and its drawing.
#include "Logo.h"

#include "Palette.h"

#if VX03_HAS_RESOURCES
 #include "BinaryData.h"
#endif

namespace zv
{

// The embedded resource's own size, so the artwork can change without touching the code.
#if VX03_HAS_RESOURCES
Logo::Logo() : Logo (BinaryData::logo_svg, (size_t) BinaryData::logo_svgSize) {}
#else
Logo::Logo() : Logo (nullptr, 0) {}
#endif

Logo::Logo (const void* svgData, size_t svgSize)
{
    if (svgData == nullptr || svgSize == 0)
        return;

    drawable = juce::Drawable::createFromImageData (svgData, svgSize);

    if (drawable == nullptr)
        return;

    // The colour is replaced in a copy, so the first drawable keeps its ink for the dark palette.
    lightDrawable = drawable->createCopy();
    lightDrawable->replaceColour (juce::Colour (darkPaletteInk), juce::Colour (lightPaletteInk));
}

Logo::~Logo()
{
    lightDrawable.reset();
    drawable.reset();
}

} // namespace zv

namespace vx03ui
{

void drawLogo (juce::Graphics& g, juce::Point<float> centre, float size)
{
    juce::SharedResourcePointer<zv::Logo> logo;

    if (logo->drawable == nullptr)
        return;

    auto* chosen = Palette::isLight && logo->lightDrawable != nullptr ? logo->lightDrawable.get()
                                                                     : logo->drawable.get();

    // A size of 20 gives a 45-pixel square, in which the artwork is centred with its proportions
    // kept.
    const auto side = size * 2.25f;
    chosen->drawWithin (g, { centre.x - side / 2.0f, centre.y - side / 2.0f, side, side },
                        juce::RectanglePlacement::centred, 1.0f);
}

} // namespace vx03ui
