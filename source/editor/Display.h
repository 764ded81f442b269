// The level display and the six-second history of curves it draws.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace vx03ui
{

/** About six seconds of three curves, one entry per editor tick: gain reduction, driven
    input and output, each in dB. */
struct LevelHistory
{
    static constexpr int size = 360;
    using Ring = std::array<float, size>;

    LevelHistory() noexcept
    {
        gainReduction.fill (0.0f);
        input.fill (-120.0f);
        output.fill (-120.0f);
    }

    /** Stores one entry of each curve at writeIndex and advances it. */
    void push (float gr, float in, float out) noexcept
    {
        gainReduction[(size_t) writeIndex] = gr;
        input[(size_t) writeIndex] = in;
        output[(size_t) writeIndex] = out;
        writeIndex = (writeIndex + 1) % size;
    }

    /** Entry i of a ring counted from the oldest. */
    float oldestFirst (const Ring& ring, int i) const noexcept
    {
        return ring[(size_t) ((i + writeIndex) % size)];
    }

    Ring gainReduction, input, output;
    int writeIndex = 0;
};

/**
    Scrolling graph of the downward compressor: driven input, output and gain reduction over
    a dB grid, a dashed threshold line that can be dragged, a drag-to-drive input readout and
    one status line. The editor's timer feeds it.
*/
class Display : public juce::Component
{
public:
    Display() = default;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** +6 dB at the top of the plot to -42 dB at its bottom. */
    static float levelToY (float db, juce::Rectangle<float> plot) noexcept;
    /** 0 dB at the top of the plot to 24 dB at its bottom. */
    static float gainReductionToY (float db, juce::Rectangle<float> plot) noexcept;

    /** One point per ring entry, oldest first, across the whole plot width. */
    std::vector<juce::Point<float>> levelHistoryPoints (const LevelHistory::Ring& ring) const;
    std::vector<juce::Point<float>> gainReductionHistoryPoints (const LevelHistory::Ring& ring) const;

    /** Within 9 px of the threshold line, from 44 px left of the plot to its right edge,
        while there is a threshold to drag and the compressor is in. */
    bool isNearThresholdLine (juce::Point<float> point) const noexcept;

    /** The plot rectangle for the component's current size. */
    juce::Rectangle<float> plotBounds() const noexcept;

    //==============================================================================
    float thresholdDb = -20.0f;
    juce::RangedAudioParameter* inputParameter = nullptr;
    juce::RangedAudioParameter* thresholdParameter = nullptr;
    bool showInput = true;
    bool showGainReduction = true;
    bool showOutput = true;
    bool compressorIn = true;
    bool bypassed = false;
    bool audioPresent = false;
    bool hoverThreshold = false;
    bool draggingThreshold = false;
    LevelHistory history;
    juce::Rectangle<float> plotArea;   // written by every paint
    bool hoverPlot = false;
    bool draggingInput = false;
    float dragValueDb = 0.0f;
    float lastDragY = 0.0f;

private:
    std::vector<juce::Point<float>> historyPoints (const LevelHistory::Ring& ring, bool gainReductionScale) const;
    bool isInsidePlot (juce::Point<float> point) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Display)
};

} // namespace vx03ui
