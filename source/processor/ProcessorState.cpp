#include "PluginProcessor.h"
#include "StateChunk.h"

#include <cmath>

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
    const juce::Identifier paramValueId { "value" };

    // Reads a property as a float the way the parameter tree does; false when it is absent
    // or not finite (a stored "nan", "inf" or 1e39), so such a value is never used.
    bool readFiniteFloat (const juce::ValueTree& tree, const juce::Identifier& id, float& result)
    {
        if (! tree.hasProperty (id))
            return false;

        const auto value = (float) tree.getProperty (id);
        if (! std::isfinite (value))
            return false;

        result = value;
        return true;
    }
} // namespace

void VX03AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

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

    // Built under the canonical tag, so a root accepted in another letter case never
    // changes the tag that later saves write.
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);

    const int w = tree.getProperty (uiWidthId, 0);
    const int d = tree.getProperty (uiDesignId, designWidth);
    if (w >= 1)
    {
        const auto scaled = (double) w * designWidth / (double) juce::jmax (d, 1);
        uiWidth.exchange (juce::roundToInt (juce::jlimit (0.0, maxUiWidth, scaled)));
    }
    else
    {
        uiWidth.exchange (0);
    }

    const int p = tree.getProperty (programId, 0);
    program.exchange (p < 0 ? 0 : juce::jmin (p, getNumPrograms() - 1));

    const int u = tree.getProperty (upPresetId, -1);
    upPreset.exchange (u < -1 ? -1 : juce::jmin (u, vx03::numUpPresets - 1));

    const int version = tree.getProperty (stateVersionId, 1);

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

    // The tree hands every child's "value" to the parameter with that "id"; a value that is
    // not finite is dropped, so the parameter takes the tree's rule for a missing value.
    for (auto child : tree)
    {
        float value = 0.0f;
        if (child.hasProperty (paramValueId) && ! readFiniteFloat (child, paramValueId, value))
            child.removeProperty (paramValueId, nullptr);
    }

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
