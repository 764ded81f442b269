#include "EditorTestFixture.h"

#include "editor/Drawing.h"
#include "processor/ParameterIds.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace editortest;
using Editor = VX03AudioProcessorEditor;

namespace ids = vx03::ids;

namespace
{
    // Hears every repaint asked of a visible component (JUCE tells a component's cached image
    // first) and keeps it from going further, so each log holds its own component's repaints.
    struct RepaintLog : juce::CachedComponentImage
    {
        RepaintLog (juce::Component& c, std::vector<juce::Rectangle<int>>& log) : component (c), areas (log) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                           { areas.push_back (component.getLocalBounds()); return false; }
        bool invalidate (const juce::Rectangle<int>& a) override { areas.push_back (a); return false; }
        void releaseResources() override {}

        juce::Component& component;
        std::vector<juce::Rectangle<int>>& areas;
    };

    // What a host hears of parameter changes and gestures, in order: "[3", "v3", "]3".
    struct HostLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("v", index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("[", index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("]", index); }

        void add (const char* what, int index) { events.push_back (what + std::to_string (index)); }
        std::vector<std::string> events;
    };

    // Puts the process-wide clock and paint times back as they were.
    struct ClockAndPaintTimesRestored
    {
        ~ClockAndPaintTimesRestored()
        {
            Editor::millisecondClock = [] { return juce::Time::getMillisecondCounterHiRes(); };
            contentPaintMaxMs = displayPaintMaxMs = 0.0;
        }
    };

    constexpr int framesPerTick = 768;   // 16 ms at 48 kHz
}

class EditorTimer : public EditorFixture
{
protected:
    EditorPtr openRevealed()
    {
        auto editor = openEditor();
        tick (*editor);
        EXPECT_TRUE (editor->contentRevealed);
        return editor;
    }

    juce::StringArray editorLines() const
    {
        juce::StringArray result;
        for (auto& m : trace.messages())
            if (m.startsWith ("editor: "))
                result.add (m);
        return result;
    }

    int indexOf (const char* id)
    {
        return parameter (id).getParameterIndex();
    }

    /** One tick's worth of a sine of the given peak in both channels, through the processor. */
    void play (float peakDb, juce::AudioBuffer<float>& buffer, int& phase)
    {
        const auto amplitude = (float) std::pow (10.0, peakDb / 20.0);
        for (int i = 0; i < framesPerTick; ++i, ++phase)
        {
            const auto x = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * phase / 48000.0);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }
};

//==============================================================================
TEST_F (EditorTimer, WritesItsFirstTickAndPaintLinesOnceAndSlowPaintsAfterThat)
{
    ClockAndPaintTimesRestored restored;
    contentPaintMaxMs = displayPaintMaxMs = 0.0;

    auto editor = openRevealed();
    const auto startMs = processor->getTrace()->getStartMs();
    auto now = startMs + 1000.0;
    Editor::millisecondClock = [&now] { return now; };

    const struct { double ageMs, windowMs, displayMs; const char* line; } ticks[] {
        { 1000.0,  0.0,  0.0, nullptr },                                    // nothing painted yet
        { 1000.0,  1.2,  0.5, "editor: first paint 1.7 ms" },
        { 1000.0,  3.0,  1.0, nullptr },                                    // 4 ms is not slow yet
        { 1000.0,  3.0,  1.5, "editor: draw display 1.5 window 3.0 ms" },   // the display comes first
        { 19999.0, 0.0,  4.5, "editor: draw display 4.5 window 0.0 ms" },
        { 20000.0, 14.0, 1.0, nullptr },                                    // after 20 s, 15 ms is allowed
        { 25000.0, 15.5, 0.0, "editor: draw display 0.0 window 15.5 ms" },
    };

    for (const auto& t : ticks)
    {
        now = startMs + t.ageMs;
        contentPaintMaxMs = t.windowMs;
        displayPaintMaxMs = t.displayMs;
        const auto before = editorLines().size();

        tick (*editor);

        const auto lines = editorLines();
        SCOPED_TRACE (juce::String (t.windowMs) + " + " + juce::String (t.displayMs) + " ms at " + juce::String (t.ageMs));
        ASSERT_EQ (lines.size(), before + (t.line != nullptr ? 1 : 0));
        if (t.line != nullptr)
        {
            EXPECT_EQ (lines[lines.size() - 1], t.line);
        }
        EXPECT_EQ (contentPaintMaxMs, 0.0);
        EXPECT_EQ (displayPaintMaxMs, 0.0);
    }

    EXPECT_EQ (editorLines().indexOf ("editor: first timer tick"), editorLines().indexOf ("editor: fonts warm after 0 ms waiting; showing the window") + 1);
    int firstTicks = 0;
    for (const auto& line : editorLines())
        firstTicks += line == "editor: first timer tick" ? 1 : 0;
    EXPECT_EQ (firstTicks, 1);
}

