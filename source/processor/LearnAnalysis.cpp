// LEARN's proposal of a threshold and a floor from the level histogram.
#include "LearnAnalysis.h"

#include <algorithm>
#include <cstdint>

namespace vx03
{
namespace
{
    constexpr int numBins = 96;
    constexpr int lastBin = numBins - 1;

    // A negative bin counts as empty; cast to unsigned it would become a huge count.
    std::uint64_t count (const int (&bins)[96], int bin) noexcept
    {
        return bins[bin] > 0 ? (std::uint64_t) bins[bin] : 0u;
    }

    // Both ends are inclusive and clipped to the histogram, so p02 - 1 may be passed even when p02
    // is 0.
    std::uint64_t sumOf (const int (&bins)[96], int first, int last) noexcept
    {
        std::uint64_t sum = 0;
        for (int i = std::max (first, 0); i <= std::min (last, lastBin); ++i)
            sum += count (bins, i);
        return sum;
    }

    // Finds the first bin where the running count reaches the given share, in whole numbers: of
    // 200 entries, 2 percent is reached at the fourth.
    int percentileBin (const int (&bins)[96], std::uint64_t total, std::uint64_t percent) noexcept
    {
        std::uint64_t running = 0;
        for (int i = 0; i < numBins; ++i)
        {
            running += count (bins, i);
            if (running * 100u >= total * percent)
                return i;
        }
        return lastBin;
    }
}

std::optional<LearnProposal> analyseLearnHistogram (const int (&bins)[96]) noexcept
{
    const std::uint64_t total = sumOf (bins, 0, lastBin);
    if (total < 200)
        return std::nullopt;

    const int p02 = percentileBin (bins, total, 2);
    const int p50 = percentileBin (bins, total, 50);
    const int p90 = percentileBin (bins, total, 90);

    // A wide spread takes 6 dB below the 90th percentile, a narrow one the median: p50 = 60 and
    // p90 = 80 give -22.
    int body = (p90 - p50 > 12) ? p90 - 102 : p50 - 96;
    body = std::clamp (body, -54, -12);

    const auto near = (double) sumOf (bins, p02 - 1, p02 + 2);
    const int a = p02 + 6;
    const int b = std::max (a, p90);
    const auto band = (double) sumOf (bins, a, b);
    // Scaled to four bins, the width of near: 450 entries over 45 bins give 40, so near must
    // exceed 100.
    const double bandAverage = band * 4.0 / (double) (b - a + 1);

    int candidate;
    if (near > 2.5 * bandAverage)
    {
        // The quietest levels form a cluster of their own: follow it up and sit 6 dB above it.
        int edge = p02;
        // Half of bandAverage is twice the band's mean per bin.
        while (edge < lastBin && (double) count (bins, edge + 1) > bandAverage / 2.0)
            ++edge;
        candidate = edge - 90;
    }
    else
    {
        candidate = std::max (body - 44, p02 - 104);
    }

    // Body -22 and candidate -66 give a floor of -66 and a threshold of -22.
    const int floorDb = std::max (std::min ({ body - 12, candidate, -20 }), -72);
    const int thresholdDb = std::max (floorDb + 12, body);
    return LearnProposal { (float) thresholdDb, (float) floorDb };
}

} // namespace vx03
