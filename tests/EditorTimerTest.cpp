#include "EditorTestFixture.h"

#include "editor/Drawing.h"
#include "processor/ParameterIds.h"

#include <cmath>
#include <map>
#include <memory>
#include <numeric>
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
// Key caps are looked at every sixth tick and repainted only when their lit state changed,
// the preset box on a program change; meters at rest are not repainted at all. Over several
// wraps of the tick counter.
TEST_F (EditorTimer, RepaintsAPartOnItsCadenceOnlyWhenItChanged)
{
    auto editor = openRevealed();   // tick 0
    for (int n = 1; n <= 300; ++n)
        tick (*editor);             // the VU needle comes to rest at -24 VU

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

    const auto litNow = [&] (size_t k) { return static_cast<zv::Key*> (keyCaps[k])->isLit(); };
    std::vector<bool> litAtLastCheck;
    for (size_t k = 0; k < keyCaps.size(); ++k)
        litAtLastCheck.push_back (litNow (k));

    std::vector<size_t> presetRepaints;
    int ratioTick = -1;
    bool ratioKeysRepainted = false;

    for (int i = 0; i < 70; ++i)
    {
        const auto n = editor->meters.tickCount;
        SCOPED_TRACE ("tick " + std::to_string (i) + ", n " + std::to_string (n));

        // A host's program change (its preset moves knobs, which repaint themselves, and may
        // move the keys' parameters), and later a ratio key's parameter moved from elsewhere.
        if (i == 20)
            processor->setCurrentProgram (3);
        if (i > 40 && n == 2 && ratioTick < 0)
        {
            setPlain (ids::upRatio, plain (ids::upRatio) < 2.5f ? 3.0f : 2.0f);
            ratioTick = i;
        }

        content.clear();
        presetBox.clear();
        for (auto& k : keys)
            k.second.clear();

        tick (*editor);

        EXPECT_EQ (content, std::vector<juce::Rectangle<int>> {});
        presetRepaints.push_back (presetBox.size());

        for (size_t k = 0; k < keyCaps.size(); ++k)
        {
            const auto changed = n % 6 == 0 && litNow (k) != litAtLastCheck[k];
            EXPECT_EQ (keys[keyCaps[k]].size(), changed ? 1u : 0u) << "key " << k;
            if (n % 6 == 0)
                litAtLastCheck[k] = litNow (k);
        }
        if (ratioTick >= 0 && i == ratioTick + 4)
            ratioKeysRepainted = keys[&editor->ratioKeys[0]].size() + keys[&editor->ratioKeys[1]].size()
                               + keys[&editor->ratioKeys[2]].size() + keys[&editor->ratioKeys[3]].size() == 2u;
    }

    // The program shows by the second tick after it was set, once.
    EXPECT_EQ (presetRepaints[20] + presetRepaints[21], 1u);
    EXPECT_EQ (std::accumulate (presetRepaints.begin(), presetRepaints.end(), size_t { 0 }), 1u);
    EXPECT_EQ (editor->shownProgram, 3);
    EXPECT_TRUE (ratioKeysRepainted) << "the key that went out and the one that lit, at the key tick after the change";

    for (auto* c : std::initializer_list<juce::Component*> { &editor->content, &editor->presetWindow })
        c->setCachedComponentImage (nullptr);
    for (auto* k : keyCaps)
        k->setCachedComponentImage (nullptr);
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

//==============================================================================
// The editor as a window shows it: every repaint that reaches the editor is kept and, once a
// tick, painted into a picture clipped to what was asked, as JUCE's peer does once per turn of
// the message loop. The picture is then what the screen would show.
namespace
{
    struct WindowStandIn : juce::CachedComponentImage
    {
        WindowStandIn (Editor& e, juce::Image firstPicture) : editor (e), shown (firstPicture) {}

        // JUCE tells a component's cached image of every repaint first; false keeps it there.
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                            { asked.add (editor.getLocalBounds()); return false; }
        bool invalidate (const juce::Rectangle<int>& a) override { asked.add (a); return false; }
        void releaseResources() override {}

        /** Paints what was asked since the last call; returns the rectangles it painted. */
        juce::RectangleList<int> paintAsked()
        {
            const auto painted = asked;
            asked.clear();

            if (! painted.isEmpty())
            {
                juce::Graphics g (shown);
                g.reduceClipRegion (painted);
                editor.paintEntireComponent (g, false);
            }
            return painted;
        }

        Editor& editor;
        juce::Image shown;
        juce::RectangleList<int> asked;
    };

    int pixelsIn (const juce::RectangleList<int>& areas)
    {
        int pixels = 0;
        for (const auto& r : areas)
            pixels += r.getWidth() * r.getHeight();
        return pixels;
    }

    struct Difference
    {
        int pixels = 0;    // that differ at all
        int largest = 0;   // the largest difference of a channel, in levels
    };

    Difference differenceOf (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        Difference d;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto* pa = da.getPixelPointer (x, y);
                const auto* pb = db.getPixelPointer (x, y);
                int largest = 0;
                for (int channel = 0; channel < da.pixelStride; ++channel)
                    largest = std::max (largest, std::abs ((int) pa[channel] - (int) pb[channel]));

                d.largest = std::max (d.largest, largest);
                d.pixels += largest != 0 ? 1 : 0;
            }
        }
        return d;
    }
}

