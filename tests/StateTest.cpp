/*
 * Drives the processor's saved state in both directions and checks what survives. A test usually
 * moves some parameters, builds or saves a chunk, restores it, and then compares plain values, a
 * whole Observable, or the chunk saved next. Hand-made states go from paramChild() through
 * document() to makeChunk(), while chunkText() and savedXml() take a saved chunk apart again. Undo
 * history is part of the contract: a good restore clears it and a refused one leaves it alone.
 */
#include "StateTestHelpers.h"

#include "processor/StateChunk.h"

using namespace vx03test;
namespace ids = vx03::ids;

namespace
{
// Skips the 8-byte header, four bytes of magic and four of length, and leaves out the closing zero
// byte: a block of 109 bytes gives 100 bytes of text. It checks nothing itself, so it is meant for
// chunks that save() made.
juce::String chunkText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// Null when the text does not parse, so callers assert on the result before they read it.
std::unique_ptr<juce::XmlElement> savedXml (VX03AudioProcessor& proc)
{
    const auto block = save (proc);
    return juce::parseXML (chunkText (block));
}

// A current-version document with the given root attributes and PARAM children.
juce::String document (const juce::String& rootAttributes, const juce::String& children = {},
                       const juce::String& tag = "VX03")
{
    // Everything is pasted in without escaping, which lets a test plant an undefined entity, a
    // comment or unclosed tags. The tag goes into both the opening and the closing form, so a
    // different root name is still balanced.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + rootAttributes + ">" + children + "</" + tag + ">";
}

// The value is text rather than a number so that "nan", "-inf" and "1e39" can be written too.
juce::String paramChild (const char* id, const juce::String& value)
{
    return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
}

/** A processor moved away from every default, with one undo step recorded. */
void makeNonDefault (VX03AudioProcessor& proc)
{
    // Program 3 is stored as upPreset 2. The drags after it leave that choice standing: the round
    // trip still reads program 3.
    proc.setCurrentProgram (3);
    drag (proc, ids::upThreshold, { -33.3f });
    drag (proc, ids::threshold, { -12 });
    drag (proc, ids::compress, { 0 });
    drag (proc, ids::bypass, { 1 });
    proc.setUiWidth (1140);
    pump();
}
} // namespace

