// processBlock throughput, stereo, 512-sample blocks. Reports ns per sample frame and the
// real-time factor (seconds of audio processed per second of wall time).

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
// Frames per processBlock call. The source length, the copy position and the reported frame count
// all depend on it.
constexpr int blockSize = 512;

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
    // Comes after the settings above, so the processor is prepared with them already in place.
    processor.prepareToPlay (rate, blockSize);

    // Decaying notes at changing levels keep the gate, knee and ballistics moving.
    const int length = (int) rate * 4;
    juce::AudioBuffer<float> source (2, length);
    juce::Random random (3);
    double amplitude = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // A new note starts every 0.2 s, at a peak between -60 and -5 dB. At 48 kHz that is 9600
        // samples, over which the 0.99995 factor lowers it by about 4 dB.
        if (i % (int) (rate * 0.2) == 0)
            amplitude = std::pow (10.0, (-60.0 + 55.0 * random.nextDouble()) / 20.0);
        amplitude *= 0.99995;
        const float s = (float) (amplitude * std::sin (0.03 * i));
        source.setSample (0, i, s);
        // The scaled copy with a little noise keeps the two channels different, so unlinked gains
        // have something to differ on.
        source.setSample (1, i, s * 0.8f + 0.0001f * random.nextFloat());
    }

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
        // The block is processed in place, so it is refilled from the untouched source before
        // every call. This copy is part of the measured time.
        buffer.copyFrom (0, 0, source, 0, position, blockSize);
        buffer.copyFrom (1, 0, source, 1, position, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        // The wrap keeps position below length - blockSize, so a full block can always be read. At
        // 44.1 kHz, 175616 + 512 wraps at 175888 to 240, so the second pass cuts the notes at
        // other offsets.
        position = (position + blockSize) % (length - blockSize);
    }

    const double frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    // The rate is billions of frames per second; inverting it gives nanoseconds per frame.
    state.counters["ns/sample"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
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
