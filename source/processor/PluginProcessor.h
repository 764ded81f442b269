// The plug-in's audio processor.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Parameters.h"
#include "ParameterIds.h"
#include "ParamUndo.h"
#include "diagnostics/StartupTrace.h"
#include "stage/UpStage.h"
#include "stage/DownStage.h"
#include "HistogramExchange.h"
#include "LearnCapture.h"
#include "MeterAccumulator.h"
#include "UpPresets.h"
#include "fonts/Fonts.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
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
    /** Applies factory preset 0..7, or with any negative index returns the seven preset
        parameters to their defaults; 8 and above do nothing. Message thread or the host's thread. */
    void applyUpPreset (int index);
    static const std::array<vx03::UpPreset, vx03::numUpPresets>& getUpPresets() noexcept { return vx03::upPresets; }
    /** Sets a parameter to a plain value as one whole host gesture; unknown IDs and
        non-finite values do nothing. */
    static void setParameterPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);
    /** 0 resets every parameter but "bypass" and "mode" for the downward design; 1 does nothing. */
    void switchMode (int mode);

    int getUpPreset() const noexcept { return upPreset.load(); }
    int getStoredProgram() const noexcept { return program.load(); }
    int getUiWidth() const noexcept { return uiWidth.load(); }
    void setUiWidth (int width) noexcept { uiWidth.store (width); }
    quor::ParamUndo* getUndo() const noexcept { return undo.get(); }

    //==============================================================================
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    quordiag::StartupTrace* getTrace() const noexcept { return trace.get(); }
    /** The downward design's stage, prepared with the processor; no block routine of the
        processor calls it. */
    const vx03::DownStage& getDownStage() const noexcept { return downStage; }

    /** The raw value of the downward "threshold" (dBFS), which the hidden level display
        shows; it lives as long as the processor. */
    const std::atomic<float>* getThresholdValue() const noexcept { return thresholdValue; }

    /** The meters of the processed audio; the editor's timer takes them. */
    vx03::MeterAccumulator& getMeters() noexcept { return meters; }

    /** LEARN's request and capture state; the editor raises the request and shows the capture. */
    vx03::LearnCapture& getLearn() noexcept { return learn; }

    /** When a LEARN capture has finished since the last call, proposes a threshold and a floor
        (dBFS) from the histogram as it stood at the capture's end. Message thread. */
    bool takeLearnResult (float& threshold, float& floor);

    /** The live level histogram as one consistent copy; false if it could not be taken. */
    bool readLevelHistogram (int (&bins)[vx03::UpStage::numHistogramBins]) const noexcept
    {
        return levelHistogram.read (bins);
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    struct LatencySetter : public juce::AsyncUpdater
    {
        explicit LatencySetter (VX03AudioProcessor& p) : owner (p) {}
        ~LatencySetter() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

        VX03AudioProcessor& owner;
        std::atomic<int> latency { 0 };   // samples; the stage's look-ahead when posted
    };

    struct BlockTimer;
    struct BlockLevels;

    /** `input`: the block's levels as it arrived (non-finite samples already zeroed), before
        the input gain. */
    void processUp (juce::AudioBuffer<float>& buffer, int channels, int numSamples, const BlockLevels& input);
    vx03::UpParams readUpParams() const noexcept;
    vx03::DownParams readDownParams() const noexcept;
    bool prepareStage() noexcept;
    void prepareProcessing (double newSampleRate, int samplesPerBlock);

    static BusesProperties makeBuses();
    void logClosingStep (const juce::String& step);

    //==============================================================================
    std::unique_ptr<quordiag::StartupTrace> trace;
    juce::int64 lastBlockStartTicks = 0;
    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<quor::ParamUndo> undo;

    std::shared_ptr<juce::SharedResourcePointer<vx03ui::Fonts>> fonts;

    std::atomic<int> uiWidth { 0 };

    // Written by the audio thread, taken by the editor's timer.
    vx03::MeterAccumulator meters;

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

    vx03::UpStage upStage;
    int upStagePrepared = -1;
    int subBlockPhase = 0;      // samples into the 64-sample grid since the last preparation
    LatencySetter latencySetter { *this };

    vx03::HistogramExchange levelHistogram;   // republished after every processed block
    int histogramDecayCounter = 0;

    // The editor raises LEARN's request and shows its capture; `takeLearnResult` takes the result.
    vx03::LearnCapture learn;

    const std::atomic<float>* thresholdValue = nullptr;
    juce::AudioParameterBool* bypassParameter = nullptr;

    double sampleRate = 48000.0;
    int subBlockSize = 64;
    int oversamplingStages = 2;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;   // the downward stage's colour stage runs on it

    // The downward design: reset by every preparation; processBlock never routes audio to it.
    vx03::DownStage downStage;

    // The oversampler's latency in samples; written by the preparation, read by switchMode.
    std::atomic<int> topDownLatency { 0 };

    std::atomic<int> program { 0 };

    double lastClosingStepMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX03AudioProcessor)
};
