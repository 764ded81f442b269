// A typeface wrapper that serialises glyph loading across both embedded faces.
#include "GuardedTypeface.h"

namespace vx03ui
{

#if JUCE_MAJOR_VERSION < 8
// juce::CriticalSection is re-entrant, so a face that calls back into a guarded typeface on the
// same thread does not deadlock.
juce::CriticalSection GuardedTypeface::lock;

// The source must not be null. Its name and style are read before face takes it over, because the
// base class is initialised ahead of the members.
GuardedTypeface::GuardedTypeface (juce::Typeface::Ptr source, const juce::String& charactersToLoad)
    : juce::Typeface (source->getName(), source->getStyle()),
      face (std::move (source))
{
    // Measuring each character once makes the face load (and keep) its outline.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // The glyph numbers and offsets are discarded; the call is made only for the loading it
    // causes.
    face->getGlyphPositions (charactersToLoad, glyphs, offsets);
}

// The return value is worked out before sl is destroyed, so the whole forwarded call runs under
// the lock, as in the methods below.
float GuardedTypeface::getAscent() const
{
    const juce::ScopedLock sl (lock);
    return face->getAscent();
}

float GuardedTypeface::getDescent() const
{
    const juce::ScopedLock sl (lock);
    return face->getDescent();
}

float GuardedTypeface::getHeightToPointsFactor() const
{
    const juce::ScopedLock sl (lock);
    return face->getHeightToPointsFactor();
}

float GuardedTypeface::getStringWidth (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    return face->getStringWidth (text);
}

void GuardedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    const juce::ScopedLock sl (lock);
    face->getGlyphPositions (text, glyphs, xOffsets);
}

// Glyph numbers pass through untranslated, so they are the wrapped face's own, as
// getGlyphPositions hands them out.
bool GuardedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const juce::ScopedLock sl (lock);
    return face->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* GuardedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    const juce::ScopedLock sl (lock);
    return face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}

bool GuardedTypeface::isHinted() const
{
    const juce::ScopedLock sl (lock);
    return face->isHinted();
}

bool GuardedTypeface::isSuitableForFont (const juce::Font& font) const
{
    const juce::ScopedLock sl (lock);
    return face->isSuitableForFont (font);
}
#endif

} // namespace vx03ui
