/*
 * Checks the font warm-up's process-wide state (idle, running, done), first by setting it by hand
 * and then through real processors. The hand-driven launches pass in a lambda that keeps or drops
 * the job instead of starting a thread, so the test decides when, and whether, the pass runs.
 * State, status text and the shared font set can outlive one test: tests that need a new set first
 * wait for the old one to go, and the fixture leaves the state at done. The shutdown tests read
 * the order of events from trace lines kept in a buffer that outlives the processor.
 */
#include <gtest/gtest.h>

#include <thread>

#include "FontsTestSupport.h"
#include "processor/PluginProcessor.h"

using namespace vx03ui;

namespace
{
    // Collects a trace's lines where the test can still read them after the trace has gone.
    struct CollectingStream final : public juce::OutputStream
    {
        explicit CollectingStream (std::shared_ptr<juce::MemoryOutputStream> sinkToUse) : sink (std::move (sinkToUse)) {}
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return sink->getPosition(); }
        bool write (const void* data, size_t numBytes) override { return sink->write (data, numBytes); }

        // Shared with the test: the trace owns this stream through a unique_ptr and takes it along
        // when it goes, while the test's own pointer keeps the buffer alive.
        std::shared_ptr<juce::MemoryOutputStream> sink;
    };

    // Holds the set, with no pass running, for tests that drive the state by hand.
    class WarmupStateMachine : public ::testing::Test
    {
    protected:
        // A pass still running from an earlier test could store done over a state set by hand, so
        // it has to end first.
        void SetUp() override { ASSERT_TRUE (fontstest::waitForWarmupToEnd()); }
        // Runs even when an assertion has cut the test short, so a running state with no pass
        // behind it is not left for the next test.
        void TearDown() override { WarmupState::state.store (WarmupState::done); }

        // Constructed before SetUp and kept until after TearDown. A new set puts the state back to
        // idle, so letting go in mid-test could undo a stored state.
        std::shared_ptr<juce::SharedResourcePointer<Fonts>> holder = makeSharedFonts();
    };
}

TEST_F (WarmupStateMachine, OnlyAnIdleStateLaunchesAndAFailedLaunchEndsDone)
{
    // launchWorks is what the launcher returns; launches says whether it is called at all. In the
    // second row it is called and returns false, so the state must end at done: left at running,
    // it would promise a pass that never comes. The last two rows never reach the launcher, so
    // launchWorks has no effect there.
    struct Case { int before; bool launchWorks; bool launches; int after; };
    const Case cases[] = {
        { WarmupState::idle,    true,  true,  WarmupState::running },
        { WarmupState::idle,    false, true,  WarmupState::done },
        { WarmupState::running, true,  false, WarmupState::running },
        { WarmupState::done,    true,  false, WarmupState::done },
    };

    for (const auto& c : cases)
    {
        WarmupState::state.store (c.before);
        int launches = 0;
        // The job is dropped without being run, so the state seen below is the work of
        // startFontWarmup alone.
        startFontWarmup ([&] (std::function<void()> job)
        {
            ++launches;
            EXPECT_TRUE (job != nullptr);
            return c.launchWorks;
        });

        EXPECT_EQ (launches, c.launches ? 1 : 0) << "from state " << c.before;
        EXPECT_EQ (WarmupState::state.load(), c.after) << "from state " << c.before;
        EXPECT_EQ (isWarmupRunning(), c.after == WarmupState::running);
        EXPECT_EQ (isWarmupDone(), c.after == WarmupState::done);
    }
}

TEST_F (WarmupStateMachine, ThePassMovesOnlyRunningToDone)
{
    // Calling the pass from idle must leave idle, so that a later start can still launch; only a
    // pass that was announced as running may report done.
    for (auto [before, after] : { std::pair { (int) WarmupState::idle, (int) WarmupState::idle },
                                  std::pair { (int) WarmupState::running, (int) WarmupState::done },
                                  std::pair { (int) WarmupState::done, (int) WarmupState::done } })
    {
        WarmupState::state.store (before);
        warmGlyphCaches();
        EXPECT_EQ (WarmupState::state.load(), after) << "from state " << before;
    }
}

TEST_F (WarmupStateMachine, TheLaunchedJobIsThePass)
{
    WarmupState::state.store (WarmupState::idle);
    std::function<void()> launched;
    startFontWarmup ([&] (std::function<void()> job) { launched = std::move (job); return true; });
    ASSERT_TRUE (launched != nullptr);
    EXPECT_TRUE (isWarmupRunning());

    launched();
    EXPECT_TRUE (isWarmupDone());
}

