/*
 * Tests the undo history that groups parameter gestures into steps. Most behaviour is covered by a
 * table of small scripts: run() plays each one on a fresh processor, then the step counts and two
 * parameter values are compared. Gestures are recorded as they happen, but they become a step at a
 * later commit, which pump() lets run, so where a script pumps decides what merges. The remaining
 * tests use the history directly for multi-parameter steps, the tracked set, the size limits and
 * destruction with a commit pending.
 */
#include "StateTestHelpers.h"

using namespace vx03test;
namespace ids = vx03::ids;

namespace
{
enum class Do { begin, set, end, pump, undo, redo, dragElsewhere, restore };

// The id is needed for begin, set, end and dragElsewhere, where run() uses it to find the
// parameter; the other kinds leave it null. The value is in the parameter's own units, such as dB
// or %, not 0..1.
struct Op
{
    Do what;
    const char* id = nullptr;
    float value = 0.0f;
};

Op begin (const char* id) { return { Do::begin, id }; }
Op set (const char* id, float v) { return { Do::set, id, v }; }
Op end (const char* id) { return { Do::end, id }; }
Op dragElsewhere (const char* id, float v) { return { Do::dragElsewhere, id, v }; }
const Op pumpOp { Do::pump };
const Op undoOp { Do::undo };
const Op redoOp { Do::redo };
const Op restoreOp { Do::restore };

// Values { 10, 11, 12 } give five operations: begin, three sets, end. No pump is added, so a case
// that wants the step committed must append one.
std::vector<Op> dragOps (const char* id, std::initializer_list<float> values)
{
    std::vector<Op> ops { begin (id) };
    for (auto v : values)
        ops.push_back (set (id, v));
    ops.push_back (end (id));
    return ops;
}

// A braced list cannot be an operand of +, which is why the cases spell out std::vector<Op> around
// theirs.
std::vector<Op> operator+ (std::vector<Op> a, const std::vector<Op>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The step counts are what can still be undone and redone after the whole script. The name is used
// in failure traces and not as a test name, so it may contain spaces.
struct GestureCase
{
    const char* name;
    std::vector<Op> ops;
    int undoSteps;
    int redoSteps;
    float upRange; // dB at the end
    float upMix;   // % at the end
};

// upRange starts at 8 dB and upMix at 100 %.
const GestureCase gestureCases[] = {
    { "a drag is one step", dragOps (ids::upRange, { 10, 11, 12 }) + std::vector<Op> { pumpOp }, 1, 0, 12, 100 },
    { "a drag back to its start is none", dragOps (ids::upRange, { 12, 8 }) + std::vector<Op> { pumpOp }, 0, 0, 8, 100 },
    { "overlapping gestures merge",
      { begin (ids::upRange), begin (ids::upMix), set (ids::upRange, 12), set (ids::upMix, 50),
        end (ids::upRange), end (ids::upMix), pumpOp }, 1, 0, 12, 50 },
    { "a group before the commit ran merges",
      dragOps (ids::upRange, { 12 }) + dragOps (ids::upMix, { 50 }) + std::vector<Op> { pumpOp }, 1, 0, 12, 50 },
    { "groups after a commit are separate",
      dragOps (ids::upRange, { 12 }) + std::vector<Op> { pumpOp } + dragOps (ids::upMix, { 50 }) + std::vector<Op> { pumpOp },
      2, 0, 12, 50 },
    { "bypass is not tracked", dragOps (ids::bypass, { 1 }) + std::vector<Op> { pumpOp }, 0, 0, 8, 100 },
    { "bypass in a group leaves the rest",
      dragOps (ids::bypass, { 1 }) + dragOps (ids::upRange, { 12 }) + std::vector<Op> { pumpOp }, 1, 0, 12, 100 },
    { "gestures from other threads are ignored",
      { dragElsewhere (ids::upRange, 12), pumpOp }, 0, 0, 12, 100 },
    { "an end without a begin is ignored",
      std::vector<Op> { end (ids::upRange), pumpOp } + dragOps (ids::upMix, { 50 }) + std::vector<Op> { pumpOp }, 1, 0, 8, 50 },
    { "undo right after a drag undoes it",
      dragOps (ids::upRange, { 12 }) + std::vector<Op> { undoOp }, 0, 1, 8, 100 },
    { "undo and redo are not recorded",
      dragOps (ids::upRange, { 12 }) + std::vector<Op> { pumpOp, undoOp, pumpOp, redoOp, pumpOp }, 1, 0, 12, 100 },
    { "a new step cuts redo",
      dragOps (ids::upRange, { 12 }) + std::vector<Op> { pumpOp, undoOp } + dragOps (ids::upMix, { 50 })
          + std::vector<Op> { pumpOp }, 1, 0, 8, 50 },
    { "a commit that finds a gesture open is followed by another",
      dragOps (ids::upRange, { 12 }) + std::vector<Op> { begin (ids::upMix), pumpOp, set (ids::upMix, 50), end (ids::upMix), pumpOp },
      1, 0, 12, 50 },
    { "a restore clears the history",
      dragOps (ids::upRange, { 12 }) + std::vector<Op> { pumpOp, restoreOp, undoOp }, 0, 0, 8, 100 },
    { "a group pending at a restore is dropped",
      dragOps (ids::upRange, { 12 }) + std::vector<Op> { restoreOp, pumpOp }, 0, 0, 8, 100 },
    { "the first edit after a restore is undoable",
      dragOps (ids::upRange, { 12 }) + std::vector<Op> { pumpOp, restoreOp } + dragOps (ids::upMix, { 50 })
          + std::vector<Op> { pumpOp }, 1, 0, 8, 50 },
};

void run (VX03AudioProcessor& proc, const std::vector<Op>& ops, const juce::MemoryBlock& defaults)
{
    for (const auto& op : ops)
    {
        switch (op.what)
        {
            case Do::begin: param (proc, op.id).beginChangeGesture(); break;
            // The host-facing call takes a normalised value, so the script's plain units are
            // converted first.
            case Do::set:   param (proc, op.id).setValueNotifyingHost (param (proc, op.id).convertTo0to1 (op.value)); break;
            case Do::end:   param (proc, op.id).endChangeGesture(); break;
            case Do::pump:  pump(); break;
            // The result is ignored because a script may undo with nothing left, as after a
            // restore; the step counts show the outcome.
            case Do::undo:  proc.getUndo()->undo(); break;
            case Do::redo:  proc.getUndo()->redo(); break;
            case Do::dragElsewhere: dragOnOtherThread (proc, op.id, op.value); break;
            case Do::restore: restore (proc, defaults); break;
        }
    }
}
} // namespace

TEST (ParamUndo, GestureSequences)
{
    // Saved from an untouched processor, so a restore brings upRange back to 8 and upMix to 100.
    const auto defaults = save (*std::make_unique<VX03AudioProcessor>());

    for (const auto& c : gestureCases)
    {
        SCOPED_TRACE (c.name);
        VX03AudioProcessor proc;
        // Case "a new step cuts redo", traced: the drag to 12 is committed, undo returns to 8 and
        // leaves one redo step, then the upMix drag commits and drops it, giving 1 undo, 0 redo, 8
        // and 50.
        run (proc, c.ops, defaults);

        EXPECT_EQ (undoSteps (proc), c.undoSteps);
        EXPECT_EQ (redoSteps (proc), c.redoSteps);
        EXPECT_FLOAT_EQ (plain (proc, ids::upRange), c.upRange);
        EXPECT_FLOAT_EQ (plain (proc, ids::upMix), c.upMix);
    }
}

TEST (ParamUndo, UndoAndRedoMoveEveryParameterOfAStep)
{
    VX03AudioProcessor proc;
    // Three drags with no pump between them merge into one step. The intermediate 10 is not a stop
    // of its own: undo goes straight to 8 and redo to 12.
    drag (proc, ids::upRange, { 10, 12 });
    drag (proc, ids::colour, { 2 });
    drag (proc, ids::bypass, { 1 });
    pump();
    ASSERT_EQ (undoSteps (proc), 1);

    EXPECT_TRUE (proc.getUndo()->undo());
    EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 8);  // the value at the start of the drag
    EXPECT_FLOAT_EQ (plain (proc, ids::colour), 1);
    EXPECT_FLOAT_EQ (plain (proc, ids::bypass), 1);   // never part of a step

