// The upward stage alone, on the block benchmark's programme and settings, a whole block per
// call as the block routine hands it over: the share of the block routine's time that is the
// stage's. Reports ns per sample frame like the block benchmark.

#include "BenchMaterial.h"

#include "processor/stage/UpStage.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace
{
using vx03bench::blockSize;

// The snapshot that the block routine makes of the parameters at their defaults.
vx03::UpParams defaultSettings()
{
    vx03::UpParams p;
    p.rangeDb = 8.0f;
    p.focus = 30.0f;
    return p;
}

// The block benchmark's every-path settings: detector filter on, attack focus, fixed release,
// Bite at part mix, unlinked gains.
vx03::UpParams everyPathSettings()
{
    vx03::UpParams p = defaultSettings();
    p.character = 2;
    p.focus = -60.0f;
    p.releaseMs = 180.0f;
    p.detectorHpfHz = 120.0f;
    p.mix = 70.0f * 0.01f;
    p.rangeDb = 18.0f;
    p.inputDb = 4.0f;
    p.gainLink = false;
    return p;
}

// In the widest form of the block routine this processor has, or in the one asked for.
void processStage (benchmark::State& state, vx03::UpParams p, bool sweepCharacter,
                   std::optional<vx03::UpStage::Form> form = std::nullopt)
{
    const double rate = (double) state.range (0);
    vx03::UpStage stage;
    if (form.has_value())
    {
        stage.limitForm (*form);
        if (stage.getForm() != *form)
        {
            state.SkipWithError ("this processor does not have that form");
            return;
        }
    }
    stage.prepare (rate, p);

    const auto source = vx03bench::notes (rate);
    const int length = source.getNumSamples();
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0, blockCount = 0;
    const juce::ScopedNoDenormals noDenormals;   // as the block routine runs it
    for (auto _ : state)
    {
        // As in the block benchmark: a new character every 8 blocks.
        if (sweepCharacter && ++blockCount % 8 == 0)
            p.character = (blockCount / 8) % 3;

        buffer.copyFrom (0, 0, source, 0, position, blockSize);
        buffer.copyFrom (1, 0, source, 1, position, blockSize);

        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        vx03::UpStats stats;
        stage.process (left, right, blockSize, p, stats);
        benchmark::DoNotOptimize (stats);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + blockSize) % (length - blockSize);
    }
    vx03bench::reportFrames (state, rate);
}

void stageDefaults (benchmark::State& state) { processStage (state, defaultSettings(), false); }
void stageEveryPath (benchmark::State& state) { processStage (state, everyPathSettings(), false); }
void stageCharacterSweep (benchmark::State& state) { processStage (state, everyPathSettings(), true); }

// The settings above in each compiled form of the block routine (0 baseline, 1 AVX2,
// 2 AVX-512), where the processor has it; the figures above are those of the widest it has.
vx03::UpStage::Form formOf (const benchmark::State& state) { return (vx03::UpStage::Form) state.range (1); }
void stageDefaultsInForm (benchmark::State& state) { processStage (state, defaultSettings(), false, formOf (state)); }
void stageEveryPathInForm (benchmark::State& state) { processStage (state, everyPathSettings(), false, formOf (state)); }
void stageCharacterSweepInForm (benchmark::State& state) { processStage (state, everyPathSettings(), true, formOf (state)); }
} // namespace

BENCHMARK (stageDefaults)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageEveryPath)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageCharacterSweep)->Arg (48000)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageDefaultsInForm)->ArgsProduct ({ { 48000 }, { 0, 1, 2 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (stageEveryPathInForm)->ArgsProduct ({ { 48000 }, { 0, 1, 2 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (stageCharacterSweepInForm)->ArgsProduct ({ { 48000 }, { 0, 1, 2 } })->Unit (benchmark::kMicrosecond);
