// The two needle meters drawn into a software image at the editor's widths, as the timer's
// meter repaint draws them (the editor is one picture scaled from its 760 px design width):
// from their layers, as the editor draws them, and afresh.

#include "editor/Meters.h"
#include "fonts/Fonts.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace
{
enum class Which { lift, vu, both };

void drawMeters (benchmark::State& state, Which which, bool layered = true)
{
    juce::SharedResourcePointer<vx03ui::Fonts> fonts;
    std::optional<juce::SharedResourcePointer<vx03ui::MeterLayerCache>> layers;
    if (layered)
        layers.emplace();   // as the editor holds it
    const int width = (int) state.range (0);
    const float scale = (float) width / 760.0f;
    juce::Image image (juce::Image::ARGB, width, juce::roundToInt (540.0f * scale), true, juce::SoftwareImageType());

    const juce::Rectangle<float> left (60.0f, 226.0f, 300.0f, 188.0f), right (400.0f, 226.0f, 300.0f, 188.0f);
    const auto draw = [&] (float value)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (which != Which::vu)
            vx03ui::drawVuMeter (g, left, value * 20.0f, value > 0.5f, 1.0f);
        if (which != Which::lift)
            vx03ui::drawNeedleMeter (g, right, value * 30.0f - 24.0f, value > 0.8f, {}, 1.0f);
    };

    draw (0.0f);   // warms the glyph caches at this size
    float value = 0.0f;
    for (auto _ : state)
    {
        draw (value);
        value = value < 1.0f ? value + 0.01f : 0.0f;
        benchmark::ClobberMemory();
    }
}

void liftMeter (benchmark::State& state) { drawMeters (state, Which::lift); }
void vuMeter (benchmark::State& state)   { drawMeters (state, Which::vu); }
void bothMeters (benchmark::State& state) { drawMeters (state, Which::both); }
void bothMetersAfresh (benchmark::State& state) { drawMeters (state, Which::both, false); }
} // namespace

BENCHMARK (liftMeter)->Arg (760)->Arg (1520)->Unit (benchmark::kMicrosecond);
BENCHMARK (vuMeter)->Arg (760)->Arg (1520)->Unit (benchmark::kMicrosecond);
BENCHMARK (bothMeters)->Arg (570)->Arg (760)->Arg (1140)->Arg (1520)->Unit (benchmark::kMicrosecond);
BENCHMARK (bothMetersAfresh)->Arg (760)->Arg (1520)->Unit (benchmark::kMicrosecond);