// Before the reveal a tick reads no meter; the tick that reveals takes all that gathered.
TEST_F (EditorTimer, TheRevealingTickTakesWhatGatheredWhileHidden)
{
    WarmupHeldRunning warming;
    double now = 1000.0;
    Editor::millisecondClock = [&now] { return now; };

    auto editor = openEditor();
    processor->getMeters().raiseInputPeak (-6.0f);

    tick (*editor);
    EXPECT_FALSE (editor->contentRevealed);
    EXPECT_EQ (processor->getMeters().peek().inputPeakDb, -6.0f);
    EXPECT_EQ (editor->meters.inputPeak, -120.0f);
    EXPECT_FALSE (editorLines().contains ("editor: first timer tick"));

    now = 2500.0;
    tick (*editor);
    EXPECT_TRUE (editor->contentRevealed);
    EXPECT_EQ (editor->meters.inputPeak, -6.0f);
    EXPECT_EQ (processor->getMeters().peek().inputPeakDb, -120.0f);
    EXPECT_EQ (editor->meters.tickCount, 1);
    EXPECT_TRUE (editorLines().contains ("editor: first timer tick"));
}

//==============================================================================
// Meters every second tick, key caps every sixth, the preset box on a program change; over
// several wraps of the tick counter.
TEST_F (EditorTimer, RepaintsEachPartOnItsOwnCadence)
{
    auto editor = openRevealed();   // tick 0

    std::vector<juce::Rectangle<int>> content, presetBox;
    std::map<juce::Component*, std::vector<juce::Rectangle<int>>> keys;
    editor->content.setCachedComponentImage (new RepaintLog (editor->content, content));
    editor->presetWindow.setCachedComponentImage (new RepaintLog (editor->presetWindow, presetBox));

    std::vector<juce::Component*> keyCaps { &editor->learnKey };
    for (auto& k : editor->ratioKeys)
        keyCaps.push_back (&k);
    for (auto& k : editor->releaseKeys)
        keyCaps.push_back (&k);
    for (auto* k : keyCaps)
        k->setCachedComponentImage (new RepaintLog (*k, keys[k]));

    const juce::Rectangle<int> meterRegion (58, 224, 644, 192);

    for (int n = 1; n <= 70; ++n)
    {
        SCOPED_TRACE ("tick " + std::to_string (n));

        // A host's program change (its preset moves knobs, which repaint themselves).
        if (n == 40)
            processor->setCurrentProgram (3);

        content.clear();
        presetBox.clear();
        for (auto& k : keys)
            k.second.clear();

        tick (*editor);

        const auto meters = n % 2 == 1;
        EXPECT_EQ (content, meters ? std::vector<juce::Rectangle<int>> { meterRegion } : std::vector<juce::Rectangle<int>> {});

        for (auto* k : keyCaps)
            EXPECT_EQ (keys[k].size(), n % 6 == 0 ? 1u : 0u);

        // Program 0 is news on the first check; program 3 shows by the second tick after it was set.
        EXPECT_EQ (presetBox.size(), n == 1 || n == 41 ? 1u : 0u);
        ASSERT_GE (editor->meters.tickCount, 0);
        ASSERT_LT (editor->meters.tickCount, vx03ui::tickCyclePeriod);
    }
    EXPECT_EQ (editor->shownProgram, 3);

    for (auto* c : std::initializer_list<juce::Component*> { &editor->content, &editor->presetWindow })
        c->setCachedComponentImage (nullptr);
    for (auto* k : keyCaps)
        k->setCachedComponentImage (nullptr);
}

