// Reading a saved state chunk: its form, its UTF-8 and its plain XML.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vx03
{
/** Deepest element nesting a saved state may hold; the processor writes two levels. */
inline constexpr int maxStateXmlDepth = 32;

/** True when the XML text is valid UTF-8 and lies inside the plain subset that saves are written in: an optional
    XML declaration, one root element, elements with quoted attributes, character data, and
    only the predefined and numeric character references, nested at most maxStateXmlDepth
    levels. Anything else (doctype, entity declarations, comments, CDATA, processing
    instructions, unknown entities, deeper nesting, a truncated document) is refused, because
    JUCE's parser expands entities and recurses once per nesting level. Stops at a zero byte. */
bool isPlainStateXml (const char* text, size_t numBytes) noexcept;

/** Reads the XML of a binary state chunk ("VC2!", 32-bit little-endian length, UTF-8 text):
    null when the chunk is 8 bytes or shorter, has another magic, a length of 0 or less,
    text outside the plain subset, or text that does not parse. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

} // namespace vx03
