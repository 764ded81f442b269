/*
 * Installs a stream factory whose streams append what they are given to one shared, mutex-guarded
 * text buffer, which a test reads back as lines, messages or a flush count. A capture must exist
 * before the trace it is to hear. Each reader takes its own copy under the lock, so writing may go
 * on meanwhile.
 */
#pragma once

#include "processor/diagnostics/StartupTrace.h"

#include <memory>
#include <mutex>

// Collects every line that traces constructed while it lives write, even after those traces
// (and the streams they own) are gone.
class TraceCapture
{
public:
    TraceCapture()
    {
        // The lambda holds the sink itself, not `this`, so a stream that outlives the capture
        // still has a valid buffer.
        quordiag::StartupTrace::setStreamFactory ([sink = sink] { return std::make_unique<Stream> (sink); });
    }

    ~TraceCapture() { quordiag::StartupTrace::setStreamFactory ({}); }

    juce::StringArray lines() const
    {
        std::lock_guard<std::mutex> lock (sink->mutex);
        // Without the trim, the last newline would add an empty line.
        return juce::StringArray::fromLines (sink->text.trimEnd());
    }

    juce::String text() const
    {
        std::lock_guard<std::mutex> lock (sink->mutex);
        return sink->text;
    }

    int flushes() const
    {
        std::lock_guard<std::mutex> lock (sink->mutex);
        return sink->flushes;
    }

    // The message part of each line, without the time prefix.
    juce::StringArray messages() const
    {
        juce::StringArray result;
        // "    12.3 ms  heard" gives "heard"; a line without the marker gives an empty string.
        for (auto& line : lines())
            result.add (line.fromFirstOccurrenceOf (" ms  ", false, false));
        return result;
    }

private:
    struct Sink
    {
        std::mutex mutex;
        juce::String text;
        int flushes = 0;
    };

    struct Stream : juce::OutputStream
    {
        explicit Stream (std::shared_ptr<Sink> s) : sink (std::move (s)) {}
        void flush() override { std::lock_guard<std::mutex> lock (sink->mutex); ++sink->flushes; }
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return 0; }
        bool write (const void* data, size_t numBytes) override
        {
            std::lock_guard<std::mutex> lock (sink->mutex);
            sink->text += juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes);
            return true;
        }
        std::shared_ptr<Sink> sink;
    };

    std::shared_ptr<Sink> sink = std::make_shared<Sink>();
};