TEST (EditorMeterRepaint, AreaIsTheUnionOfTheMetersGrownAndClipped)
{
    const juce::Rectangle<int> content (0, 0, 760, 540);
    const juce::Rectangle<float> left (60, 226, 300, 188), right (400, 226, 300, 188), none;

    const struct { const char* name; juce::Rectangle<float> left, right; juce::Rectangle<int> expected; } cases[] {
        { "both",              left, right, { 58, 224, 644, 192 } },
        { "left empty",        none, right, { 398, 224, 304, 192 } },
        { "right empty",       left, none, { 58, 224, 304, 192 } },
        { "both empty",        none, none, {} },
        { "flat left",         { 60, 226, 300, 0 }, right, { 398, 224, 304, 192 } },
        { "rounded",           { 60.4f, 226.6f, 300.2f, 188.0f }, none, { 58, 225, 304, 192 } },
        { "over the edge",     { 700, 500, 100, 100 }, none, { 698, 498, 62, 42 } },
        { "wholly outside",    { 800, 600, 50, 50 }, none, {} },
    };

    for (const auto& c : cases)
    {
        const auto area = Editor::meterRepaintArea (c.left, c.right, content);
        EXPECT_TRUE (area == c.expected || (area.isEmpty() && c.expected.isEmpty())) << c.name << ": " << area.toString();
    }
}

//==============================================================================
TEST_F (EditorTimer, DimsTheUpwardKnobsAndTheRatioSelectorWhileTheCompressorIsOut)
{
    auto editor = openRevealed();   // tick 0
    auto& e = *editor;
    const std::vector<juce::Component*> dimmed { &e.attackKnob, &e.releaseKnob, &e.sidechainKnob, &e.mixKnob, &e.thresholdKnob,
                                                 &e.upThresholdKnob, &e.upFloorKnob, &e.upRangeKnob, &e.upFocusKnob,
                                                 &e.upHpfKnob, &e.upMixKnob };
    const std::vector<juce::Component*> kept { &e.upRatioKnob, &e.upReleaseKnob, &e.inputKnob, &e.outputKnob, &e.weightKnob };
    const auto alphaByte = [] (juce::Component* c) { return juce::roundToInt (c->getAlpha() * 255.0f); };

    setPlain (ids::compress, 0.0f);

    // Ticks 1 to 3 leave the alphas alone; tick 4 is the fifth.
    for (int n = 1; n <= 3; ++n)
        tick (e);
    EXPECT_EQ (alphaByte (dimmed.front()), 255);
    EXPECT_FALSE (e.ratioSelector.dimmed);

    tick (e);
    for (auto* c : dimmed)
        EXPECT_EQ (alphaByte (c), 64) << c->getTitle();
    for (auto* c : kept)
        EXPECT_EQ (alphaByte (c), 255) << c->getTitle();
    EXPECT_TRUE (e.ratioSelector.dimmed);
    EXPECT_FALSE (e.display.compressorIn);

    setPlain (ids::compress, 1.0f);
    for (int n = 5; n <= 9; ++n)
        tick (e);
    for (auto* c : dimmed)
        EXPECT_EQ (alphaByte (c), 255) << c->getTitle();
    EXPECT_FALSE (e.ratioSelector.dimmed);
    EXPECT_TRUE (e.display.compressorIn);
}

//==============================================================================
// A finished capture is written on the next tick as two host gestures, threshold then floor.
TEST_F (EditorTimer, WritesLearnsProposalAsTwoGesturesThresholdFirst)
{
    processor->prepareToPlay (48000.0, 512);
    setPlain (ids::upHpf, 0.0f);   // a constant level reaches the detector only with the filter off

    auto editor = openRevealed();
    processor->getLearn().request();

    // 6 s of a constant level in the middle of the -36 dBFS bin.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 563; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), (float) std::pow (10.0, -35.5 / 20.0), 512);
        processor->processBlock (buffer, midi);
    }
    ASSERT_TRUE (processor->getLearn().hasFinished());

    HostLog host;
    processor->addListener (&host);
    tick (*editor);
    tick (*editor);
    processor->removeListener (&host);

    const auto t = std::to_string (indexOf (ids::upThreshold)), f = std::to_string (indexOf (ids::upFloor));
    EXPECT_EQ (host.events, (std::vector<std::string> { "[" + t, "v" + t, "]" + t, "[" + f, "v" + f, "]" + f }));
    EXPECT_NEAR (plain (ids::upThreshold), -36.0f, 1e-4f);
    EXPECT_NEAR (plain (ids::upFloor), -48.0f, 1e-4f);
}

