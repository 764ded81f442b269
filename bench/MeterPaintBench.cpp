// The editor's picture drawn into a software image at its widths (it is one picture scaled
// from its 760 px design width): the whole editor, and what the timer repaints when both
// needles moved (every 32 ms while audio plays); then the two needle meters alone, from their
// layers, as the editor draws them, and afresh.

#include "editor/Meters.h"
#include "editor/PluginEditor.h"
#include "fonts/Fonts.h"
#include "fonts/GlyphWarmup.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace
{
// An editor opened on a fresh processor and revealed, as a host shows it after its first tick.
struct RevealedEditor
{
    explicit RevealedEditor (int width)
    {
        processor.setUiWidth (width);
        editor.reset (dynamic_cast<VX03AudioProcessorEditor*> (processor.createEditorIfNeeded()));

        for (int i = 0; i < 600 && vx03ui::isWarmupRunning(); ++i)
            juce::Thread::sleep (5);

        editor->timerCallback();
    }

    ~RevealedEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    VX03AudioProcessor processor;
    std::unique_ptr<VX03AudioProcessorEditor> editor;
};

void paintEditor (benchmark::State& state, bool movedOnly)
{
    RevealedEditor opened ((int) state.range (0));
    auto& editor = *opened.editor;
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    const auto scale = editor.contentPixelScale();

    const auto paint = [&] (const juce::RectangleList<int>* region)
    {
        juce::Graphics g (image);
        if (region != nullptr)
            g.reduceClipRegion (*region);
        editor.paintEntireComponent (g, false);
    };

    paint (nullptr);   // warms the glyph caches and the meters' layers at this size
    for (auto _ : state)
    {
        // The needles move from one repaint to the next, as they do while audio plays; the
        // timer repaints where each needle was and where it is, in the editor's pixels.
        ShownMeters shown { {}, {}, {}, {}, scale };
        const auto before = editor.meterPicture (scale);
        shown.left = before.left;
        shown.right = before.right;
        shown.ladder = before.ladder;
        shown.checked = before;
        editor.meters.vuNeedle = editor.meters.vuNeedle < 3.0f ? editor.meters.vuNeedle + 0.5f : -24.0f;
        editor.meters.liftNeedle = editor.meters.liftNeedle < 20.0f ? editor.meters.liftNeedle + 0.3f : 0.0f;

        juce::RectangleList<int> region;
        if (movedOnly)
            for (const auto& area : editor.meterChanges (shown, editor.meterPicture (scale)))
                region.add (editor.getLocalArea (&editor.content, area));

        paint (movedOnly ? &region : nullptr);
        benchmark::ClobberMemory();
    }
}

void editorWhole (benchmark::State& state)        { paintEditor (state, false); }
void editorNeedlesMoved (benchmark::State& state) { paintEditor (state, true); }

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

BENCHMARK (editorWhole)->Arg (570)->Arg (760)->Arg (1140)->Arg (1520)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorNeedlesMoved)->Arg (570)->Arg (760)->Arg (1140)->Arg (1520)->Unit (benchmark::kMicrosecond);
BENCHMARK (liftMeter)->Arg (760)->Arg (1520)->Unit (benchmark::kMicrosecond);
BENCHMARK (vuMeter)->Arg (760)->Arg (1520)->Unit (benchmark::kMicrosecond);
BENCHMARK (bothMeters)->Arg (570)->Arg (760)->Arg (1140)->Arg (1520)->Unit (benchmark::kMicrosecond);
BENCHMARK (bothMetersAfresh)->Arg (760)->Arg (1520)->Unit (benchmark::kMicrosecond);
