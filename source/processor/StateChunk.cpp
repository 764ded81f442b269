// Reading a saved state chunk: its form, its UTF-8 and its plain XML.
#include "StateChunk.h"

#include <cstring>

namespace vx03
{
namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" read little-endian

    // Strict UTF-8: JUCE's character pointer trusts a lead byte and can step over the end of
    // the text when the continuation bytes are missing.
    bool isValidUtf8 (const unsigned char* p, size_t n) noexcept
    {
        // Each pass handles one whole character, with i on its lead byte. An empty text is valid.
        size_t i = 0;
        while (i < n)
        {
            const auto c = p[i];
            if (c < 0x80) { ++i; continue; }

            int extra = 0;
            // The default bounds accept any continuation byte; four lead bytes narrow them. After
            // 0xe0 the bound 0xa0 refuses overlong forms: e0 9f bf would spell U+07FF in three
            // bytes. After 0xed the bound 0x9f keeps out surrogates, and after 0xf4 the bound 0x8f
            // keeps out values above U+10FFFF.
            unsigned char lo = 0x80, hi = 0xbf; // bounds of the first continuation byte

            if (c >= 0xc2 && c <= 0xdf)      extra = 1;
            else if (c == 0xe0)              { extra = 2; lo = 0xa0; }
            else if (c >= 0xe1 && c <= 0xec) extra = 2;
            else if (c == 0xed)              { extra = 2; hi = 0x9f; }
            else if (c >= 0xee && c <= 0xef) extra = 2;
            else if (c == 0xf0)              { extra = 3; lo = 0x90; }
            else if (c >= 0xf1 && c <= 0xf3) extra = 3;
            else if (c == 0xf4)              { extra = 3; hi = 0x8f; }
            else return false;

            // Written as a subtraction from n, which cannot wrap because i is below n. With n = 7,
            // i = 5 and two bytes still due, 2 <= 2 refuses the cut character before p[i + 2] is
            // read.
            if (n - i <= (size_t) extra)
                return false;
            if (p[i + 1] < lo || p[i + 1] > hi)
                return false;
            for (int k = 2; k <= extra; ++k)
                if ((p[i + (size_t) k] & 0xc0) != 0x80)
                    return false;

            i += (size_t) extra + 1;
        }
        return true;
    }

    // A cursor over text that holds no zero bytes. It keeps p at or before end: each jump of
    // several characters follows a peek or a match that proved those characters are there.
    struct Scanner
    {
        const char* p;
        const char* end;

        bool atEnd() const noexcept { return p >= end; }
        // Past the end this yields 0, which matches no character tested for, so callers can look
        // ahead without a bounds check of their own.
        char peek (size_t ahead = 0) const noexcept { return p + ahead < end ? p[ahead] : 0; }

        bool startsWith (const char* s) const noexcept
        {
            for (size_t i = 0; s[i] != 0; ++i)
                if (peek (i) != s[i])
                    return false;
            return true;
        }

        static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        // The same set JUCE's parser accepts in tag and attribute names.
        static bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        }

        static bool isHexDigit (char c) noexcept
        {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }

        void skipSpace() noexcept
        {
            while (! atEnd() && isSpace (*p))
                ++p;
        }

        bool readName() noexcept
        {
            const auto* start = p;
            while (! atEnd() && isNameChar (*p))
                ++p;
            // False for an empty name, with p left where it was.
            return p != start;
        }

