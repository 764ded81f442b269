// The processor's construction, lifetime and parameter layout.
#include "PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "fonts/GlyphWarmup.h"

// Builds the plug-in's processor and takes it down again. Construction makes the parameter tree
// from the shared table, keeps a pointer to each parameter's live value, then attaches the undo
// history and starts the font warm-up. Destruction detaches the history first, then waits a
// limited time for the warm-up, timing the closing steps in the trace. The bus and layout helpers
// run in the constructor's initialiser list, so they must not rely on members set later.
juce::AudioProcessor::BusesProperties VX03AudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

juce::AudioProcessorValueTreeState::ParameterLayout VX03AudioProcessor::createParameterLayout()
{
    return vx03::createParameterLayout();
}

VX03AudioProcessor::VX03AudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      trace (std::make_unique<quordiag::StartupTrace> ("VX-03")),
      parameters (*this, nullptr, "VX03", createParameterLayout())
{
    trace->log ("processor: parameters made");

    // Each pointer leads to the tree's own atomic, which holds the plain value, not the normalised
    // one: ratio at "8:1" reads 2. An ID the tree doesn't hold gives null.
    auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id); };
    inputValue       = raw (vx03::ids::input);
    outputValue      = raw (vx03::ids::output);
    weightValue      = raw (vx03::ids::weight);
    colourValue      = raw (vx03::ids::colour);
    attackValue      = raw (vx03::ids::attack);
    releaseValue     = raw (vx03::ids::release);
    ratioValue       = raw (vx03::ids::ratio);
    mixValue         = raw (vx03::ids::mix);
    sidechainValue   = raw (vx03::ids::sidechain);
    compressValue    = raw (vx03::ids::compress);
    gainModeValue    = raw (vx03::ids::gainMode);
    bypassValue      = raw (vx03::ids::bypass);
    thresholdValue   = raw (vx03::ids::threshold);
    modeValue        = raw (vx03::ids::mode);
    upThresholdValue = raw (vx03::ids::upThreshold);
    upFloorValue     = raw (vx03::ids::upFloor);
    upRangeValue     = raw (vx03::ids::upRange);
    upRatioValue     = raw (vx03::ids::upRatio);
    upFocusValue     = raw (vx03::ids::upFocus);
    upReleaseValue   = raw (vx03::ids::upRelease);
    upHpfValue       = raw (vx03::ids::upHpf);
    upMixValue       = raw (vx03::ids::upMix);

    // The cast succeeds because the bypass row is a toggle, built as an AudioParameterBool. As a
    // snappedToggle it would give null, and the history below would then track bypass too.
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (vx03::ids::bypass));

    // Must follow the tree's construction, since the history collects the processor's parameters
    // once, here.
    undo = std::make_unique<quor::ParamUndo> (*this, bypassParameter);

    fonts = vx03ui::makeSharedFonts();
    vx03ui::startFontWarmup();

    trace->log ("processor: constructed");
}

VX03AudioProcessor::~VX03AudioProcessor()
{
    lastClosingStepMs = juce::Time::getMillisecondCounterHiRes();
    if (trace != nullptr)
        trace->log ("closing: processor destructor starts");

    // The history's destructor removes its listener from every tracked parameter, so it must run
    // while they still exist.
    undo.reset();

    // At most 3 s; a pass still running after that holds its own share of the fonts.
    for (int i = 0; i < 300 && vx03ui::isWarmupRunning(); ++i)
        juce::Thread::sleep (10);
    // This time includes the undo teardown, as the clock was last set before it.
    logClosingStep ("font warm-up wait");

    if (trace != nullptr)
        trace->log ("closing: destructor body done (members go next; 'trace end' is the last line)");
}

// Logs the time since the previous mark, then moves the mark: 1000.0 to 1012.5 logs 12.5 ms.
void VX03AudioProcessor::logClosingStep (const juce::String& step)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (trace != nullptr)
        trace->log ("closing: " + step + " " + juce::String (now - lastClosingStepMs, 1) + " ms");
    lastClosingStepMs = now;
}

//==============================================================================
const juce::String VX03AudioProcessor::getName() const { return "Quor Compressor"; }

void VX03AudioProcessor::releaseResources() {}

double VX03AudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VX03AudioProcessor::acceptsMidi() const { return false; }
bool VX03AudioProcessor::producesMidi() const { return false; }
juce::AudioProcessorParameter* VX03AudioProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* VX03AudioProcessor::createEditor()
{
    trace->log ("editor: creating");
    // The caller takes ownership of the editor.
    auto* editor = new VX03AudioProcessorEditor (*this);
    trace->log ("editor: created");
    return editor;
}

bool VX03AudioProcessor::hasEditor() const { return true; }

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VX03AudioProcessor();
}
