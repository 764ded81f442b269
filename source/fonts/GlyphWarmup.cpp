// The background glyph warm-up and its process-wide state.
#include "GlyphWarmup.h"

#include "Fonts.h"

namespace vx03ui
{

std::atomic<int> WarmupState::state { WarmupState::idle };
juce::String WarmupState::status;
juce::SpinLock WarmupState::statusLock;
std::atomic<bool> WarmupState::statusWritten { false };

namespace warmupText
{
    const char* const sample = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 +-.,:;%/()[]&'!?#=<>";
    // A blank before each of U+00B7, U+2013, U+2014, U+2212 and U+2026.
    const char* const sampleMarks = " \xc2\xb7 \xe2\x80\x93 \xe2\x80\x94 \xe2\x88\x92 \xe2\x80\xa6";
    // U+25BE, U+00E9 and U+2713.
    const char* const extraMarks = "\xe2\x96\xbe \xc3\xa9 \xe2\x9c\x93";
}

const float warmupHeights[17] = { 7.5f, 8.5f, 9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 11.5f, 12.0f,
                                  13.0f, 13.5f, 14.0f, 14.5f, 15.0f, 17.0f, 20.0f, 22.0f };

namespace
{
    void markWarmupDone()
    {
        int expected = WarmupState::running;
        WarmupState::state.compare_exchange_strong (expected, WarmupState::done);
    }

    void drawLine (juce::Graphics& g, const juce::String& text, const juce::Font& font)
    {
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, juce::Rectangle<int> (0, 0, 640, 48), juce::Justification::centredLeft, false);
    }
}

void startFontWarmup()
{
    startFontWarmup ([] (std::function<void()> job)
    {
        return juce::Thread::launch (juce::Thread::Priority::low, std::move (job));
    });
}

void startFontWarmup (const std::function<bool (std::function<void()>)>& launch)
{
    if (WarmupState::state.load() != WarmupState::idle)
        return;

    // JUCE creates its glyph cache on first use without a lock: create it here, before a
    // second thread can draw. Done before leaving idle, since a set made here resets the state.
    {
        const juce::SharedResourcePointer<Fonts> holder;
        juce::Image image (juce::Image::ARGB, 8, 8, true, juce::NativeImageType());
        juce::Graphics g (image);
        drawLine (g, "A", Fonts::makeFont (6.0f, 0, 0.0f));
    }

    int expected = WarmupState::idle;
    if (! WarmupState::state.compare_exchange_strong (expected, WarmupState::running))
        return;

    // juce::Thread::launch (JUCE 7) releases the new thread's start lock after the thread has
    // been let go, and a detached thread deletes itself (and that lock) when its job ends. The
    // job therefore waits until launch has returned.
    //
    // The job takes its share of the fonts here, on the launching thread: a job that only starts
    // after every processor has gone still draws the set it was started for, instead of building
    // a new one (which would reset the state) on its own thread. It lets go of that share before
    // it reports done, and touches nothing of the processor that started it.
    auto gate = std::make_shared<juce::WaitableEvent> (true);
    auto share = std::make_shared<juce::SharedResourcePointer<Fonts>>();
    const bool launched = launch != nullptr && launch ([gate, share] () mutable
    {
        gate->wait (-1);
        drawWarmupPass();
        share.reset();
        markWarmupDone();
    });
    gate->signal();

    if (! launched)
        WarmupState::state.exchange (WarmupState::done);
}

void warmGlyphCaches()
{
    drawWarmupPass();
    markWarmupDone();
}

void drawWarmupPass()
{
    // Keeps the set alive to the end of the pass even when every processor and editor goes;
    // the pass's holder, image and texts are all gone when it returns.
    const juce::SharedResourcePointer<Fonts> holder;

    if (! WarmupState::statusWritten.exchange (true))
    {
        juce::String text ("not macOS");
        const juce::SpinLock::ScopedLockType sl (WarmupState::statusLock);
        WarmupState::status.swapWith (text);
    }

    juce::Image image (juce::Image::ARGB, 640, 48, true, juce::NativeImageType());
    const auto sample = juce::String (warmupText::sample) + fromUtf8 (warmupText::sampleMarks);

    {
        juce::Graphics g (image);
        drawLine (g, fromUtf8 (warmupText::extraMarks), Fonts::makeFont (11.0f, 1, 0.0f));
    }

    const auto upperSample = sample.toUpperCase();

    for (auto h : warmupHeights)
    {
        juce::Graphics g (image);
        drawLine (g, sample, Fonts::makeFont (h, 0, 0.0f));
        drawLine (g, sample, Fonts::makeFont (h, 1, 0.0f));
        drawLine (g, sample, Fonts::makeFont (h, 2, 0.0f));
        drawLine (g, upperSample, Fonts::makeFont (h, 2, 0.08f));
        drawLine (g, sample, Fonts::makeFontFromSlot (h, 1, 0.0f));
        drawLine (g, sample, Fonts::makeFontFromSlot (h, 0, 0.0f));
    }
}

bool isWarmupRunning()
{
    return WarmupState::state.load() == WarmupState::running;
}

bool isWarmupDone()
{
    return WarmupState::state.load() == WarmupState::done;
}

juce::String readPreloadStatus()
{
    const juce::SpinLock::ScopedLockType sl (WarmupState::statusLock);
    return WarmupState::status;
}

} // namespace vx03ui
