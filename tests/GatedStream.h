#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vx03test
{
/** A stream whose writes wait at a gate until it opens, so that a test can keep a writer
    (and whatever lock the writer holds) parked inside a write. */
struct GatedStream : juce::OutputStream
{
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int waiting = 0;
        juce::String text;

        bool waitForWriter (std::chrono::seconds timeout = std::chrono::seconds (10))
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, timeout, [this] { return waiting > 0; });
        }

        void release()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            open = true;
            changed.notify_all();
        }

        juce::String written()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return text;
        }
    };

    explicit GatedStream (std::shared_ptr<Gate> g) : gate (std::move (g)) {}

    bool write (const void* data, size_t numBytes) override
    {
        std::unique_lock<std::mutex> lock (gate->mutex);
        ++gate->waiting;
        gate->changed.notify_all();
        gate->changed.wait (lock, [this] { return gate->open; });
        --gate->waiting;
        gate->text += juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes);
        return true;
    }
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return 0; }

    std::shared_ptr<Gate> gate;
};
} // namespace vx03test
