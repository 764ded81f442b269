// LEARN's request, six-second capture and result, shared by the editor and the audio thread.
#pragma once

#include "HistogramExchange.h"

#include <atomic>
#include <cstdint>

namespace vx03
{
/**
    LEARN's hand-over between the editor and the audio thread.

    The editor raises a request; the next processed block takes it and starts a capture of a
    given number of samples; when the capture has counted them, the audio thread keeps a copy
    of the histogram as it stood and marks the capture finished; the editor's timer takes that
    copy once. Nothing here waits or allocates.

    A restored state discards everything pending (from any thread): the request, a finished
    capture, and a running one, which the audio thread drops at its next block. A finished
    capture that races with the discard is refused when it is taken, so no proposal measured
    before a restore can be written over the restored values.
*/
class LearnCapture
{
public:
    static constexpr int numBins = HistogramExchange::numBins;

    // Editor ------------------------------------------------------------------------------
    void request() noexcept                      { requested.exchange (true); }
    bool isRequested() const noexcept            { return requested.load(); }
    bool isRunning() const noexcept              { return running.load(); }
    bool hasFinished() const noexcept            { return finished.load(); }

    /** The histogram of a finished capture, at most once per capture; false when none has
        finished since the last call, or when the finished one was discarded.
    */
    bool takeResult (int (&bins)[numBins]) noexcept
    {
        if (! finished.exchange (false))
            return false;
        if (discardPending.load())
            return false;
        return result.read (bins);
    }

    // Any thread ---------------------------------------------------------------------------
    /** Drops the request and any capture, running or finished. The flags are cleared before
        the discard is raised: a block that starts in between then finds no request to start
        a capture from, and one that finishes a capture in between has its result refused.
    */
    void discard() noexcept
    {
        requested.exchange (false);
        finished.exchange (false);
        running.exchange (false);
        discardPending.exchange (true);
    }

    // Audio thread -------------------------------------------------------------------------
    /** At the start of a block: drops what a discard asked to drop, then takes a request.
        True when a capture is to start (the caller empties its histogram, then calls start).
    */
    bool takeRequest() noexcept
    {
        if (discardPending.load())
        {
            finished.store (false);
            cancel();
            discardPending.exchange (false);
        }
        return requested.exchange (false);
    }

    void start (std::int64_t samples) noexcept
    {
        samplesLeft = samples;
        finished.store (false);
        capturing = true;
        running.store (true);
    }

    /** Counts a processed block. False when no capture runs. When the capture has all its
        samples, histogram (numBins values) is kept as its result and it finishes.
    */
    bool advance (int numSamples, const int* histogram) noexcept
    {
        if (! capturing)
            return false;

        samplesLeft -= numSamples;
        if (samplesLeft <= 0)
        {
            result.publish (histogram);
            capturing = false;
            running.store (false);
            finished.store (true);
        }
        return true;
    }

    /** Ends a running capture without a result; the request and a finished capture stay.
        Audio thread, or while no block is processed (a preparation).
    */
    void cancel() noexcept
    {
        samplesLeft = 0;
        capturing = false;
        running.store (false);
    }

private:
    std::atomic<bool> requested { false }, running { false }, finished { false };
    std::atomic<bool> discardPending { false };

    // The audio thread's own.
    bool capturing = false;
    std::int64_t samplesLeft = 0;

    HistogramExchange result;   // the histogram as the last capture left it
};

} // namespace vx03
