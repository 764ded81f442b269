// The undo history of parameter gestures.
#include "ParamUndo.h"

#include <cmath>

namespace quor
{
ParamUndo::ParamUndo (juce::AudioProcessor& o, const juce::AudioProcessorParameter* excluded)
    : owner (o)
{
    for (auto* p : owner.getParameters())
        if (p != excluded)
            tracked.push_back (p);

    snapshot.reserve (tracked.size());

    for (auto* p : tracked)
        p->addListener (this);
}

ParamUndo::~ParamUndo()
{
    poster.cancelPendingUpdate();

    for (auto* p : tracked)
        p->removeListener (this);
}

void ParamUndo::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || applying)
        return;

    // Runs under the parameter's listener lock: nothing below may allocate or free.
    if (gestureIsStarting)
    {
        if (openGestures++ == 0 && ! commitPending)
        {
            if (clearRequested.exchange (false))
                dropHistoryBeforeNextStep = true;

            snapshot.clear();
            for (auto* p : tracked)
                snapshot.push_back (p->getValue());
        }
        return;
    }

    if (openGestures == 0)
        return;

    if (--openGestures == 0)
    {
        // Also re-posts when a commit already ran while this gesture was still open, so a
        // pending group never waits for the next undo to be recorded. Triggers coalesce.
        commitPending = true;
        poster.triggerAsyncUpdate();
    }
}

void ParamUndo::honourClearRequest()
{
    if (clearRequested.exchange (false))
    {
        openGestures = 0;
        commitPending = false;
        dropHistoryBeforeNextStep = false;
        snapshot.clear();
        undoManager.clearUndoHistory();
    }
    else if (dropHistoryBeforeNextStep)
    {
        dropHistoryBeforeNextStep = false;
        undoManager.clearUndoHistory();
    }
}

void ParamUndo::commit()
{
    if (! commitPending || openGestures > 0)
        return;

    commitPending = false;

    // A restore during the group: the group belongs to the replaced state.
    if (clearRequested.exchange (false))
    {
        dropHistoryBeforeNextStep = false;
        snapshot.clear();
        undoManager.clearUndoHistory();
        return;
    }

    if (dropHistoryBeforeNextStep)
    {
        dropHistoryBeforeNextStep = false;
        undoManager.clearUndoHistory();
    }

    std::vector<Change> changes;

    if (! tracked.empty() && snapshot.size() == tracked.size())
    {
        for (size_t i = 0; i < tracked.size(); ++i)
        {
            const auto now = tracked[i]->getValue();

            // A NaN difference fails the comparison and counts as no change.
            if (std::abs (now - snapshot[i]) > changeThreshold)
                changes.push_back ({ (int) i, snapshot[i], now });
        }
    }

    snapshot.clear();

    if (changes.empty())
        return;

    undoManager.beginNewTransaction();
    undoManager.perform (new Step (*this, std::move (changes)));
}

void ParamUndo::apply (const std::vector<Change>& changes, bool useAfter)
{
    const juce::ScopedValueSetter<bool> raised (applying, true);

    for (const auto& c : changes)
    {
        if (! juce::isPositiveAndBelow (c.index, (int) tracked.size()))
            continue;

        auto* p = tracked[(size_t) c.index];
        p->beginChangeGesture();
        p->setValueNotifyingHost (useAfter ? c.after : c.before);
        p->endChangeGesture();
    }
}

bool ParamUndo::undo()
{
    honourClearRequest();
    commit();
    return undoManager.undo();
}

bool ParamUndo::redo()
{
    honourClearRequest();
    commit();
    return undoManager.redo();
}

bool ParamUndo::Step::perform()
{
    // The parameters already hold the after values when the step is recorded.
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }

    owner.apply (changes, true);
    return true;
}

bool ParamUndo::Step::undo()
{
    owner.apply (changes, false);
    return true;
}

} // namespace quor