//==============================================================================
TEST_F (EditorTimer, FeedsTheHiddenLevelDisplayAndHarmonicBar)
{
    auto editor = openRevealed();   // tick 0
    auto& e = *editor;

    setPlain (ids::threshold, -12.0f);
    processor->getMeters().raiseInputPeak (-6.0f);
    tick (e);   // 1
    EXPECT_FLOAT_EQ (e.display.thresholdDb, -12.0f);
    EXPECT_FLOAT_EQ (e.display.history.oldestFirst (e.display.history.input, vx03ui::LevelHistory::size - 1), e.meters.inputCurve);
    EXPECT_GT (e.meters.inputCurve, -120.0f);
    EXPECT_TRUE (e.display.audioPresent);
    EXPECT_FALSE (e.display.bypassed);

    // The bar moves on even ticks only, toward the weighting level while audio plays and the
    // plug-in is not bypassed, as the previous tick found it.
    auto& meters = processor->getMeters();
    meters.setWeight (-20.0f);
    const auto before = e.harmonicPrint.value;
    tick (e);   // 2
    const auto rose = e.harmonicPrint.value;
    EXPECT_NEAR (rose, before + (-20.0f - before) * 0.4f, 1e-3f);
    tick (e);   // 3
    EXPECT_EQ (e.harmonicPrint.value, rose);

    setPlain (ids::bypass, 1.0f);
    tick (e);   // 4: the previous tick saw no bypass
    const auto stillRising = e.harmonicPrint.value;
    EXPECT_GT (stillRising, rose);
    EXPECT_TRUE (e.display.bypassed);
    tick (e);   // 5
    tick (e);   // 6: bypassed, so back toward -120
    EXPECT_NEAR (e.harmonicPrint.value, stillRising + (-120.0f - stillRising) * 0.08f, 1e-3f);

    // 90 quiet ticks in a row mean no audio.
    setPlain (ids::bypass, 0.0f);
    for (int i = 0; i < 90; ++i)
        tick (e);
    EXPECT_FALSE (e.display.audioPresent);
    EXPECT_FALSE (e.meters.audioPresent());
}

//==============================================================================
// Audio through the processor, the meters taken every 16 ms as a running timer takes them:
// the needle, the peaks and the LEDs follow it, then come to rest in silence.
TEST_F (EditorTimer, AudioThroughTheProcessorMovesTheMetersItFeeds)
{
    processor->prepareToPlay (48000.0, framesPerTick);
    setPlain (ids::compress, 0.0f);   // out: the output is the input, delayed

    auto editor = openRevealed();
    auto& m = editor->meters;
    juce::AudioBuffer<float> buffer (2, framesPerTick);
    int phase = 0;

    for (int i = 0; i < 150; ++i)
    {
        play (-18.0f, buffer, phase);
        tick (*editor);
    }
    EXPECT_NEAR (m.vuNeedle, 0.0f, 0.05f) << "a sine peaking at -18 dBFS reads 0 VU";
    EXPECT_NEAR (m.inputPeak, -18.0f, 0.05f);
    EXPECT_NEAR (m.inputHold, -18.0f, 0.05f);
    EXPECT_EQ (m.rightLedHold, 0);
    EXPECT_EQ (m.liftNeedle, 0.0f) << "the compressor is out";
    EXPECT_TRUE (editor->display.audioPresent);

    // A peak above -1 dBFS lights the right meter's LED for 30 ticks.
    play (-0.5f, buffer, phase);
    tick (*editor);
    EXPECT_EQ (m.rightLedHold, 30);

    for (int i = 0; i < 200; ++i)
    {
        play (-200.0f, buffer, phase);
        tick (*editor);
    }
    EXPECT_EQ (m.rightLedHold, 0);
    EXPECT_FALSE (editor->display.audioPresent);
    EXPECT_NEAR (m.vuNeedle, -24.0f, 0.01f) << "at rest without audio";
}
