// processBlock throughput, stereo, 512-sample blocks. Reports ns per sample frame and the
// real-time factor (seconds of audio processed per second of wall time).

#include "BenchMaterial.h"

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using vx03bench::blockSize;

// Converts a plain value to the 0..1 form the host interface takes, so callers can write dB, ms or
// an index. The id must name a parameter of the tree, since the pointer is used unchecked.
void setPlain (VX03AudioProcessor& p, const char* id, float plain)
{
    auto* param = p.getParameterTree().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

void processBlocks (benchmark::State& state, bool everyPath, bool sweepCharacter = false)
{
    const double rate = (double) state.range (0);
    VX03AudioProcessor processor;

    if (everyPath)
    {
        // Detector filter on, attack focus (the fast-transient branch), fixed release,
        // Bite voicing at part mix with unlinked gains.
        setPlain (processor, vx03::ids::colour, 2.0f);
        setPlain (processor, vx03::ids::upFocus, -60.0f);
        setPlain (processor, vx03::ids::upRelease, 180.0f);
        setPlain (processor, vx03::ids::upHpf, 120.0f);
        setPlain (processor, vx03::ids::upMix, 70.0f);
        setPlain (processor, vx03::ids::upRange, 18.0f);
        setPlain (processor, vx03::ids::input, 4.0f);
        setPlain (processor, vx03::ids::gainMode, 0.0f);
    }
    processor.prepareToPlay (rate, blockSize);

    const auto source = vx03bench::notes (rate);
    const int length = source.getNumSamples();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0, blockCount = 0;
    for (auto _ : state)
    {
        if (sweepCharacter && ++blockCount % 8 == 0)
        {
            // A new character every 85 ms: the voicing weights glide most of the time.
            state.PauseTiming();
            setPlain (processor, vx03::ids::colour, (float) ((blockCount / 8) % 3));
            state.ResumeTiming();
        }
        buffer.copyFrom (0, 0, source, 0, position, blockSize);
        buffer.copyFrom (1, 0, source, 1, position, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + blockSize) % (length - blockSize);
    }

    vx03bench::reportFrames (state, rate);
}

// Ten seconds of loud noise, then more of it or silence, in which the filter states and the
// envelopes decay toward zero. With denormals flushed, silence costs no more than noise.
void afterLoudNoise (benchmark::State& state, bool silence)
{
    const double rate = (double) state.range (0);
    VX03AudioProcessor processor;
    setPlain (processor, vx03::ids::colour, 0.0f);   // Warm: its low shelf rings the longest
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> noise (2, (int) rate);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    const auto nextNoise = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, noise, ch, position, blockSize);
        position = (position + blockSize) % (noise.getNumSamples() - blockSize);
    };
    for (int done = 0; done < (int) rate * 10; done += blockSize)
    {
        nextNoise();
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        if (silence)
            buffer.clear();
        else
            nextNoise();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    vx03bench::reportFrames (state, rate);
}

void defaults (benchmark::State& state) { processBlocks (state, false); }
void everyPath (benchmark::State& state) { processBlocks (state, true); }
void characterSweep (benchmark::State& state) { processBlocks (state, true, true); }
void loudNoise (benchmark::State& state) { afterLoudNoise (state, false); }
void silenceAfterLoudNoise (benchmark::State& state) { afterLoudNoise (state, true); }
} // namespace

BENCHMARK (defaults)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (everyPath)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (characterSweep)->Arg (48000)->Unit (benchmark::kMicrosecond);
BENCHMARK (loudNoise)->Arg (48000)->Unit (benchmark::kMicrosecond);
BENCHMARK (silenceAfterLoudNoise)->Arg (48000)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
