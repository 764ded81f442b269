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

void defaults (benchmark::State& state) { processBlocks (state, false); }
void everyPath (benchmark::State& state) { processBlocks (state, true); }
void characterSweep (benchmark::State& state) { processBlocks (state, true, true); }
} // namespace

BENCHMARK (defaults)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (everyPath)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (characterSweep)->Arg (48000)->Unit (benchmark::kMicrosecond);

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
