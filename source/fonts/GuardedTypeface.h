// A typeface wrapper that serialises glyph loading across both embedded faces.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vx03ui
{

#if JUCE_MAJOR_VERSION < 8
/**
    A typeface that forwards to another one under a lock.

    JUCE 7's typefaces read from font files load glyph outlines lazily into an unlocked table
    the first time a character is measured or drawn, so two threads using one typeface at the
    same time can corrupt it. This wrapper loads the given characters up front and serialises
    every later call (across all guarded faces), so a character outside that set stays safe too.
*/
class GuardedTypeface final : public juce::Typeface
{
public:
    GuardedTypeface (juce::Typeface::Ptr face, const juce::String& charactersToLoad);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;
    bool isSuitableForFont (const juce::Font& font) const override;

private:
    const juce::Typeface::Ptr face;

    // One lock for every guarded face, so that whatever JUCE does for a character neither face
    // maps (a fallback lookup, a shared substitute glyph) is serialised across both faces too.
    static juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (GuardedTypeface)
};
#endif

} // namespace vx03ui
