/*
 * Checks the embedded font files first as raw bytes, then through JUCE, and then the shared Fonts
 * set that hands them out by style and slot. The set exists while someone holds it, so the FontSet
 * fixture keeps a holder for the length of each test. The lifetime tests need the opposite and
 * first wait until the set has no other holder. Most slot checks compare typeface pointers, since
 * several slots share one object.
 */
#include <gtest/gtest.h>

#include "FontsTestSupport.h"
#include "TestNames.h"

#include "BinaryData.h"

#include <climits>

using vx03ui::Fonts;

namespace
{
    // The few sfnt fields the editor's layout depends on, read straight from the file bytes.
    struct SfntInfo
    {
        // Everything starts at zero, so a truncated file or a missing table shows up as a failed
        // comparison in the test.
        juce::uint32 version = 0;
        bool hasGlyf = false, hasCff = false;
        int unitsPerEm = 0, weightClass = 0, widthClass = 0;
    };

    // Walks the table directory: a 12-byte header, then 16-byte records with the tag at +0 and the
    // table's offset from the file start at +8. All numbers are big-endian.
    SfntInfo readSfnt (const char* data, int size)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
        const auto be16 = [bytes] (int at) { return (int) juce::ByteOrder::bigEndianShort (bytes + at); };
        const auto be32 = [bytes] (int at) { return juce::ByteOrder::bigEndianInt (bytes + at); };

        SfntInfo info;
        if (size < 12)
            return info;

        info.version = be32 (0);
        const int numTables = be16 (4);
        // A record is read only if it fits whole: the first needs 12 + 16 = 28 bytes, whatever
        // table count the header claims.
        for (int i = 0; i < numTables && 12 + 16 * (i + 1) <= size; ++i)
        {
            const int entry = 12 + 16 * i;
            const auto tag = juce::String (data + entry, 4);
            const auto offset = (int) be32 (entry + 8);

            if (tag == "glyf") info.hasGlyf = true;
            // Tags are always four characters, so the trailing space belongs to this one.
            if (tag == "CFF ") info.hasCff = true;
            // The field is two bytes at +18, hence the 20 bytes required; the two fields of the
            // next table end at +8 in the same way.
            if (tag == "head" && offset + 20 <= size) info.unitsPerEm = be16 (offset + 18);
            if (tag == "OS/2" && offset + 8 <= size)
            {
                info.weightClass = be16 (offset + 4);
                info.widthClass = be16 (offset + 6);
            }
        }
        return info;
    }

    // Gives 95 + 96 + 12 = 203 characters: printable ASCII, the upper half of Latin-1, and single
    // marks. The test that walks them asserts this count, so both change together.
    juce::String listedCharacters()
    {
        juce::String text;
        for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c) text << juce::String::charToString (c);
        for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c) text << juce::String::charToString (c);
        for (juce::juce_wchar c : { 0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2026, 0x2192, 0x2212, 0x25be, 0x2713 })
            text << juce::String::charToString (c);
        return text;
    }

    // Returns an empty path when no glyph comes back, but a blank such as the space is empty too,
    // so emptiness alone does not tell that a character is missing.
    juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        juce::Path path;
        if (! glyphs.isEmpty())
            face.getOutlineForGlyph (glyphs.getFirst(), path);
        return path;
    }

    // Points into the BinaryData arrays, which last for the whole program, so nothing is copied or
    // freed.
    struct FaceCase
    {
        const char* data;
        int size;
        const char* style;
        int weightClass;
    };

    class EmbeddedFace : public ::testing::TestWithParam<FaceCase> {};

    class FontSet : public ::testing::Test
    {
    protected:
        // Must stay above the reference: members are initialised in declaration order, so the set
        // is already held when get() is called, and it stays held until the fixture is destroyed.
        std::shared_ptr<juce::SharedResourcePointer<Fonts>> holder = vx03ui::makeSharedFonts();
        Fonts& set = Fonts::get();
    };
}

TEST_P (EmbeddedFace, IsATrueTypeCondensedFaceOfTheFamily)
{
    const auto& face = GetParam();
    const auto info = readSfnt (face.data, face.size);

    // This version number marks TrueType outlines; a file with CFF outlines starts with the tag
    // OTTO instead.
    EXPECT_EQ (info.version, 0x00010000u);
    EXPECT_TRUE (info.hasGlyf);
    EXPECT_FALSE (info.hasCff);
    EXPECT_EQ (info.unitsPerEm, 1000);
    EXPECT_EQ (info.weightClass, face.weightClass);
    // In the OS/2 table's scale from 1 to 9, 3 is condensed and 5 is normal.
    EXPECT_EQ (info.widthClass, 3);
}

