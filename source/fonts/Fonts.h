// The process-wide font set over the two embedded faces, held through a shared pointer.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace vx03ui
{

/**
    The process-wide set of typefaces that every text of the editor is drawn from: the
    embedded "Quor Panel Cn" Regular and Bold faces in five slots.

    Hold it through juce::SharedResourcePointer<Fonts> (or makeSharedFonts()): the first holder
    creates the set, the last one destroys it. Creating a set resets the glyph warm-up state to
    idle, so each lifetime of the set gets its own warm-up.

    The slots never change after construction, and every glyph that the faces map is loaded
    before the set is shared, so any thread may make fonts from it and draw or measure with
    them at the same time.
*/
class Fonts
{
public:
    static constexpr int numSlots = 5;

    Fonts();
    ~Fonts();

    /** The shared set. The temporary holder made here is released before returning, so the
        caller must already hold the set (the processor or the warm-up job does) while it uses
        the reference; debug builds assert that it does.
    */
    static Fonts& get();

    /** Style 0 or below gives Regular (slot 0), 1 gives Regular (slot 1), 2 or above Bold. */
    static juce::Font makeFont (float height, int style, float kerning);

    /** Index 0 gives Regular (slot 3), 1 gives Bold (slot 4); larger indices are clamped to 1. */
    static juce::Font makeFontFromSlot (float height, unsigned char index, float kerning);

    /** The bold face with a kerning factor of 0.08. */
    static juce::Font makeHeadingFont (float height);

    /** A typeface made from a complete font file in memory. The bytes must outlive the
        typeface (the embedded resources do). Null when the platform cannot read the file.
    */
    static juce::Typeface::Ptr typefaceFromMemory (const void* data, size_t size);

    /** The typeface of a slot (0 to 4; other indices are clamped). Null only when the faces
        could not be loaded, in which case fonts fall back to JUCE's default typeface.
    */
    juce::Typeface::Ptr getTypeface (int slot) const;

private:
    static juce::Font fontFor (const juce::Typeface::Ptr& typeface, float height, float kerning);
    static juce::Font fontFromSlot (int slot, float height, float kerning);

    juce::Typeface::Ptr slot0, slot1, slot2, slot3, slot4;

    JUCE_DECLARE_NON_COPYABLE (Fonts)
};

/** Text decoded from a UTF-8 literal; empty for null. */
juce::String fromUtf8 (const char* text);

/** A new holder of the shared set, for owners that release their share by resetting it. */
std::shared_ptr<juce::SharedResourcePointer<Fonts>> makeSharedFonts();

} // namespace vx03ui