        // At '&': accepts only the predefined entities and numeric references.
        bool readReference() noexcept
        {
            for (auto* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            {
                if (startsWith (named))
                {
                    p += std::strlen (named);
                    return true;
                }
            }

            if (peek (1) != '#')
                return false;

            p += 2;
            const bool hex = peek() == 'x';
            if (hex)
                ++p;

            int digits = 0;
            // Takes at most eight digits. A ninth stays unread, so the test for ';' below finds a
            // digit and refuses the reference.
            while (! atEnd() && (hex ? isHexDigit (*p) : (*p >= '0' && *p <= '9')) && digits < 8)
            {
                ++p;
                ++digits;
            }

            if (digits == 0 || peek() != ';')
                return false;

            ++p;
            return true;
        }

        // At '<' of a start tag. Sets selfClosed; false on anything outside the subset.
        bool readStartTag (bool& selfClosed) noexcept
        {
            ++p;
            if (! readName())
                return false;

            for (;;)
            {
                // Remembered before the space is skipped, because an attribute needs space in
                // front of it while "/>" and '>' do not: a="1"b="2" is refused at b.
                const bool spaced = ! atEnd() && isSpace (*p);
                skipSpace();

                if (startsWith ("/>"))
                {
                    p += 2;
                    selfClosed = true;
                    return true;
                }

                if (peek() == '>')
                {
                    ++p;
                    selfClosed = false;
                    return true;
                }

                if (! spaced || ! readName())
                    return false;

                skipSpace();
                if (peek() != '=')
                    return false;
                ++p;
                skipSpace();

                const auto quote = peek();
                if (quote != '"' && quote != '\'')
                    return false;
                ++p;

                for (;;)
                {
                    // A value that runs into the end of the text or holds a raw '<' is refused.
                    // The other kind of quote is ordinary text here, since only the opening one
                    // ends the value.
                    if (atEnd() || *p == '<')
                        return false;
                    if (*p == quote)
                        break;
                    if (*p == '&')
                    {
                        if (! readReference())
                            return false;
                        // readReference() has already moved past the ';', so the ++p below would
                        // skip a character.
                        continue;
                    }
                    ++p;
                }
                ++p;
            }
        }

        // At "</".
        bool readEndTag() noexcept
        {
            p += 2;
            if (! readName())
                return false;
            skipSpace();
            if (peek() != '>')
                return false;
            ++p;
            return true;
        }
    };
} // namespace

bool isPlainStateXml (const char* text, size_t numBytes) noexcept
{
    if (text == nullptr)
        return false;

    // The parser sees the text only up to its first zero byte.
    size_t length = 0;
    // Everything below works on this length, so zero bytes cannot hide text from the check.
    while (length < numBytes && text[length] != 0)
        ++length;

    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), length))
        return false;

    Scanner s { text, text + length };

    // The byte order mark counts only at the very start, so it is tested before space is skipped.
    if (s.startsWith ("\xEF\xBB\xBF"))
        s.p += 3;

    s.skipSpace();

    if (s.startsWith ("<?xml"))
    {
        s.p += 5;
        while (! s.atEnd() && ! s.startsWith ("?>"))
        {
            if (*s.p == '<')
                return false;
            ++s.p;
        }
        if (s.atEnd())
            return false;
        s.p += 2;
        s.skipSpace();
    }

    // Requiring a name character after '<' turns away a doctype, a comment or a second processing
    // instruction in front of the root.
    if (s.peek() != '<' || ! Scanner::isNameChar (s.peek (1)))
        return false;

    // Counts the open elements. It is 0 only before the root's start tag; success comes from the
    // root closing itself or from the end tag that brings the count back to 0.
    int depth = 0;

    for (;;)
    {
        if (s.atEnd())
            return false; // the root element never closed

        const auto c = *s.p;

        if (c == '<')
        {
            if (s.peek (1) == '/')
            {
                if (depth == 0 || ! s.readEndTag())
                    return false;
                if (--depth == 0)
                    return true;
                continue;
            }

            // The same test inside the root refuses comments, CDATA and processing instructions,
            // whose second character is '!' or '?'.
            if (! Scanner::isNameChar (s.peek (1)))
                return false;

            bool selfClosed = false;
            if (! s.readStartTag (selfClosed))
                return false;

            if (selfClosed)
            {
                if (depth == 0)
                    return true;
                continue;
            }

            // A self-closed element never gets here and so adds no depth. The 32nd open level
            // passes, the 33rd is refused.
            if (++depth > maxStateXmlDepth)
                return false;
            continue;
        }

        if (depth == 0)
            return false;

        if (c == '&')
        {
            if (! s.readReference())
                return false;
            continue;
        }

        ++s.p;
    }
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The header takes 8 bytes, 4 of magic and 4 of length, so at least one byte of text must
    // follow.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    // The length is unsigned in the chunk; from 2^31 up it turns negative in this cast and is
    // refused by the next test.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    // The smaller of the two sizes bounds the reading: a 108-byte chunk that claims 150 bytes of
    // text yields 100.
    const auto numBytes = (size_t) juce::jmin (sizeInBytes - 8, length);
    // This has to come before parseXML(), which would otherwise meet entities and deep nesting.
    if (! isPlainStateXml (bytes + 8, numBytes))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) numBytes));
}

} // namespace vx03
