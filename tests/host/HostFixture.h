/*
 * Finds the bundle named by a build-time path, scans it and creates an instance from the first
 * type found; load() does all of this in one call.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Loads the built .vst3 bundle through JUCE's own VST3 hosting, as a host would.
struct HostedPlugin
{
    static juce::File bundle()
    {
        return juce::File (juce::String (VX03_VST3_PATH)).getLinkedTarget();
    }

    static juce::PluginDescription describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle().getFullPathName());
        if (found.isEmpty())
            return {};
        return *found.getFirst();
    }

    static std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
        // A failed load is recorded here with JUCE's message but doesn't end the test, so callers
        // still check for null.
        EXPECT_TRUE (instance != nullptr) << error;
        return instance;
    }
};