// A job whose thread only gets to run after every other holder has gone still draws the set it
// was started for: it neither builds a new set (which would reset the state to idle) nor lets
// go of its share before the pass is over, and it ends done.
TEST (WarmupLateJob, KeepsTheSetItWasStartedForAndEndsDone)
{
    ASSERT_TRUE (fontstest::waitUntilFontSetIsGone());

    std::function<void()> launched;
    const Fonts* startedFor = nullptr;
    {
        auto holder = makeSharedFonts();
        startedFor = &Fonts::get();
        // The new set has put the state at idle; from any other state the start below would not
        // call the launcher and there would be no job to keep.
        ASSERT_EQ (WarmupState::state.load(), (int) WarmupState::idle);
        startFontWarmup ([&] (std::function<void()> job) { launched = std::move (job); return true; });
        ASSERT_TRUE (launched != nullptr);
    }

    // Every holder but the job's own is gone; the set must still be the same one.
    {
        const juce::SharedResourcePointer<Fonts> probe;
        EXPECT_EQ (&probe.get(), startedFor);
        // One reference is the probe's and one the job's. Had the set gone, the probe would have
        // built a new one and counted 1, even if it landed at the same address.
        EXPECT_EQ (probe.getReferenceCount(), 2);
    }
    EXPECT_TRUE (isWarmupRunning());

    // Moved rather than copied, so no copy stays behind in this scope that could keep a share of
    // the set and hold up the last wait.
    std::thread worker (std::move (launched));
    worker.join();

    EXPECT_TRUE (isWarmupDone());
    EXPECT_TRUE (fontstest::waitUntilFontSetIsGone());
}

TEST_F (WarmupStateMachine, TheStatusIsWrittenOnlyByTheFirstPassOfTheProcess)
{
    // An earlier test in the same process may already have run a pass, so the empty status can
    // only be checked while the flag is still unset.
    if (! WarmupState::statusWritten.load())
    {
        EXPECT_EQ (readPreloadStatus(), juce::String());
    }

    warmGlyphCaches();
    EXPECT_TRUE (WarmupState::statusWritten.load());
    EXPECT_EQ (readPreloadStatus(), "not macOS");

    {
        // The inner scope frees the lock before the pass and the read below. A SpinLock is not
        // re-entrant: taking it again on this thread would spin forever.
        const juce::SpinLock::ScopedLockType sl (WarmupState::statusLock);
        WarmupState::status = "left alone";
    }
    warmGlyphCaches();
    EXPECT_EQ (readPreloadStatus(), "left alone");

    // The flag stays set, so no later pass would write the text again; it is put back by hand for
    // whatever reads it next.
    const juce::SpinLock::ScopedLockType sl (WarmupState::statusLock);
    WarmupState::status = "not macOS";
}

TEST (WarmupText, SampleAndMarksDecodeToTheirCharacters)
{
    const auto sample = juce::String (warmupText::sample) + fromUtf8 (warmupText::sampleMarks);
    EXPECT_TRUE (sample.startsWith ("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 "));
    EXPECT_TRUE (sample.endsWith (juce::String::fromUTF8 (" \xc2\xb7 \xe2\x80\x93 \xe2\x80\x94 \xe2\x88\x92 \xe2\x80\xa6")));
    // The last three bytes, e2 80 a6, carry the bits 0010 000000 100110, which is 0x2026: one
    // character, not three.
    EXPECT_EQ (sample.getLastCharacter(), (juce::juce_wchar) 0x2026);

    const auto marks = fromUtf8 (warmupText::extraMarks);
    // Counts characters, not bytes: the one at index 2 takes two bytes in UTF-8, those at 0 and 4
    // take three. It also guards the indexing below.
    ASSERT_EQ (marks.length(), 5);
    EXPECT_EQ (marks[0], (juce::juce_wchar) 0x25be);
    EXPECT_EQ (marks[2], (juce::juce_wchar) 0x00e9);
    EXPECT_EQ (marks[4], (juce::juce_wchar) 0x2713);

    EXPECT_FLOAT_EQ (warmupHeights[0], 7.5f);
    EXPECT_FLOAT_EQ (warmupHeights[16], 22.0f);
    for (int i = 1; i < 17; ++i)
        EXPECT_LT (warmupHeights[i - 1], warmupHeights[i]);
}

//==============================================================================
TEST (WarmupWithProcessors, OnlyTheFirstProcessorOfASetStartsAPass)
{
    ASSERT_TRUE (fontstest::waitUntilFontSetIsGone());

    auto first = std::make_unique<VX03AudioProcessor>();
    // Not compared with running, because the pass has its own thread and may already be done by
    // now.
    EXPECT_NE (WarmupState::state.load(), (int) WarmupState::idle);
    auto* set = &Fonts::get();

    // A second instance while the pass may still run shares the set and resets nothing.
    auto second = std::make_unique<VX03AudioProcessor>();
    EXPECT_NE (WarmupState::state.load(), (int) WarmupState::idle);
    EXPECT_EQ (&Fonts::get(), set);

    ASSERT_TRUE (fontstest::waitForWarmupToEnd());
    EXPECT_TRUE (isWarmupDone());

    auto third = std::make_unique<VX03AudioProcessor>();
    EXPECT_TRUE (isWarmupDone());
    EXPECT_EQ (&Fonts::get(), set);
}