TEST_P (EmbeddedFace, ReadsBackThroughJuceWithEveryListedCharacter)
{
    const auto& face = GetParam();
    auto typeface = juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Quor Panel Cn");
    EXPECT_EQ (typeface->getStyle(), face.style);

    // A character the face lacks comes back as the face's .notdef box (JUCE 7 does not fall
    // back to another face), so each listed character, the two marks the editor draws
    // included, must have an outline other than that (the blanks have an empty one).
    const auto missing = outlineOf (*typeface, 0xe000);
    // The reference shape has to be visible. Were it empty, the blanks in the list would count as
    // missing.
    ASSERT_FALSE (missing.isEmpty());
    // A second, unrelated character that the face lacks gives the same shape, which confirms that
    // the reference is the common fallback box and not a glyph of its own.
    ASSERT_TRUE (outlineOf (*typeface, 0x4e00) == missing);

    const auto text = listedCharacters();
    ASSERT_EQ (text.length(), 203);
    for (auto c : { 0x20, 0xa0 })
        EXPECT_TRUE (outlineOf (*typeface, (juce::juce_wchar) c).isEmpty());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        EXPECT_FALSE (outlineOf (*typeface, c) == missing) << "no glyph for U+" << juce::String::toHexString ((int) c);
    }
}

TEST_P (EmbeddedFace, KerningReachesJuce)
{
    const auto& face = GetParam();
    auto typeface = juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size);
    ASSERT_NE (typeface, nullptr);

    // Widths of the single letters are added and compared with the pair's width; a kerned pair is
    // narrower. Typeface widths are for a font of height 1, so the margin is 1% of the height.
    for (auto pair : { "AV", "To", "Ty", "LT" })
    {
        const auto text = juce::String (pair);
        const auto apart = typeface->getStringWidth (text.substring (0, 1)) + typeface->getStringWidth (text.substring (1));
        EXPECT_LT (typeface->getStringWidth (text), apart - 0.01f) << pair;
    }
    // The control case: an unkerned pair is exactly twice one letter, so the narrowing above comes
    // from the pairs.
    EXPECT_FLOAT_EQ (typeface->getStringWidth ("HH"), 2.0f * typeface->getStringWidth ("H"));
}

// The style doubles as the test's name suffix, so it must be unique among the faces and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (Faces, EmbeddedFace,
    ::testing::Values (FaceCase { BinaryData::QuorPanelCnRegular_ttf, BinaryData::QuorPanelCnRegular_ttfSize, "Regular", 400 },
                       FaceCase { BinaryData::QuorPanelCnBold_ttf, BinaryData::QuorPanelCnBold_ttfSize, "Bold", 700 }),
    [] (const ::testing::TestParamInfo<FaceCase>& test) { return std::string (test.param.style); });

TEST_F (FontSet, SlotsShareTwoTypefaceObjects)
{
    const auto regular = set.getTypeface (0);
    const auto bold = set.getTypeface (2);
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_NE (regular.get(), bold.get());
    EXPECT_EQ (regular->getName(), "Quor Panel Cn");
    EXPECT_EQ (regular->getStyle(), "Regular");
    EXPECT_EQ (bold->getStyle(), "Bold");

    // Slots 0, 1 and 3 are one regular object, and slots 2 and 4 are one bold object.
    EXPECT_EQ (set.getTypeface (1).get(), regular.get());
    EXPECT_EQ (set.getTypeface (3).get(), regular.get());
    EXPECT_EQ (set.getTypeface (4).get(), bold.get());
}

TEST_F (FontSet, StylesAndSlotIndicesPickTheirTypeface)
{
    // Styles clamp to the range 0 to 2, so 5 gives slot 2 and INT_MIN gives slot 0.
    struct Case { int style; int slot; };
    for (auto c : { Case { -1, 0 }, Case { 0, 0 }, Case { 1, 1 }, Case { 2, 2 }, Case { 5, 2 }, Case { INT_MIN, 0 } })
        EXPECT_EQ (Fonts::makeFont (12.0f, c.style, 0.0f).getTypefacePtr().get(), set.getTypeface (c.slot).get())
            << "style " << c.style;

    // The index is clamped to 0 or 1 and then counts from slot 3: 1 gives slot 4, and 255 gives
    // slot 4 as well.
    struct SlotCase { unsigned char index; int slot; };
    // Indices above 1 are clamped to the bold slot rather than read past the slots.
    for (auto c : { SlotCase { 0, 3 }, SlotCase { 1, 4 }, SlotCase { 2, 4 }, SlotCase { 255, 4 } })
        EXPECT_EQ (Fonts::makeFontFromSlot (12.0f, c.index, 0.0f).getTypefacePtr().get(), set.getTypeface (c.slot).get())
            << "index " << (int) c.index;

    // Direct slot access clamps to the range 0 to 4 too.
    EXPECT_EQ (set.getTypeface (-3).get(), set.getTypeface (0).get());
    EXPECT_EQ (set.getTypeface (9).get(), set.getTypeface (4).get());
}

