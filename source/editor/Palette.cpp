#include "Palette.h"

#include <cmath>

namespace vx03ui
{

namespace
{
    struct ColourSet
    {
        juce::uint32 ink, keyFace, keyShadow, inkDim, spare, outline, panelTop,
                     keyLight, keyEdge, menuHighlight, headerRule, panelBottom, inkStrong;
    };

    constexpr ColourSet lightSet { 0xff23201c, 0xffd9d4c8, 0xff8c8579, 0xff6a6358, 0xffc9c3b6,
                                   0xff9d968a, 0xffcfcdc7, 0xffeeeae1, 0xffa49d90, 0xffb5ae9f,
                                   0xff8f877a, 0xffe6dcc4, 0xff3f3a33 };

    constexpr ColourSet darkSet  { 0xffe4e0d6, 0xff222224, 0xff0a0a0b, 0xff94908a, 0xff171718,
                                   0xff333335, 0xff1c1c1d, 0xff2c2c2e, 0xff3e3e40, 0xff353537,
                                   0xff625f5a, 0xff19191a, 0xffbdb9ae };
}

juce::Colour Palette::ink           { darkSet.ink };
juce::Colour Palette::keyFace       { darkSet.keyFace };
juce::Colour Palette::keyShadow     { darkSet.keyShadow };
juce::Colour Palette::inkDim        { darkSet.inkDim };
juce::Colour Palette::spare         { darkSet.spare };
juce::Colour Palette::outline       { darkSet.outline };
juce::Colour Palette::panelTop      { darkSet.panelTop };
juce::Colour Palette::keyLight      { darkSet.keyLight };
juce::Colour Palette::keyEdge       { darkSet.keyEdge };
juce::Colour Palette::menuHighlight { darkSet.menuHighlight };
juce::Colour Palette::headerRule    { darkSet.headerRule };
juce::Colour Palette::panelBottom   { darkSet.panelBottom };
juce::Colour Palette::inkStrong     { darkSet.inkStrong };

bool Palette::isLight = false;

void Palette::select (bool light)
{
    if (light == isLight)
        return;

    isLight = light;
    const auto& s = light ? lightSet : darkSet;

    ink           = juce::Colour (s.ink);
    keyFace       = juce::Colour (s.keyFace);
    keyShadow     = juce::Colour (s.keyShadow);
    inkDim        = juce::Colour (s.inkDim);
    spare         = juce::Colour (s.spare);
    outline       = juce::Colour (s.outline);
    panelTop      = juce::Colour (s.panelTop);
    keyLight      = juce::Colour (s.keyLight);
    keyEdge       = juce::Colour (s.keyEdge);
    menuHighlight = juce::Colour (s.menuHighlight);
    headerRule    = juce::Colour (s.headerRule);
    panelBottom   = juce::Colour (s.panelBottom);
    inkStrong     = juce::Colour (s.inkStrong);
}

juce::uint8 alphaByte (float alpha) noexcept
{
    if (! (alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;

    // nearbyint rounds ties to even under the default rounding mode.
    return (juce::uint8) std::nearbyint (alpha * 255.0f);
}

} // namespace vx03ui
