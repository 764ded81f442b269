#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Parameters.h"
#include "ParameterIds.h"
#include "StartupTrace.h"
#include "fonts/Fonts.h"

#include <atomic>
#include <memory>

/**
    The plug-in's audio processor: an upward compressor that lifts quiet material below a
    threshold by at most a set range and leaves loud material alone.
*/
class VX03AudioProcessor : public juce::AudioProcessor
{
public:
    VX03AudioProcessor();
    ~VX03AudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    quordiag::StartupTrace* getTrace() const noexcept { return trace.get(); }

private:
    static BusesProperties makeBuses();
    void logClosingStep (const juce::String& step);

    //==============================================================================
    std::unique_ptr<quordiag::StartupTrace> trace;
    juce::int64 lastBlockStartTicks = 0;
    juce::AudioProcessorValueTreeState parameters;

    std::shared_ptr<juce::SharedResourcePointer<vx03ui::Fonts>> fonts;

    std::atomic<int> uiWidth { 0 };

    // Meters, written by the audio thread and taken by the editor's timer.
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> inputPeakDb { -120.0f };
    std::atomic<float> outputPeakDb { -120.0f };
    std::atomic<float> weightDb { -120.0f };
    std::atomic<double> inputSumSquares[2] { { 0.0 }, { 0.0 } };
    std::atomic<double> outputSumSquares[2] { { 0.0 }, { 0.0 } };
    std::atomic<int> meterSampleCount { 0 };
    std::atomic<float> liftPeakDb { 0.0f };

    std::atomic<int> upPreset { -1 };

    // Plain values of the parameters, read once per block by the audio thread.
    const std::atomic<float>* inputValue = nullptr;
    const std::atomic<float>* outputValue = nullptr;
    const std::atomic<float>* weightValue = nullptr;
    const std::atomic<float>* colourValue = nullptr;
    const std::atomic<float>* attackValue = nullptr;
    const std::atomic<float>* releaseValue = nullptr;
    const std::atomic<float>* ratioValue = nullptr;
    const std::atomic<float>* mixValue = nullptr;
    const std::atomic<float>* sidechainValue = nullptr;
    const std::atomic<float>* compressValue = nullptr;
    const std::atomic<float>* gainModeValue = nullptr;
    const std::atomic<float>* bypassValue = nullptr;
    const std::atomic<float>* modeValue = nullptr;
    const std::atomic<float>* upThresholdValue = nullptr;
    const std::atomic<float>* upFloorValue = nullptr;
    const std::atomic<float>* upRangeValue = nullptr;
    const std::atomic<float>* upRatioValue = nullptr;
    const std::atomic<float>* upFocusValue = nullptr;
    const std::atomic<float>* upReleaseValue = nullptr;
    const std::atomic<float>* upHpfValue = nullptr;
    const std::atomic<float>* upMixValue = nullptr;

    const std::atomic<float>* thresholdValue = nullptr;
    juce::AudioParameterBool* bypassParameter = nullptr;

    double sampleRate = 48000.0;
    int subBlockSize = 64;

    std::atomic<int> program { 0 };

    double lastClosingStepMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX03AudioProcessor)
};
