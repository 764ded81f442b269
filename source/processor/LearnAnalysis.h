// LEARN's proposal of a threshold and a floor from the level histogram.
#pragma once

#include <optional>

namespace vx03
{
struct LearnProposal
{
    float thresholdDb = 0.0f;
    float floorDb = 0.0f;
};

/** Proposes a threshold and a floor (dBFS) from a 96-bin level histogram, bin i holding the
    detector levels from i - 96 dBFS. Nothing is proposed for fewer than 200 entries. */
std::optional<LearnProposal> analyseLearnHistogram (const int (&bins)[96]) noexcept;

} // namespace vx03