TEST (State, SavedChunkHasTheDocumentedForm)
{
    VX03AudioProcessor proc;
    const auto block = save (proc);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Guards the fixed offsets below: 8 bytes of header, at least one of text, and the closing
    // zero.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length field counts the text alone, without the header's 8 bytes or the closing zero,
    // hence 9 less than the block.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = chunkText (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VX03 stateVersion=\"4\" uiWidth=\"0\" "
                                  "uiDesign=\"760\" program=\"0\" upPreset=\"-1\">"))
        << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), ids::numParameters);
    // What the processor writes must stay within the subset of XML that isPlainStateXml() accepts.
    EXPECT_TRUE (vx03::isPlainStateXml (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

TEST (State, RoundTripIntoAFreshInstance)
{
    VX03AudioProcessor original;
    makeNonDefault (original);
    const auto first = save (original);

    VX03AudioProcessor copy;
    restore (copy, first);

    EXPECT_TRUE (Observable::of (copy) == Observable::of (original));
    EXPECT_EQ (copy.getCurrentProgram(), 3);
    EXPECT_FLOAT_EQ (plain (copy, ids::threshold), -12); // version 4: no migration
    // Saving the copy gives the same bytes, so nothing was lost or rounded on the way through
    // text.
    EXPECT_EQ (save (copy), first);

    // A length field beyond the data: the bytes present are enough when they hold the text.
    VX03AudioProcessor longer;
    restore (longer, makeChunk (chunkText (first), (int) first.getSize() + 100));
    EXPECT_TRUE (Observable::of (longer) == Observable::of (original));
}

TEST (State, BadChunksChangeNothing)
{
    // The temporary processor lives until the end of this statement, long enough for save(); only
    // the bytes are kept.
    const auto valid = save (*std::make_unique<VX03AudioProcessor>());
    const auto validText = chunkText (valid);

    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (4);
    juce::MemoryBlock noise (600);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    juce::String deep;
    // Opened 100000 times and never closed. A parser that recursed once per element without a
    // limit could run out of stack here.
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    // Many of the documents carry upRange 20, so a chunk that was wrongly accepted would show as a
    // changed parameter and not pass unnoticed.
    const struct { const char* name; juce::MemoryBlock chunk; } cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", makeChunk (validText, {}, 0x21324357) },
        { "zero length", makeChunk (validText, 0) },
        { "negative length", makeChunk (validText, -5) },
        { "truncated text", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "length beyond a truncated text", makeChunk (validText.substring (0, validText.length() - 20),
                                                       validText.getNumBytesAsUTF8() + 100) },
        { "not xml", makeChunk ("hello there") },
        { "wrong root tag", makeChunk (document ("stateVersion=\"4\"", paramChild (ids::upRange, "20"), "VX04")) },
        { "doctype", makeChunk ("<?xml version=\"1.0\"?><!DOCTYPE VX03 [<!ENTITY a \"x\">]><VX03 stateVersion=\"4\">"
                                + paramChild (ids::upRange, "20") + "</VX03>") },
        { "entity expansion", makeChunk ("<!DOCTYPE VX03 [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
                                         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><VX03 application=\"&c;\"/>") },
        { "unknown entity", makeChunk (document ("application=\"&c;\"", paramChild (ids::upRange, "20"))) },
        { "deep nesting", makeChunk (document ("stateVersion=\"4\"", deep)) },
        { "comment", makeChunk (document ("stateVersion=\"4\"", "<!-- x -->" + paramChild (ids::upRange, "20"))) },
        { "random bytes", noise },
        { "random bytes after the magic", [&] { juce::MemoryBlock b ("VC2!", 4);
                                                 const auto n = juce::ByteOrder::swapIfBigEndian ((juce::uint32) noise.getSize());
                                                 // Header and length are correct here, so it is the
                                                 // text itself that has to be refused.
                                                 b.append (&n, 4);
                                                 b.append (noise.getData(), noise.getSize());
                                                 return b; }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VX03AudioProcessor proc;
        makeNonDefault (proc);
        const auto before = Observable::of (proc);
        const auto stepsBefore = undoSteps (proc);

        proc.setStateInformation (c.chunk.getData(), (int) c.chunk.getSize());
        // Gives anything the call may have posted its chance to run before the comparison.
        pump();

        EXPECT_TRUE (Observable::of (proc) == before);
        EXPECT_EQ (undoSteps (proc), stepsBefore);
        // Comes last because undoing changes the very state compared above.
        EXPECT_TRUE (proc.getUndo()->undo()); // the history survived
    }
}

TEST (State, RootPropertiesAndClamps)
{
    const struct
    {
        const char* attributes;
        // The expected width is uiWidth * 760 / uiDesign, rounded half to even and held to
        // 0..1520: 900 * 760 / 600 = 1140, while 5 over a design of 1 gives 3800 and so 1520. The
        // program is held to 0..8 and upPreset to -1..7.
        int uiWidth, program, upPreset;
    } cases[] = {
        { "uiWidth=\"1140\" uiDesign=\"760\"", 1140, 0, -1 },
        { "uiWidth=\"900\" uiDesign=\"600\"", 1140, 0, -1 },
        { "uiWidth=\"1\" uiDesign=\"1520\"", 0, 0, -1 },     // 0.5 rounds to even
        { "uiWidth=\"3\" uiDesign=\"1520\"", 2, 0, -1 },     // 1.5 rounds to even
        { "uiWidth=\"5\" uiDesign=\"0\"", 1520, 0, -1 },     // design 0 counts as 1, then bounded
        { "uiWidth=\"2\" uiDesign=\"-7\"", 1520, 0, -1 },
        { "uiWidth=\"2147483647\" uiDesign=\"1\"", 1520, 0, -1 },
        { "uiWidth=\"0\"", 0, 0, -1 },
        { "uiWidth=\"-40\"", 0, 0, -1 },
        { "program=\"12\" upPreset=\"9\"", 0, 8, 7 },
        { "program=\"-3\" upPreset=\"-5\"", 0, 0, -1 },
        { "program=\"4\" upPreset=\"2\"", 0, 4, 2 },
        { "program=\"-2147483648\" upPreset=\"99999999999999999999\"", 0, 0, 7 },   // no integer overflow
        { "uiWidth=\"-99999999999999999999\" program=\" 3\"", 0, 3, -1 },
        { "", 0, 0, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        VX03AudioProcessor proc;
        // A width no case expects, so a result of 0 proves that the restore wrote it, even where
        // the attribute is missing.
        proc.setUiWidth (999);
        restore (proc, makeChunk (document (juce::String ("stateVersion=\"4\" ") + c.attributes)));

        EXPECT_EQ (proc.getUiWidth(), c.uiWidth);
        EXPECT_EQ (proc.getStoredProgram(), c.program);
        EXPECT_EQ (proc.getUpPreset(), c.upPreset);
        // The current program follows upPreset, not the stored program: program 4 with upPreset 2
        // stores 4 but reports 3.
        EXPECT_EQ (proc.getCurrentProgram(), c.upPreset + 1);
    }
}

TEST (State, MigrationOfOlderVersions)
{
    const struct
    {
        const char* attributes;
        // Below version 3, or with no version, the result is -14 and a root threshold is ignored.
        // Version 3 takes the root's threshold, held to -30..0, or -20 when it is missing or not
        // finite. From version 4 on the PARAM child's -7 stands.
        float threshold; // dB after the restore; the PARAM child stores -7
    } cases[] = {
        { "", -14 },
        { "stateVersion=\"1\" threshold=\"-25\"", -14 },
        { "stateVersion=\"2\"", -14 },
        { "stateVersion=\"3\" threshold=\"-45\"", -30 },
        { "stateVersion=\"3\" threshold=\"3\"", 0 },
        { "stateVersion=\"3\" threshold=\"-12.5\"", -12.5f },
        { "stateVersion=\"3\"", -20 },
        { "stateVersion=\"3\" threshold=\"inf\"", -20 },
        { "stateVersion=\"3\" threshold=\"nan\"", -20 },
        { "stateVersion=\"4\" threshold=\"-25\"", -7 },
        { "stateVersion=\"5\"", -7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        VX03AudioProcessor proc;
        // The two extra attributes are there only to prove, further down, that the next save drops
        // them.
        restore (proc, makeChunk (document (c.attributes + juce::String (" application=\"x\" userPreset=\"3\""),
                                            paramChild (ids::threshold, "-7"))));
        pump();

        EXPECT_FLOAT_EQ (plain (proc, ids::threshold), c.threshold);
        EXPECT_FALSE (proc.getUndo()->undo()); // the migration is not an undoable edit

        auto xml = savedXml (proc);
        ASSERT_NE (xml, nullptr);
        // Saving writes version 4 whatever came in, even after a document marked 5.
        EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 4);
        for (auto* dropped : { "application", "userPreset", "threshold" })
            EXPECT_FALSE (xml->hasAttribute (dropped)) << dropped;
    }
}

TEST (State, NonFiniteParameterValuesAreTreatedAsAbsent)
{
    VX03AudioProcessor proc;
    // All three are moved off their defaults first, so that going back to the default can be told
    // from being left alone.
    drag (proc, ids::upRange, { 20 });
    drag (proc, ids::upMix, { 30 });
    drag (proc, ids::input, { 5 });

    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it counts as
    // non-finite too. The good output value shows that bad neighbours do not spoil it.
    restore (proc, makeChunk (document ("stateVersion=\"4\"", paramChild (ids::upRange, "nan")
                                                               + paramChild (ids::upMix, "-inf")
                                                               + paramChild (ids::input, "1e39")
                                                               + paramChild (ids::output, "2.5"))));

    // A child without a value takes the parameter's default.
    EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 8);
    EXPECT_FLOAT_EQ (plain (proc, ids::upMix), 100);
    EXPECT_FLOAT_EQ (plain (proc, ids::input), 0);
    EXPECT_FLOAT_EQ (plain (proc, ids::output), 2.5f);

    for (auto* p : proc.juce::AudioProcessor::getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()));
}

TEST (State, RootTagInAnotherCaseIsAcceptedButSavedAsVX03)
{
    VX03AudioProcessor proc;
    // The root's name is matched without regard to case, and both its attributes and its children
    // are used.
    restore (proc, makeChunk (document ("stateVersion=\"4\" upPreset=\"5\"", paramChild (ids::upRange, "20"), "vx03")));

    EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 20);
    EXPECT_EQ (proc.getUpPreset(), 5);

    auto xml = savedXml (proc);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VX03");
}