    EXPECT_TRUE (proc.getUndo()->redo());
    EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 12); // the value at its end
    EXPECT_FLOAT_EQ (plain (proc, ids::colour), 2);

    EXPECT_FALSE (proc.getUndo()->redo());
    EXPECT_TRUE (proc.getUndo()->undo());
    EXPECT_FALSE (proc.getUndo()->undo());
    EXPECT_FLOAT_EQ (plain (proc, ids::upRange), 8);
}

TEST (ParamUndo, TracksEveryParameterButBypassInHostOrder)
{
    VX03AudioProcessor proc;
    const auto& tracked = proc.getUndo()->getTracked();
    // Fatal, because the loop below derives its indices from this size.
    ASSERT_EQ (tracked.size(), (size_t) ids::numParameters - 1);

    const auto& all = proc.juce::AudioProcessor::getParameters();
    // Bypass sits at index 12 of the host's list, so tracked entry 11 matches 11 but entry 12
    // matches 13. Adding or moving a parameter ahead of bypass means changing this number.
    for (size_t i = 0; i < tracked.size(); ++i)
        EXPECT_EQ (tracked[i], all[(int) (i < 12 ? i : i + 1)]);
}

TEST (ParamUndo, HistoryLimits)
{
    // With 28 units a step, 1071 steps take 29988 and fit, while 1072 would take 30016, so the
    // oldest goes. With 268 units, 30000 would hold just 111 steps, but the minimum of 200 wins.
    struct Limit { int steps; bool everyParameter; int kept; };

    // 30000 units, at least 200 steps: a one-change step is 28 units, a 21-change step 268.
    for (auto limit : { Limit { 1072, false, 1071 }, Limit { 250, true, 200 } })
    {
        SCOPED_TRACE (limit.steps);
        VX03AudioProcessor proc;
        auto& undo = *proc.getUndo();

        for (int s = 0; s < limit.steps; ++s)
        {
            // A drag that ends where it began makes no step, so the normalised value alternates to
            // make each round a real change.
            const float v = (s % 2 == 0) ? 0.9f : 0.1f;
            for (auto* p : undo.getTracked())
            {
                p->beginChangeGesture();
                p->setValueNotifyingHost (v);
                p->endChangeGesture();
                if (! limit.everyParameter)
                    break;
            }
            // Commits directly instead of pumping; without it the rounds would merge into one
            // group.
            undo.commit();
        }

        EXPECT_EQ (undoSteps (proc), limit.kept);
    }
}

TEST (ParamUndo, CommitInFlightWhenTheProcessorGoesDoesNothing)
{
    {
        // The inner scope destroys the processor while the commit from the drag is still pending,
        // so the pump must stay outside it.
        VX03AudioProcessor proc;
        drag (proc, ids::upRange, { 12 });
    }
    pump(); // must not touch the destroyed history
    SUCCEED();
}