TEST (WarmupWithProcessors, ANewSetAfterEveryHolderHasGoneGetsANewPass)
{
    ASSERT_TRUE (fontstest::waitUntilFontSetIsGone());

    // Declared outside the block so that the font, and the typeface it refers to, outlive the old
    // set. The old address then cannot be reused, which makes the pointer comparison below
    // meaningful.
    juce::Font oldFont;
    {
        VX03AudioProcessor processor;
        ASSERT_TRUE (fontstest::waitForWarmupToEnd());
        oldFont = Fonts::makeFont (12.0f, 0, 0.0f);
    }
    ASSERT_TRUE (fontstest::waitUntilFontSetIsGone());

    // As the old set's pass left it; only a new set may take it back to idle.
    WarmupState::state.store (WarmupState::done);
    auto firstHolder = makeSharedFonts();
    // Checked before the processor exists, since its constructor moves the state on from idle.
    EXPECT_EQ (WarmupState::state.load(), (int) WarmupState::idle);

    VX03AudioProcessor processor;
    EXPECT_NE (WarmupState::state.load(), (int) WarmupState::idle);
    EXPECT_NE (Fonts::get().getTypeface (0).get(), oldFont.getTypefacePtr().get());
    EXPECT_TRUE (fontstest::waitForWarmupToEnd());
    EXPECT_TRUE (isWarmupDone());
}

TEST (WarmupWithProcessors, AProcessorDestroyedAtOnceWaitsForThePassAndEndsCleanly)
{
    ASSERT_TRUE (fontstest::waitUntilFontSetIsGone());

    auto lines = std::make_shared<juce::MemoryOutputStream>();
    {
        VX03AudioProcessor processor;
        EXPECT_TRUE (isWarmupRunning() || isWarmupDone());
        // Attached while the processor is still alive, so that the lines its destructor writes are
        // caught.
        processor.getTrace()->attachStream (std::make_unique<CollectingStream> (lines));
    }

    // The destructor's bounded wait outlasts the pass here, so it saw the pass end.
    EXPECT_TRUE (isWarmupDone());
    EXPECT_TRUE (fontstest::waitUntilFontSetIsGone());

    const auto text = lines->toString();
    const auto start = text.indexOf ("closing: processor destructor starts");
    const auto wait = text.indexOf ("closing: font warm-up wait ");
    const auto body = text.indexOf ("closing: destructor body done (members go next; 'trace end' is the last line)");
    const auto end = text.indexOf ("trace end (plug-in closed");
    // indexOf gives -1 for a missing line. With start at 0 or more, each strict comparison
    // therefore proves both that the line is there and that it comes after the one before.
    EXPECT_GE (start, 0);
    EXPECT_GT (wait, start);
    EXPECT_GT (body, wait);
    EXPECT_GT (end, body);
    // trimEnd drops the final line break; otherwise the text after the last one would be empty.
    EXPECT_TRUE (text.trimEnd().fromLastOccurrenceOf ("\n", false, false).contains ("trace end"));
}

TEST (WarmupWithProcessors, APassStillRunningWhenTheProcessorGivesUpEndsOnItsOwn)
{
    ASSERT_TRUE (fontstest::waitUntilFontSetIsGone());

    // A pass that has not got going yet: the processor finds it running and starts none.
    auto holder = makeSharedFonts();
    std::function<void()> job;
    // Returning true without running the job leaves the state at running for as long as the test
    // likes, so the processor's wait below has to run out.
    startFontWarmup ([&] (std::function<void()> j) { job = std::move (j); return true; });
    ASSERT_TRUE (job != nullptr);

    auto lines = std::make_shared<juce::MemoryOutputStream>();
    {
        VX03AudioProcessor processor;
        processor.getTrace()->attachStream (std::make_unique<CollectingStream> (lines));
    }
    EXPECT_TRUE (isWarmupRunning());
    EXPECT_TRUE (lines->toString().contains ("closing: font warm-up wait "));
    EXPECT_TRUE (lines->toString().contains ("trace end"));

    // The processor is gone; the pass needs nothing of it.
    job();
    EXPECT_TRUE (isWarmupDone());
    // The job variable is still in scope here, so the set can only go if the finished pass has let
    // go of its own share.
    holder.reset();
    EXPECT_TRUE (fontstest::waitUntilFontSetIsGone());
}