class EditorOnItsWindow : public EditorTimer
{
protected:
    /** The editor revealed at width, with a stand-in for its window. */
    EditorPtr openOnWindow (int width)
    {
        processor->setUiWidth (width);
        processor->prepareToPlay (48000.0, framesPerTick);
        auto editor = openRevealed();
        editor->setVisible (true);   // so that repaints travel up to it, as on a desktop
        window = new WindowStandIn (*editor, render (*editor));
        editor->setCachedComponentImage (window);   // the editor owns it
        return editor;
    }

    /** One tick with a block of audio before it (a sine of the peak given, or silence), and
        what the window painted after it. */
    juce::RectangleList<int> step (Editor& editor, float peakDb)
    {
        play (peakDb, buffer, phase);
        tick (editor);
        return window->paintAsked();
    }

    WindowStandIn* window = nullptr;
    juce::AudioBuffer<float> buffer { 2, framesPerTick };
    int phase = 0;
};

class EditorPictureThroughAProgramme : public EditorOnItsWindow, public ::testing::WithParamInterface<int> {};

// After every check of the meters (every second tick) the window shows what a paint of the
// whole editor shows: exactly, or, where a needle moved by less than a step (1/64 pixel at
// its tip), within a few levels (a slanting edge that moves that far changes a pixel by up to
// about 5 levels of the needle's 200 against the face, and rounding by one more); at rest
// exactly.
TEST_P (EditorPictureThroughAProgramme, WindowShowsWhatAWholePaintShowsAfterEveryCheck)
{
    // Lifts above 15 dB light the lift meter's LED: the most lift, from a quiet burst.
    setPlain (ids::upRange, 24.0f);
    setPlain (ids::upRatio, 4.0f);
    setPlain (ids::upFloor, -72.0f);
    auto editor = openOnWindow (GetParam());
    auto& e = *editor;

    struct Section { const char* name; int ticks; float peakDb; std::function<void()> before; };
    const Section programme[] {
        { "silence",            40, -200.0f, {} },
        { "a burst",            50,  -56.0f, {} },
        { "a peak over -1 dBFS", 3,   -0.5f, {} },
        { "its decay",         400, -200.0f, {} },
        { "a tone",             60,  -30.0f, {} },
        { "compressor out",     60,  -30.0f, [&] { setPlain (ids::compress, 0.0f); } },
        { "compressor in",      60,  -30.0f, [&] { setPlain (ids::compress, 1.0f); } },
        { "a preset",           60,  -30.0f, [&] { processor->setCurrentProgram (4); } },
        { "silence again",     400, -200.0f, {} },
    };

    int changedChecks = 0;
    bool liftLedLit = false, rightLedLit = false;
    float highestLift = 0.0f;

    for (const auto& section : programme)
    {
        // Changes land just before a key tick, so that the keys show them by the next check.
        while (e.meters.tickCount % 6 != 0)
            step (e, section.peakDb);
        if (section.before)
            section.before();

        for (int i = 0; i < section.ticks; ++i)
        {
            const auto checks = e.meters.tickCount % 2 == 1;
            const auto painted = step (e, section.peakDb);
            highestLift = std::max (highestLift, e.meters.liftNeedle);
            liftLedLit = liftLedLit || e.meters.liftLedHold > 0;
            rightLedLit = rightLedLit || e.meters.rightLedHold > 0;

            if (! checks)
                continue;

            changedChecks += painted.isEmpty() ? 0 : 1;
            const auto d = differenceOf (window->shown, render (e));
            EXPECT_LE (d.largest, 6) << section.name << ", tick " << i << ": " << d.pixels << " pixels differ";
        }
    }

    // At rest (the needles where they stood at the check before) exactly what a paint shows.
    const auto rest = e.meterPicture (e.contentPixelScale());
    step (e, -200.0f);
    step (e, -200.0f);
    EXPECT_EQ (e.meterPicture (e.contentPixelScale()).left.angle, rest.left.angle);
    EXPECT_EQ (e.meterPicture (e.contentPixelScale()).right.angle, rest.right.angle);
    EXPECT_EQ (differenceOf (window->shown, render (e)).pixels, 0);

    // The programme moved what it should: both needles, both LEDs, the repaints.
    EXPECT_GT (highestLift, 15.0f);
    EXPECT_TRUE (liftLedLit);
    EXPECT_TRUE (rightLedLit);
    EXPECT_GT (changedChecks, 100);
}