TEST_F (FontSet, FontsCarryHeightAndKerning)
{
    const auto font = Fonts::makeFont (13.5f, 1, 0.05f);
    EXPECT_FLOAT_EQ (font.getHeight(), 13.5f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.05f);

    const auto heading = Fonts::makeHeadingFont (17.0f);
    EXPECT_EQ (heading.getTypefacePtr().get(), set.getTypeface (2).get());
    EXPECT_FLOAT_EQ (heading.getHeight(), 17.0f);
    // The factor is a share of the height: 0.08 x 17 adds 1.36 px for each character.
    EXPECT_FLOAT_EQ (heading.getExtraKerningFactor(), 0.08f);

    // Kerning widens the text; bold is wider than regular in this family.
    const auto plain = Fonts::makeFont (17.0f, 2, 0.0f);
    // Both fonts are bold at 17 px, so only the extra kerning differs; in the next check only the
    // weight does.
    EXPECT_GT (heading.getStringWidthFloat ("LEARN"), plain.getStringWidthFloat ("LEARN"));
    EXPECT_GT (plain.getStringWidthFloat ("LEARN"), Fonts::makeFont (17.0f, 0, 0.0f).getStringWidthFloat ("LEARN"));
}

TEST_F (FontSet, HoldersShareOneSet)
{
    // Another pointer joins the object the fixture already holds instead of creating a second one.
    const juce::SharedResourcePointer<Fonts> another;
    EXPECT_EQ (&another.get(), &set);
    EXPECT_EQ (&Fonts::get(), &set);
}

TEST (FontsFromMemory, BytesThatAreNoFontGiveNoTypeface)
{
    EXPECT_EQ (Fonts::typefaceFromMemory (nullptr, 0), nullptr);
    EXPECT_EQ (Fonts::typefaceFromMemory (BinaryData::QuorPanelCnBold_ttf, 0), nullptr);

    static const char notAFont[] = "these bytes are not a font file, nor the start of one";
    EXPECT_EQ (Fonts::typefaceFromMemory (notAFont, sizeof (notAFont)), nullptr);

    // A face cut short, and one whose table directory points past its end.
    EXPECT_EQ (Fonts::typefaceFromMemory (BinaryData::QuorPanelCnBold_ttf, 64), nullptr);
    juce::MemoryBlock broken (BinaryData::QuorPanelCnBold_ttf, (size_t) BinaryData::QuorPanelCnBold_ttfSize);
    // Byte 20 is the top byte of the first record's offset. Setting it to 0x7f moves that table
    // about 2 GB into the file. The change is made in a copy because the embedded array is const.
    static_cast<juce::uint8*> (broken.getData())[12 + 8] = 0x7f;
    EXPECT_EQ (Fonts::typefaceFromMemory (broken.getData(), broken.getSize()), nullptr);

    // The untouched bytes still load, so the refusals above are due to the damage.
    auto face = Fonts::typefaceFromMemory (BinaryData::QuorPanelCnBold_ttf, (size_t) BinaryData::QuorPanelCnBold_ttfSize);
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getStyle(), "Bold");
}

TEST (FontsText, FromUtf8DecodesAndToleratesNull)
{
    EXPECT_EQ (vx03ui::fromUtf8 (nullptr), juce::String());
    EXPECT_EQ (vx03ui::fromUtf8 (""), juce::String());
    // The literal is split after \x92 because a hex escape takes in every hex digit that follows,
    // and the 1 and 2 would become part of it.
    const auto text = vx03ui::fromUtf8 ("\xe2\x88\x92" "12 dB \xc2\xb7 \xe2\x80\xa6");
    // Counts characters, not bytes: three of the ten take two or three bytes each in UTF-8.
    EXPECT_EQ (text.length(), 10);
    EXPECT_EQ (text[0], (juce::juce_wchar) 0x2212);
    EXPECT_EQ (text[7], (juce::juce_wchar) 0x00b7);
    EXPECT_EQ (text[9], (juce::juce_wchar) 0x2026);
}

TEST (FontsLifetime, AFontOutlivesItsSet)
{
    // With a holder left over from elsewhere, the set would survive the scopes below and the same
    // typeface would come back.
    ASSERT_TRUE (fontstest::waitUntilFontSetIsGone());

    // Declared outside the scopes so that it is the font, and not the set, that keeps the typeface
    // alive once the first holder is gone.
    juce::Font font;
    {
        auto holder = vx03ui::makeSharedFonts();
        font = Fonts::makeFont (20.0f, 2, 0.0f);
    }

    // The old typeface is still alive through the font, so a new set cannot reuse it.
    {
        auto holder = vx03ui::makeSharedFonts();
        EXPECT_NE (Fonts::get().getTypeface (2).get(), font.getTypefacePtr().get());
    }

    EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_GT (font.getStringWidthFloat ("Threshold"), 0.0f);
    // Drawing needs the font data itself, so inked pixels show more than a typeface that still
    // reports its name.
    EXPECT_GT (fontstest::inkedPixels (font, "Threshold"), 50);
}

TEST (FontsLifetime, AFontMadeWhileNobodyHoldsTheSetIsStillValid)
{
    // Without this wait a set still held elsewhere could serve the call, and the case without a
    // holder would go untested.
    ASSERT_TRUE (fontstest::waitUntilFontSetIsGone());

    // Not how the system calls it (debug builds assert), but it must not read a freed set.
    const auto font = Fonts::makeFontFromSlot (16.0f, 1, 0.0f);
    ASSERT_NE (font.getTypefacePtr(), nullptr);
    // Index 1 means the bold slot here as well, just as it does with a held set.
    EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_GT (fontstest::inkedPixels (font, "Mix"), 20);
}
