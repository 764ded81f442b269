// The undo history of parameter gestures.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <vector>

namespace quor
{
/**
    Undo history of parameter gestures.

    Listens to the gestures of every parameter of a processor but one, merges gestures that
    overlap or follow each other before their group has been recorded, and records one undo
    step per group holding every parameter whose normalised value moved by more than 1e-6.
    Undo and redo set the recorded values as ordinary host gestures, which are not recorded.

    Everything runs on the message thread except requestClear(); gestures from any other
    thread are ignored. The gesture callback runs while JUCE holds the parameter's listener
    lock, which the audio thread also takes under host automation, so that path neither
    allocates nor frees: the snapshot buffer is reserved up front and commits are posted
    through a member AsyncUpdater.
*/
class ParamUndo : private juce::AudioProcessorParameter::Listener
{
public:
    struct Change
    {
        int index;    // position in the tracked list
        float before; // normalised
        float after;  // normalised
    };

    /** Tracks every parameter of the processor's flat list except `excluded` (may be null). */
    ParamUndo (juce::AudioProcessor& owner, const juce::AudioProcessorParameter* excluded);
    ~ParamUndo() override;

    /** Turns a closed, pending group into a step. Message thread. */
    void commit();

    /** Sets the listed parameters to their after (or before) values as host gestures,
        without recording them. Message thread. */
    void apply (const std::vector<Change>& changes, bool useAfter);

    /** Drops every recorded step and any group still pending at the next commit, undo or
        redo. Any thread. */
    void requestClear() noexcept { clearRequested.store (true); }

    /** Each first honours a pending clear, then commits, then undoes or redoes one step.
        Returns false when there was no step. Message thread. */
    bool undo();
    bool redo();

    /** Runs fn with recording suspended when called on the message thread; elsewhere gestures
        are ignored anyway and fn just runs. */
    template <typename Fn>
    void withoutRecording (Fn&& fn)
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
        {
            fn();
            return;
        }

        const juce::ScopedValueSetter<bool> suspend (applying, true);
        fn();
    }

    const std::vector<juce::AudioProcessorParameter*>& getTracked() const noexcept { return tracked; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    static constexpr float changeThreshold = 1.0e-6f;
    static constexpr int maxUnits = 30000;
    static constexpr int minTransactions = 200;

private:
    struct Step : public juce::UndoableAction
    {
        Step (ParamUndo& o, std::vector<Change> c) : owner (o), changes (std::move (c)) {}

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override { return 12 * (int) changes.size() + 16; }

        ParamUndo& owner;
        std::vector<Change> changes; // ascending tracked order, never empty
        bool skipFirstPerform = true;
    };

    struct CommitPoster : public juce::AsyncUpdater
    {
        explicit CommitPoster (ParamUndo& o) : owner (o) {}
        void handleAsyncUpdate() override { owner.commit(); }
        ParamUndo& owner;
    };

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void honourClearRequest();

    juce::AudioProcessor& owner;
    std::vector<juce::AudioProcessorParameter*> tracked;
    std::vector<float> snapshot; // capacity reserved for every tracked parameter
    int openGestures = 0;
    bool commitPending = false;
    bool applying = false;
    // A clear taken up when a new group opened: the old steps go when that group is
    // committed (or at the next undo/redo), so the group itself survives the clear.
    bool dropHistoryBeforeNextStep = false;
    juce::UndoManager undoManager { maxUnits, minTransactions };
    std::atomic<bool> clearRequested { false };
    CommitPoster poster { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamUndo)
};

} // namespace quor