INSTANTIATE_TEST_SUITE_P (Widths, EditorPictureThroughAProgramme, ::testing::Values (760, 1000, 1520),
                          [] (const ::testing::TestParamInfo<int>& width) { return "Width" + std::to_string (width.param); });

// Once the needles have come to rest in silence nothing is repainted at all; while a steady
// tone plays on one meter, only that meter's face is, and only where its needle moves.
TEST_F (EditorOnItsWindow, AtRestNothingIsRepaintedAndATonesMeterAloneIsWhileItMoves)
{
    auto editor = openOnWindow (760);
    auto& e = *editor;

    // A burst, then a silence long enough for the quiet count, the holds and the smoothing to
    // come to a standstill.
    for (int i = 0; i < 50; ++i)
        step (e, -30.0f);
    int decayRepaints = 0;
    for (int i = 0; i < 600; ++i)
        decayRepaints += step (e, -200.0f).isEmpty() ? 0 : 1;
    EXPECT_GT (decayRepaints, 20);

    int atRest = 0;
    for (int i = 0; i < 120; ++i)
        atRest += pixelsIn (step (e, -200.0f));
    EXPECT_EQ (atRest, 0) << "pixels repainted over 120 ticks at rest";

    // With the compressor out the lift needle keeps still; the VU needle follows the output.
    setPlain (ids::compress, 0.0f);
    for (int i = 0; i < 10; ++i)
        step (e, -200.0f);

    // The ladder lights with the tone's first block and holds; then only the VU needle moves.
    const auto rightFace = e.getLocalArea (&e.content, vx03ui::faceArea (vx03ui::meterGeometry (e.rightMeterArea)));
    for (int i = 0; i < 3; ++i)
        step (e, -18.0f);

    int moving = 0, outside = 0, largest = 0;
    for (int i = 0; i < 60; ++i)
    {
        const auto painted = step (e, -18.0f);
        for (const auto& r : painted)
            outside += rightFace.contains (r) ? 0 : 1;
        moving += painted.isEmpty() ? 0 : 1;
        largest = std::max (largest, pixelsIn (painted));
    }
    EXPECT_EQ (outside, 0);
    EXPECT_GT (moving, 10) << "checks that repainted the rising needle";
    EXPECT_LT (largest, rightFace.getWidth() * rightFace.getHeight() / 3) << "largest repaint, pixels";
}

// A paint for another reason (an expose of part of the window, say) that reaches a meter while
// it stands elsewhere than it was last asked to leaves the screen there unknown: the next
// check repaints that meter's face whole, though the needle is back where it was.
TEST_F (EditorOnItsWindow, APaintThatDrawsAMeterOtherwiseHasTheNextCheckRepaintItWhole)
{
    auto editor = openOnWindow (760);
    auto& e = *editor;

    for (int i = 0; i < 300; ++i)
        step (e, -200.0f);
    while (e.meters.tickCount % 2 == 0)   // the next tick checks the meters
        step (e, -200.0f);
    ASSERT_TRUE (step (e, -200.0f).isEmpty());
    step (e, -200.0f);

    const auto rest = e.meters.vuNeedle;
    const auto rightFace = e.getLocalArea (&e.content, vx03ui::faceArea (vx03ui::meterGeometry (e.rightMeterArea)));

    e.meters.vuNeedle = 0.0f;
    window->asked.add (rightFace.withTrimmedBottom (rightFace.getHeight() / 2));
    window->paintAsked();
    e.meters.vuNeedle = rest;

    const auto painted = step (e, -200.0f);
    EXPECT_TRUE (painted.containsRectangle (rightFace)) << painted.getBounds().toString();
    EXPECT_EQ (differenceOf (window->shown, render (e)).pixels, 0);
}
