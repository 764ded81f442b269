// The meters' ballistics: one pure step per timer tick over what the processor gathered.
#pragma once

#include "processor/MeterAccumulator.h"

namespace vx03ui
{

/** What the editor's meters carry from one timer tick to the next. Levels in dBFS, lift and
    gain reduction in dB, the VU needle in VU, holds and counts in ticks.
*/
struct MeterTickState
{
    // Peaks with their fall, the history curves and the input hold.
    float gainReduction = 0.0f;
    float inputPeak = -120.0f;
    float outputPeak = -120.0f;
    float inputCurve = -120.0f;
    float outputCurve = -120.0f;
    float inputHold = -120.0f;
    int inputHoldTicks = 0;    // saturates just past the hold time
    int quietTicks = 0;        // saturates at the count that means no audio

    // Needles and LEDs.
    float liftLevel = 0.0f;
    float liftNeedle = 0.0f;
    float grNeedle = 0.0f;
    float vuLevel = -120.0f;   // RMS of the right meter's source, dBFS + 3.01
    float vuNeedle = -20.0f;
    int liftLedHold = 0;
    int leftLedHold = 0;
    int rightLedHold = 0;

    static constexpr int holdTicks = 90;           // the input hold stays this long, then falls
    static constexpr int quietTicksForSilence = 90;
    static constexpr int ledTicks = 30;

    /** Audio counts as present until 90 ticks in a row have had an input peak at or below
        -70 dBFS.
    */
    bool audioPresent() const noexcept { return quietTicks < quietTicksForSilence; }
};

/** A peak hold: a level at or above the hold takes it and restarts the count; otherwise the
    hold stays for 90 ticks and from the 91st falls by fallPerTick a tick, never below the
    level. The count stops at 91, which is all the rule needs.
*/
void stepPeakHold (float level, float& hold, int& ticks, float fallPerTick) noexcept;

/** One timer tick of the meters, from what the processor gathered since the last tick:
    lift and gain reduction smoothed, peaks falling 0.6 dB per tick and their curves, the input
    hold (90 ticks, then 0.5 dB per tick), quiet detection, the VU level from the louder
    channel's RMS, the needles and the 30-tick LED holds. compressorIn sends the lift and
    gain-reduction needles toward their levels (toward 0 while it is out); sourceIsInput makes
    the right meter follow the input instead of the output. Non-finite values taken count as
    silence (peaks) or as nothing (lift, gain reduction, sums).
*/
void stepMeters (MeterTickState& state, const vx03::MeterSnapshot& taken, bool compressorIn, bool sourceIsInput = false) noexcept;

/** The timer's revealed-tick counter runs modulo this period, a common multiple of its
    cadences (every 6th, every 2nd and every 5th tick), so it never overflows and every
    cadence keeps its step across the wrap.
*/
constexpr int tickCyclePeriod = 30;

constexpr int nextTickCount (int n) noexcept
{
    return n >= 0 && n < tickCyclePeriod - 1 ? n + 1 : 0;
}

} // namespace vx03ui
