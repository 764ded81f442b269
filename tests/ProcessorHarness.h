#pragma once

#include "processor/PluginProcessor.h"

#include <functional>
#include <memory>
#include <vector>

namespace vx03test
{
/** A processor driven the way a host drives it: prepared, parameters set as plain values,
    audio fed in blocks of chosen sizes. */
struct ProcessorHarness
{
    explicit ProcessorHarness (double rate = 48000.0, int maxBlock = 512, bool prepare = true)
    {
        if (prepare)
            processor->prepareToPlay (rate, maxBlock);
    }

    void setPlain (const char* id, float plain)
    {
        auto* param = processor->getParameterTree().getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    /** Processes the channels in place, in blocks whose sizes cycle through `sizes`. */
    void process (std::vector<std::vector<float>>& channels, const std::vector<int>& sizes)
    {
        const int total = (int) channels.front().size();
        juce::MidiBuffer midi;
        size_t which = 0;
        for (int done = 0; done < total;)
        {
            const int len = std::min (sizes[which++ % sizes.size()], total - done);
            std::vector<float*> pointers;
            for (auto& ch : channels)
                pointers.push_back (ch.data() + done);
            juce::AudioBuffer<float> buffer (pointers.data(), (int) pointers.size(), len);
            processor->processBlock (buffer, midi);
            done += len;
        }
    }

    /** Processes `blocks` blocks of `blockSize` samples of a constant level in every channel. */
    void processConstant (float value, int blocks, int blockSize = 512, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, blockSize);
            processor->processBlock (buffer, midi);
        }
    }

    std::unique_ptr<VX03AudioProcessor> processor = std::make_unique<VX03AudioProcessor>();
};
} // namespace vx03test
