// The process-wide font set over the two embedded faces.
#include "Fonts.h"

#include "GlyphWarmup.h"
#include "GuardedTypeface.h"

#if VX03_HAS_RESOURCES
 #include "BinaryData.h"
#endif

#include <cstring>
#include <iterator>

namespace vx03ui
{

namespace
{
   #if JUCE_MAJOR_VERSION < 8
    // Every code point the embedded faces map, the two marks included.
    juce::String mappedCharacters()
    {
        juce::String text;
        const auto addRange = [&text] (juce::juce_wchar first, juce::juce_wchar last)
        {
            for (auto c = first; c <= last; ++c)
                text << juce::String::charToString (c);
        };

        addRange (0x20, 0x7e);
        addRange (0xa0, 0xff);
        for (juce::juce_wchar c : { 0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2026, 0x2192, 0x2212, 0x25be, 0x2713 })
            text << juce::String::charToString (c);
        return text;
    }
   #endif

    // JUCE 7 crashes on bytes that FreeType cannot open and on a face without a character map,
    // so only a file with a sound table directory and the tables of a face is handed over.
    bool isPlausibleFontFile (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        if (bytes == nullptr || size < 12)
            return false;

        const auto version = juce::ByteOrder::bigEndianInt (bytes);
        if (version != 0x00010000 && version != 0x74727565 /* 'true' */ && version != 0x4f54544f /* 'OTTO' */)
            return false;

        const size_t numTables = juce::ByteOrder::bigEndianShort (bytes + 4);
        if (numTables == 0 || 12 + 16 * numTables > size)
            return false;

        static constexpr const char* tags[] = { "cmap", "head", "hhea", "hmtx", "maxp", "glyf", "loca", "CFF " };
        unsigned found = 0;

        for (size_t i = 0; i < numTables; ++i)
        {
            const auto* entry = bytes + 12 + 16 * i;
            const auto offset = (size_t) juce::ByteOrder::bigEndianInt (entry + 8);
            const auto length = (size_t) juce::ByteOrder::bigEndianInt (entry + 12);
            if (offset > size || length > size - offset)
                return false;

            for (size_t t = 0; t < std::size (tags); ++t)
                if (std::memcmp (entry, tags[t], 4) == 0)
                    found |= 1u << t;
        }

        const unsigned face = 0x1f, trueTypeOutlines = 0x60, postScriptOutlines = 0x80;
        return (found & face) == face
                && ((found & trueTypeOutlines) == trueTypeOutlines || (found & postScriptOutlines) != 0);
    }

    juce::Typeface::Ptr embeddedFace (bool bold)
    {
       #if VX03_HAS_RESOURCES
        if (bold)
            return Fonts::typefaceFromMemory (BinaryData::QuorPanelCnBold_ttf, (size_t) BinaryData::QuorPanelCnBold_ttfSize);
        return Fonts::typefaceFromMemory (BinaryData::QuorPanelCnRegular_ttf, (size_t) BinaryData::QuorPanelCnRegular_ttfSize);
       #else
        juce::ignoreUnused (bold);
        return {};
       #endif
    }
}

Fonts::Fonts()
{
    // Before any typeface exists: a new set needs a new warm-up.
    WarmupState::state.exchange (WarmupState::idle);

    slot0 = embeddedFace (false);
    slot1 = slot0;
    slot2 = embeddedFace (true);
    slot3 = slot0;
    slot4 = slot2;
}

Fonts::~Fonts() = default;

Fonts& Fonts::get()
{
    const juce::SharedResourcePointer<Fonts> holder;
    // The set dies with this temporary unless someone else holds it.
    jassert (holder.getReferenceCount() > 1);
    return holder.get();
}

juce::Typeface::Ptr Fonts::typefaceFromMemory (const void* data, size_t size)
{
    if (! isPlausibleFontFile (data, size))
        return {};

    // Bytes that are no font give a nameless typeface without glyphs on some platforms.
    auto face = juce::Typeface::createSystemTypefaceFor (data, size);
    if (face == nullptr || face->getName().isEmpty())
        return {};

   #if JUCE_MAJOR_VERSION < 8
    return new GuardedTypeface (face, mappedCharacters());
   #else
    return face;
   #endif
}

juce::Typeface::Ptr Fonts::getTypeface (int slot) const
{
    switch (juce::jlimit (0, numSlots - 1, slot))
    {
        case 0:  return slot0;
        case 1:  return slot1;
        case 2:  return slot2;
        case 3:  return slot3;
        default: return slot4;
    }
}

juce::Font Fonts::fontFor (const juce::Typeface::Ptr& typeface, float height, float kerning)
{
   #if JUCE_MAJOR_VERSION >= 8
    if (typeface == nullptr)
        return juce::Font (juce::FontOptions().withHeight (height).withKerningFactor (kerning));
    return juce::Font (juce::FontOptions (typeface).withHeight (height).withKerningFactor (kerning));
   #else
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    font.setExtraKerningFactor (kerning);
    return font;
   #endif
}

juce::Font Fonts::fontFromSlot (int slot, float height, float kerning)
{
    // Unlike get(), this holds the set while it reads the slot, so a caller without a share
    // gets a valid font, at the price of building and dropping a whole set.
    const juce::SharedResourcePointer<Fonts> holder;
    jassert (holder.getReferenceCount() > 1);
    return fontFor (holder->getTypeface (slot), height, kerning);
}

juce::Font Fonts::makeFont (float height, int style, float kerning)
{
    return fontFromSlot (style <= 0 ? 0 : (style == 1 ? 1 : 2), height, kerning);
}

juce::Font Fonts::makeFontFromSlot (float height, unsigned char index, float kerning)
{
    return fontFromSlot (index == 0 ? 3 : 4, height, kerning);
}

juce::Font Fonts::makeHeadingFont (float height)
{
    return makeFont (height, 2, 0.08f);
}

juce::String fromUtf8 (const char* text)
{
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

std::shared_ptr<juce::SharedResourcePointer<Fonts>> makeSharedFonts()
{
    return std::make_shared<juce::SharedResourcePointer<Fonts>>();
}

} // namespace vx03ui
