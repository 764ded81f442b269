// The background glyph warm-up and its process-wide state.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>

namespace vx03ui
{

/** Process-wide state of the background glyph warm-up, shared by every plug-in instance. */
struct WarmupState
{
    enum : int { idle = 0, running = 1, done = 2 };

    /** Moved to idle only by the font set's constructor, idle to running only by
        startFontWarmup, running to done only by a failed launch or the end of a pass.
    */
    static std::atomic<int> state;

    /** Guarded by statusLock; written once per process, by the first pass. */
    static juce::String status;
    static juce::SpinLock statusLock;
    static std::atomic<bool> statusWritten;
};

/** UTF-8 literals drawn by the warm-up pass. */
namespace warmupText
{
    extern const char* const sample;
    extern const char* const sampleMarks;
    /** The marks drawn once before the sample: two symbols and an accented letter. */
    extern const char* const extraMarks;
}

/** The heights in pixels the pass draws at, in drawing order. */
extern const float warmupHeights[17];

/** Starts the warm-up on a low-priority thread when the state is idle; when the thread cannot
    be started the state goes straight to done, so that nobody waits for it.
*/
void startFontWarmup();

/** The same, with the thread launch replaced: it returns false when it could not start the job,
    and must not run the job before it has returned (the job waits for that).
*/
void startFontWarmup (const std::function<bool (std::function<void()>)>& launch);

/** One warm-up pass: draws the sample texts in every face and slot into a private image and then
    moves the state from running to done. Holds its own share of the font set throughout and
    touches nothing else but WarmupState.
*/
void warmGlyphCaches();

/** The drawing of one pass, without the state change; its own share of the font set, its image
    and its texts are all released when it returns.
*/
void drawWarmupPass();

bool isWarmupRunning();
bool isWarmupDone();
juce::String readPreloadStatus();

} // namespace vx03ui
