// The meters' ballistics: one pure step per timer tick over what the processor gathered.
#include "MeterTick.h"

#include <algorithm>
#include <cmath>

namespace vx03ui
{

namespace
{
    constexpr float silentDb = vx03::MeterSnapshot::silentDb;

    float smooth (float value, float target, float factor) noexcept
    {
        return value + (target - value) * factor;
    }

    // Quick to rise, slow to fall.
    float smoothLevel (float value, float target) noexcept
    {
        return smooth (value, target, target > value ? 0.55f : 0.1f);
    }

    float finiteOr (float value, float fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    float peakTaken (float db) noexcept
    {
        return std::max (finiteOr (db, silentDb), silentDb);
    }

    int ledHold (int hold, bool lit) noexcept
    {
        return lit ? MeterTickState::ledTicks : std::max (hold - 1, 0);
    }
}

void stepPeakHold (float level, float& hold, int& ticks, float fallPerTick) noexcept
{
    if (level >= hold)
    {
        hold = level;
        ticks = 0;
        return;
    }

    ticks = std::min (std::max (ticks, 0) + 1, MeterTickState::holdTicks + 1);
    if (ticks > MeterTickState::holdTicks)
        hold = std::max (hold - fallPerTick, level);
}

void stepMeters (MeterTickState& s, const vx03::MeterSnapshot& taken, bool compressorIn, bool sourceIsInput) noexcept
{
    const auto g = finiteOr (taken.gainReductionDb, 0.0f);
    const auto l = finiteOr (taken.liftPeakDb, 0.0f);
    s.liftLevel = smoothLevel (s.liftLevel, l);

    const auto pi = peakTaken (taken.inputPeakDb);
    const auto po = peakTaken (taken.outputPeakDb);
    s.gainReduction = smoothLevel (s.gainReduction, g);

    s.inputPeak = std::max (s.inputPeak - 0.6f, pi);
    s.outputPeak = std::max (s.outputPeak - 0.6f, po);
    s.inputCurve = smooth (s.inputCurve, s.inputPeak, 0.3f);
    s.outputCurve = smooth (s.outputCurve, s.outputPeak, 0.3f);

    stepPeakHold (s.inputPeak, s.inputHold, s.inputHoldTicks, 0.5f);

    s.quietTicks = pi > -70.0f ? 0 : std::min (s.quietTicks + 1, MeterTickState::quietTicksForSilence);

    // The RMS of the louder channel over every frame since the last tick, plus 3.01 dB so that
    // a sine reads its peak level. No frames (or sums that are not finite) leave it as it was.
    if (taken.hasSamples())
    {
        const auto meanSquare = taken.louderMeanSquare (sourceIsInput);
        if (std::isfinite (meanSquare))
            s.vuLevel = (float) (10.0 * std::log10 (std::max (meanSquare, 1.0e-12)) + 3.01);
    }

    s.grNeedle = smooth (s.grNeedle, compressorIn ? s.gainReduction : 0.0f, 0.23f);
    s.liftNeedle = smooth (s.liftNeedle, compressorIn ? s.liftLevel : 0.0f, 0.23f);
    s.liftLedHold = ledHold (s.liftLedHold, s.liftLevel > 15.0f);

    // 0 VU stands at -18 dBFS; the needle rests at -24 VU without audio and stops at +6.
    const auto vu = s.vuLevel + 18.0f;
    const auto target = ! s.audioPresent() || vu < -24.0f ? -24.0f : std::min (6.0f, vu);
    s.vuNeedle = smooth (s.vuNeedle, target, 0.23f);

    s.leftLedHold = ledHold (s.leftLedHold, s.gainReduction > 15.0f);
    s.rightLedHold = ledHold (s.rightLedHold, (sourceIsInput ? pi : po) > -1.0f);
}

} // namespace vx03ui
