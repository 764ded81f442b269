/*
 * Checks the processor from outside: the trace lines written while it and its editor are made and
 * destroyed, the fixed answers a host reads from it, and what the plug-in's factory function
 * returns. Each test makes its own processor, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "TraceCapture.h"
#include "processor/PluginProcessor.h"

TEST (ProcessorLifecycle, ConstructionAndDestructionWriteTheirLinesInOrder)
{
    // Declared outside the inner scope so that it is still capturing when the processor's
    // destructor writes its last lines.
    TraceCapture capture;
    {
        VX03AudioProcessor processor;
        // Declared after the processor and so destroyed before it, which puts the editor's closing
        // lines ahead of "closing: processor destructor starts".
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_NE (editor, nullptr);
    }

    const auto messages = capture.messages();
    ASSERT_GE (messages.size(), 8);

    const juce::StringArray expectedStart { "processor: parameters made", "processor: constructed",
                                            "editor: creating", "editor: constructor body starts",
                                            "editor: constructor done", "editor: created",
                                            "editor: closed", "editor: fully destroyed",
                                            "closing: processor destructor starts" };
    for (int i = 0; i < expectedStart.size(); ++i)
        EXPECT_EQ (messages[i], expectedStart[i]);

    // The ending is counted back from the last line, so lines between the fixed start and these
    // three do not matter. The wait line holds a measured time, so only its two ends are compared.
    const auto n = messages.size();
    EXPECT_TRUE (messages[n - 3].startsWith ("closing: font warm-up wait ")) << messages[n - 3];
    EXPECT_TRUE (messages[n - 3].endsWith (" ms"));
    EXPECT_EQ (messages[n - 2], "closing: destructor body done (members go next; 'trace end' is the last line)");
    EXPECT_TRUE (messages[n - 1].startsWith ("trace end (plug-in closed;"));
}

TEST (ProcessorLifecycle, FixedAnswersToTheHost)
{
    VX03AudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quor Compressor");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    // The host's bypass switch is the tree's "bypass" parameter.
    auto* bypass = processor.getBypassParameter();
    ASSERT_EQ (bypass, processor.getParameterTree().getParameter ("bypass"));
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_EQ (processor.getParameterTree().getRawParameterValue ("bypass")->load(), 1.0f);
}

TEST (ProcessorLifecycle, FactoryFunctionMakesAProcessor)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    // The factory returns the JUCE base type and leaves ownership to the caller.
    ASSERT_NE (dynamic_cast<VX03AudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getParameters().size(), 22);
}