TEST (State, RestoreClearsTheHistoryButTheNextEditIsUndoable)
{
    VX03AudioProcessor proc;
    drag (proc, ids::upRange, { 20 });
    pump();
    // Taken while upMix is still at its default of 100, so the restore below has to undo the drag
    // to 40.
    const auto chunk = save (proc);

    drag (proc, ids::upMix, { 40 });
    pump();
    restore (proc, chunk);
    EXPECT_FLOAT_EQ (plain (proc, ids::upMix), 100);

    drag (proc, ids::upHpf, { 150 });
    // No pump() between the drag and this call, so undo() must take in an edit that is still
    // waiting to be committed.
    EXPECT_TRUE (proc.getUndo()->undo()); // before the posted commit ran
    EXPECT_FLOAT_EQ (plain (proc, ids::upHpf), 90);
    EXPECT_FALSE (proc.getUndo()->undo()); // nothing from before the restore
    // Still the restored value: the drag that first set 20 was not taken back.
    EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 20);
}

TEST (State, PlainXmlSubset)
{
    // Accepted are one balanced root, an optional XML declaration, quoted attributes, text, and
    // known or numeric references. The byte cases near the end test UTF-8: C0 AF is an overlong
    // slash, ED A0 80 a surrogate, E5 lacks its continuation bytes, and E2 82 breaks off after the
    // root.
    const struct { const char* text; bool plain; } cases[] = {
        { "<VX03/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VX03 a=\"1\" b='2'><PARAM id=\"x\" value=\"&lt;&amp;&#65;&#x42;\"/></VX03>", true },
        { "<VX03>text &gt; more</VX03>", true },
        { "<VX03><a><b/></a></VX03>", true },
        { "<VX03>", false },
        { "<VX03 a=\"1></VX03>", false },
        { "<VX03 a=\"<\"/>", false },
        { "<VX03 a=1/>", false },
        { "<VX03>&bogus;</VX03>", false },
        { "<VX03>&#;</VX03>", false },
        { "<VX03><![CDATA[x]]></VX03>", false },
        { "<VX03><?pi x?></VX03>", false },
        { "<!DOCTYPE VX03><VX03/>", false },
        { "<VX03/ >", false },
        { "</VX03>", false },
        { "junk<VX03/>", false },
        { "<VX03 a=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x9b\"/>", true },
        { "<VX03 a=\"\xe5n\xff\"/>", false },
        { "<VX03 a=\"\xc0\xaf\"/>", false },
        { "<VX03 a=\"\xed\xa0\x80\"/>", false },
        { "<VX03/>\xe2\x82", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vx03::isPlainStateXml (c.text, std::strlen (c.text)), c.plain) << c.text;

    auto nested = [] (int depth)
    {
        juce::String s;
        for (int i = 0; i < depth; ++i) s << "<a>";
        for (int i = 0; i < depth; ++i) s << "</a>";
        return s;
    };
    // The limit itself passes and one level more fails. The text is plain ASCII, so its length in
    // characters is also its length in bytes.
    EXPECT_TRUE (vx03::isPlainStateXml (nested (vx03::maxStateXmlDepth).toRawUTF8(), (size_t) nested (vx03::maxStateXmlDepth).length()));
    EXPECT_FALSE (vx03::isPlainStateXml (nested (vx03::maxStateXmlDepth + 1).toRawUTF8(), (size_t) nested (vx03::maxStateXmlDepth + 1).length()));
}

TEST (State, PartialOrRepeatedStatesSaveEveryValueOnce)
{
    VX03AudioProcessor proc;
    drag (proc, ids::upMix, { 30 });

    // upMix is missing and goes to its default; of a repeated attribute the first one counts.
    restore (proc, makeChunk (document ("stateVersion=\"4\"", paramChild (ids::upRange, "20")
                                                               + "<PARAM id=\"weight\" id=\"output\" value=\"4\"/>")));
    EXPECT_FLOAT_EQ (plain (proc, ids::upMix), 100);
    // The child with two ids sets weight, named first, and leaves output at 0.
    EXPECT_FLOAT_EQ (plain (proc, ids::weight), 4);
    EXPECT_FLOAT_EQ (plain (proc, ids::output), 0);

    const auto chunk = save (proc);
    auto xml = juce::parseXML (chunkText (chunk));
    ASSERT_NE (xml, nullptr);
    for (auto* p : proc.juce::AudioProcessor::getParameters())
    {
        // The base list holds plain AudioProcessorParameter pointers, which have no ID to ask for;
        // the cast reaches the type that has one.
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        int count = 0;
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == id)
            {
                ++count;
                EXPECT_TRUE (child->hasAttribute ("value")) << id;
            }
        // Catches a parameter left out of the save (0) as well as one written twice (2).
        EXPECT_EQ (count, 1) << id;
    }

    VX03AudioProcessor fresh;
    // Moved away from the chunk's 100, so the match below shows that the restore overwrote it.
    drag (fresh, ids::upMix, { 70 });
    restore (fresh, chunk);
    EXPECT_TRUE (Observable::of (fresh) == Observable::of (proc));
    EXPECT_EQ (save (fresh), chunk);
}
