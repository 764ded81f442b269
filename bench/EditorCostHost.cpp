// A small host for the editor's running cost: loads a .vst3 bundle through JUCE's VST3
// hosting, shows its editor in a window at a given width (or none), optionally feeds it a
// steady sine from an audio thread of its own, lets it settle and then reports the CPU time
// the process (and its message and audio threads) spent over a window of wall time.
//
// Usage: vx03_editor_cost <bundle.vst3> [--width W] [--tone dBFS] [--no-editor]
//                         [--settle s] [--measure s] [--xserver-pid PID]
// Prints one line of figures, each in % of one core.

#include "X11Support.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// User plus system time of another process (the X server), in seconds; -1 if unreadable.
double processCpuSeconds (int pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
    juce::StringArray fields;
    fields.addTokens (afterName, " ", {});

    // Fields 14 and 15 of the whole line (utime, stime) are 12 and 13 after the name.
    if (fields.size() < 13)
        return -1.0;

    return (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
}

void pump (double seconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::roundToInt (seconds * 1000.0));
}

// Blocks of a sine, one every block's worth of wall time, as a sound card's callback would
// ask for them; its own CPU time is kept for the report.
class ToneFeeder
{
public:
    ToneFeeder (juce::AudioPluginInstance& p, float peakDb, double rate, int block)
        : plugin (p), amplitude (std::pow (10.0f, peakDb / 20.0f)), sampleRate (rate), blockSize (block),
          thread ([this] { run(); })
    {
    }

    ~ToneFeeder()
    {
        stop = true;
        thread.join();
    }

    double cpuSecondsSoFar() const noexcept { return cpu.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        double phase = 0.0;
        const auto step = 2.0 * juce::MathConstants<double>::pi * 997.0 / sampleRate;

        while (! stop)
        {
            for (int i = 0; i < blockSize; ++i, phase += step)
            {
                const auto x = amplitude * (float) std::sin (phase);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            phase = std::fmod (phase, 2.0 * juce::MathConstants<double>::pi);

            plugin.processBlock (buffer, midi);
            cpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& plugin;
    const float amplitude;
    const double sampleRate;
    const int blockSize;
    std::atomic<bool> stop { false };
    std::atomic<double> cpu { 0.0 };
    std::thread thread;
};

struct Options
{
    juce::String bundle;
    int width = 760;
    bool editor = true;
    bool tone = false;
    float toneDb = -36.0f;
    double settleSeconds = 3.0;
    double measureSeconds = 10.0;
    int xServerPid = 0;
};

bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto value = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (arg == "--width")            o.width = value().getIntValue();
        else if (arg == "--tone")        { o.tone = true; o.toneDb = value().getFloatValue(); }
        else if (arg == "--no-editor")   o.editor = false;
        else if (arg == "--settle")      o.settleSeconds = value().getDoubleValue();
        else if (arg == "--measure")     o.measureSeconds = value().getDoubleValue();
        else if (arg == "--xserver-pid") o.xServerPid = value().getIntValue();
        else if (o.bundle.isEmpty() && ! arg.startsWith ("--")) o.bundle = arg;
        else return false;
    }
    return o.bundle.isNotEmpty() && o.width > 0 && o.measureSeconds > 0.0;
}

int run (const Options& o)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (o.bundle).getFullPathName());
    if (found.isEmpty())
    {
        std::fprintf (stderr, "no plug-in in %s\n", o.bundle.toRawUTF8());
        return 1;
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found.getFirst(), rate, block, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", o.bundle.toRawUTF8(), error.toRawUTF8());
        return 1;
    }
    plugin->prepareToPlay (rate, block);

    juce::DocumentWindow window ("editor cost", juce::Colours::black, 0);
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    if (o.editor)
    {
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::fprintf (stderr, "the plug-in made no editor\n");
            return 1;
        }
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        pump (0.3);

        // As a host resizes the view when its window's corner is dragged.
        editor->setSize (o.width, juce::roundToInt (o.width * 540.0 / 760.0));
    }

    std::unique_ptr<ToneFeeder> feeder;
    if (o.tone)
        feeder = std::make_unique<ToneFeeder> (*plugin, o.toneDb, rate, block);

    // The message loop blocks until an event or a timer is due, as a host's does; the only
    // wake-ups of this program's own are the two that start and end the measurement.
    struct Start { double wallMs, process, message, audio, server; } start {};
    juce::String report;

    juce::Timer::callAfterDelay (juce::roundToInt (o.settleSeconds * 1000.0), [&]
    {
        start = { juce::Time::getMillisecondCounterHiRes(), cpuSeconds (CLOCK_PROCESS_CPUTIME_ID),
                  cpuSeconds (CLOCK_THREAD_CPUTIME_ID), feeder != nullptr ? feeder->cpuSecondsSoFar() : 0.0,
                  o.xServerPid > 0 ? processCpuSeconds (o.xServerPid) : -1.0 };

        juce::Timer::callAfterDelay (juce::roundToInt (o.measureSeconds * 1000.0), [&]
        {
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - start.wallMs) / 1000.0;
            const auto percent = [wall] (double seconds) { return 100.0 * seconds / wall; };
            const auto process = percent (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - start.process);
            const auto message = percent (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - start.message);
            const auto audio = feeder != nullptr ? percent (feeder->cpuSecondsSoFar() - start.audio) : 0.0;

            report << "width " << (editor != nullptr ? editor->getWidth() : 0)
                   << (o.tone ? " tone " + juce::String (o.toneDb, 1) + " dBFS" : juce::String (" idle"))
                   << ": process " << juce::String (process, 2) << " % (message thread " << juce::String (message, 2)
                   << " %, audio thread " << juce::String (audio, 2) << " %, other threads "
                   << juce::String (process - message - audio, 2) << " %)";

            if (start.server >= 0.0)
                report << ", X server " << juce::String (percent (processCpuSeconds (o.xServerPid) - start.server), 2) << " %";

            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    std::printf ("%s\n", report.toRawUTF8());

    feeder.reset();
    if (editor != nullptr)
    {
        window.clearContentComponent();
        editor.reset();
    }
    plugin->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s <bundle.vst3> [--width W] [--tone dBFS] [--no-editor] "
                              "[--settle s] [--measure s] [--xserver-pid PID]\n", argv[0]);
        return 2;
    }

    installXErrorReporter();
    juce::ScopedJuceInitialiser_GUI juce;
    return run (options);
}
