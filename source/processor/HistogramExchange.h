// Hands the level histogram from the audio thread to the message thread as one copy.
#pragma once

#include <atomic>
#include <cstdint>

namespace vx03
{
/**
    Hands a 96-bin histogram from one writer to readers on other threads as one consistent copy.
    The writer never waits (a sequence counter, odd while it writes); a reader retries until it
    sees the same even count before and after its copy.
*/
class HistogramExchange
{
public:
    static constexpr int numBins = 96;

    void publish (const int* bins) noexcept
    {
        const auto s = sequence.load (std::memory_order_relaxed);
        sequence.store (s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
        for (int i = 0; i < numBins; ++i)
            published[i].store (bins[i], std::memory_order_relaxed);
        sequence.store (s + 2, std::memory_order_release);
    }

    /** False only when every attempt overlapped a write. */
    bool read (int (&out)[numBins], int maxAttempts = 1000) const noexcept
    {
        for (int attempt = 0; attempt < maxAttempts; ++attempt)
        {
            const auto before = sequence.load (std::memory_order_acquire);
            if ((before & 1u) != 0)
                continue;
            for (int i = 0; i < numBins; ++i)
                out[i] = published[i].load (std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_acquire);
            if (sequence.load (std::memory_order_relaxed) == before)
                return true;
        }
        return false;
    }

private:
    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<int> published[numBins] {};
};

} // namespace vx03
