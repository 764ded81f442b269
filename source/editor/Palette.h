// The editor's light and dark colour sets and the fixed colours.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vx03ui
{

/** The editor's process-wide colour table. It starts on the dark set; the Content's paint
    switches sets, and every drawing routine reads the entries at the moment it draws.
    Message thread only.
*/
struct Palette
{
    static juce::Colour ink;
    static juce::Colour keyFace;
    static juce::Colour keyShadow;
    static juce::Colour inkDim;
    static juce::Colour spare;
    static juce::Colour outline;
    static juce::Colour panelTop;
    static juce::Colour keyLight;
    static juce::Colour keyEdge;
    static juce::Colour menuHighlight;
    static juce::Colour headerRule;
    static juce::Colour panelBottom;
    static juce::Colour inkStrong;

    static bool isLight;

    /** Writes the whole light or dark set; selecting the set already in force writes nothing. */
    static void select (bool light);

    Palette() = delete;
};

// Colours that never change with the palette.
inline const juce::Colour cream       { 0xfff3e3c3 };
inline const juce::Colour wellDark    { 0xff0b0d0e };
inline const juce::Colour signalGreen { 0xff8dbf94 };
inline const juce::Colour white       { 0xffffffff };
inline const juce::Colour black       { 0xff000000 };
inline const juce::Colour peakRed     { 0xffff5a4d };
inline const juce::Colour greyMid     { 0xff8b919a };
inline const juce::Colour greyLight   { 0xffb4bac2 };
inline const juce::Colour ledRed      { 0xffff3b2f };   // lit peak LEDs and the key caps' accent
inline const juce::Colour bezelDark   { 0xff0e0f11 };   // meter bezels and the LED ladder's well

/** The 8-bit alpha for a float alpha: 0 at or below 0, 255 at or above 1, otherwise
    a * 255 rounded to nearest with ties to even (so 0.1 gives 26 and 0.5 gives 128).
*/
juce::uint8 alphaByte (float alpha) noexcept;

} // namespace vx03ui
