// The editor's light and dark colour sets and the fixed colours.
#include "Palette.h"

#include <cmath>
#include <iterator>

namespace vx03ui
{

namespace
{
    // Both sets in the entries' declaration order: ink, keyFace, keyShadow, inkDim, spare,
    // outline, panelTop, keyLight, keyEdge, menuHighlight, headerRule, panelBottom, inkStrong.
    constexpr juce::uint32 lightSet[] { 0xff23201c, 0xffd9d4c8, 0xff8c8579, 0xff6a6358, 0xffc9c3b6,
                                        0xff9d968a, 0xffcfcdc7, 0xffeeeae1, 0xffa49d90, 0xffb5ae9f,
                                        0xff8f877a, 0xffe6dcc4, 0xff3f3a33 };

    // This order is not the header's: entry 1 is keyFace and entry 12 is inkStrong in both sets,
    // and the initialisers and select below rely on it.
    constexpr juce::uint32 darkSet[]  { 0xffe4e0d6, 0xff222224, 0xff0a0a0b, 0xff94908a, 0xff171718,
                                        0xff333335, 0xff1c1c1d, 0xff2c2c2e, 0xff3e3e40, 0xff353537,
                                        0xff625f5a, 0xff19191a, 0xffbdb9ae };
}

// The starting colours are the dark set, in step with isLight being false below. A first select
// (false) returns early, so it relies on these values being right already.
juce::Colour Palette::ink           { darkSet[0] };
juce::Colour Palette::keyFace       { darkSet[1] };
juce::Colour Palette::keyShadow     { darkSet[2] };
juce::Colour Palette::inkDim        { darkSet[3] };
juce::Colour Palette::spare         { darkSet[4] };
juce::Colour Palette::outline       { darkSet[5] };
juce::Colour Palette::panelTop      { darkSet[6] };
juce::Colour Palette::keyLight      { darkSet[7] };
juce::Colour Palette::keyEdge       { darkSet[8] };
juce::Colour Palette::menuHighlight { darkSet[9] };
juce::Colour Palette::headerRule    { darkSet[10] };
juce::Colour Palette::panelBottom   { darkSet[11] };
juce::Colour Palette::inkStrong     { darkSet[12] };

bool Palette::isLight = false;

void Palette::select (bool light)
{
    // Only the flag is compared, so an entry written directly from elsewhere is not put back by
    // selecting the same set again.
    if (light == isLight)
        return;

    isLight = light;

    juce::Colour* const entries[] { &ink, &keyFace, &keyShadow, &inkDim, &spare, &outline, &panelTop,
                                    &keyLight, &keyEdge, &menuHighlight, &headerRule, &panelBottom, &inkStrong };
    // This catches a missing or extra entry, not two entries in swapped places: the order of the
    // pointers has to be kept by hand.
    static_assert (std::size (lightSet) == std::size (entries) && std::size (darkSet) == std::size (entries));

    const auto* set = light ? lightSet : darkSet;

    for (size_t i = 0; i < std::size (entries); ++i)
        *entries[i] = juce::Colour (set[i]);
}

juce::uint8 alphaByte (float alpha) noexcept
{
    // Written as a negated comparison so that a NaN gives 0 as well; alpha <= 0 would be false for
    // it and let it reach the cast.
    if (! (alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;

    // nearbyint rounds ties to even under the default rounding mode.
    return (juce::uint8) std::nearbyint (alpha * 255.0f);
}

} // namespace vx03ui
