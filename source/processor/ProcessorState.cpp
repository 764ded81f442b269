// Saving and restoring the plug-in state, and migrating older states.
#include "PluginProcessor.h"
#include "StateChunk.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int currentStateVersion = 4;
    constexpr int designWidth = 760;   // px; the editor's design width
    constexpr double maxUiWidth = 1520.0; // px; the editor's widest size

    const juce::Identifier stateVersionId { "stateVersion" };
    const juce::Identifier uiWidthId { "uiWidth" };
    const juce::Identifier uiDesignId { "uiDesign" };
    const juce::Identifier programId { "program" };
    const juce::Identifier upPresetId { "upPreset" };
    const juce::Identifier applicationId { "application" };
    const juce::Identifier userPresetId { "userPreset" };
    const juce::Identifier thresholdId { "threshold" };
    const juce::Identifier paramIdId { "id" };
    const juce::Identifier paramValueId { "value" };

    // Reads a property as a float the way the parameter tree does; false when it is absent
    // or not finite (a stored "nan", "inf" or 1e39), so such a value is never used.
    bool readFiniteFloat (const juce::ValueTree& tree, const juce::Identifier& id, float& result)
    {
        if (! tree.hasProperty (id))
            return false;

        // Read in double and range-checked before narrowing, which is undefined for 1e39.
        const auto value = tree.getProperty (id).toString().getDoubleValue();
        if (! (std::abs (value) <= (double) std::numeric_limits<float>::max()))
            return false;

        result = (float) value;
        return true;
    }

    // Reads a property as an integer the way `(int) var` does (blanks, a sign, the leading
    // digits; 0 for none), but saturating at a billion instead of overflowing as JUCE's own
    // parse does on "-2147483648".
    int readInt (const juce::ValueTree& tree, const juce::Identifier& id, int fallback)
    {
        if (! tree.hasProperty (id))
            return fallback;

        const auto text = tree.getProperty (id).toString().trimStart();
        auto p = text.getCharPointer();
        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = (p.getAndAdvance() == '-');

        juce::int64 magnitude = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            magnitude = juce::jmin ((juce::int64) 1000000000, magnitude * 10 + (juce::int64) (*p - '0'));

        return (int) (negative ? -magnitude : magnitude);
    }

    // Parsed XML may repeat an attribute name. The tree reads the first one, but a save would
    // write the last, so keep only the first.
    void copyPropertiesCollapsingRepeats (const juce::ValueTree& from, juce::ValueTree& to)
    {
        for (int i = 0; i < from.getNumProperties(); ++i)
        {
            const auto name = from.getPropertyName (i);
            to.setProperty (name, from.getProperty (name), nullptr);
        }
    }

    /** The restored tree under the canonical tag (a root accepted in another letter case
        never changes the tag later saves write), with its properties and its direct children
        only. A child's "value" that is not finite is dropped, so the parameter with that
        "id" takes the tree's rule for a missing value. */
    juce::ValueTree canonicalTree (const juce::ValueTree& parsed, const juce::Identifier& stateType)
    {
        juce::ValueTree tree (stateType);
        copyPropertiesCollapsingRepeats (parsed, tree);

        for (const auto& child : parsed)
        {
            juce::ValueTree copy (child.getType());
            copyPropertiesCollapsingRepeats (child, copy);

            float value = 0.0f;
            if (copy.hasProperty (paramValueId) && ! readFiniteFloat (copy, paramValueId, value))
                copy.removeProperty (paramValueId, nullptr);

            tree.appendChild (copy, nullptr);
        }

        return tree;
    }
} // namespace

void VX03AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    // A child that a restore added for a parameter the state lacked holds no value until the
    // parameter next moves; fill it in so that every save holds every value.
    for (auto* p : juce::AudioProcessor::getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            auto child = state.getChildWithProperty (paramIdId, ranged->getParameterID());
            if (child.isValid() && ! child.hasProperty (paramValueId))
                child.setProperty (paramValueId, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        }
    }

    state.setProperty (stateVersionId, currentStateVersion, nullptr);
    state.setProperty (uiWidthId, uiWidth.load(), nullptr);
    state.setProperty (uiDesignId, designWidth, nullptr);
    state.setProperty (programId, program.load(), nullptr);
    state.setProperty (upPresetId, upPreset.load(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VX03AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = vx03::readStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto stateType = parameters.state.getType();
    if (! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    if (undo != nullptr)
        undo->requestClear();

    // A LEARN request or result belongs to the material before this state: drop it, so that
    // no proposal measured on it is written over the restored values.
    learn.discard();

    auto tree = canonicalTree (juce::ValueTree::fromXml (*xml), stateType);

    const int w = readInt (tree, uiWidthId, 0);
    const int d = readInt (tree, uiDesignId, designWidth);
    if (w >= 1)
    {
        const auto scaled = (double) w * designWidth / (double) juce::jmax (d, 1);
        uiWidth.exchange (juce::roundToInt (juce::jlimit (0.0, maxUiWidth, scaled)));
    }
    else
    {
        uiWidth.exchange (0);
    }

    const int p = readInt (tree, programId, 0);
    program.exchange (p < 0 ? 0 : juce::jmin (p, getNumPrograms() - 1));

    const int u = readInt (tree, upPresetId, -1);
    upPreset.exchange (u < -1 ? -1 : juce::jmin (u, vx03::numUpPresets - 1));

    const int version = readInt (tree, stateVersionId, 1);

    float migratedThreshold = -14.0f; // dB
    if (version >= 3)
    {
        float stored = -20.0f;
        readFiniteFloat (tree, thresholdId, stored);
        migratedThreshold = juce::jlimit (-30.0f, 0.0f, stored);
    }

    for (auto* id : { &uiWidthId, &uiDesignId, &programId, &upPresetId, &applicationId, &userPresetId,
                      &stateVersionId, &thresholdId })
        tree.removeProperty (*id, nullptr);

    parameters.replaceState (tree);

    if (version < currentStateVersion)
    {
        auto migrate = [this, migratedThreshold]
        {
            setParameterPlain (parameters, vx03::ids::threshold, migratedThreshold);
        };

        // The migration belongs to the restored state, not to the user's history.
        if (undo != nullptr)
            undo->withoutRecording (migrate);
        else
            migrate();
    }
}
