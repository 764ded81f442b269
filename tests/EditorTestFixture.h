#pragma once

#include "EditorTestSupport.h"
#include "TraceCapture.h"

#include "editor/PluginEditor.h"
#include "fonts/GlyphWarmup.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace editortest
{

/** Holds the glyph warm-up as still running; restores it and the reveal clock afterwards. */
struct WarmupHeldRunning
{
    WarmupHeldRunning()  { vx03ui::WarmupState::state = vx03ui::WarmupState::running; }
    ~WarmupHeldRunning()
    {
        vx03ui::WarmupState::state = vx03ui::WarmupState::done;
        VX03AudioProcessorEditor::millisecondClock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    }
};

/** A processor whose glyph warm-up has finished, and editors opened on it the way a host
    opens them (through createEditorIfNeeded), without any desktop window. */
class EditorFixture : public PaletteFixture
{
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();

        for (int i = 0; i < 600 && vx03ui::isWarmupRunning(); ++i)
            juce::Thread::sleep (5);
        ASSERT_TRUE (vx03ui::isWarmupDone());
    }

    /** Closes an editor as a host's wrapper does: the processor hears of it first. */
    using EditorPtr = std::unique_ptr<VX03AudioProcessorEditor, std::function<void (VX03AudioProcessorEditor*)>>;

    EditorPtr openEditor()
    {
        auto* editor = dynamic_cast<VX03AudioProcessorEditor*> (processor->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);

        return EditorPtr (editor, [owner = processor.get()] (VX03AudioProcessorEditor* e)
        {
            owner->editorBeingDeleted (e);
            delete e;
        });
    }

    static void tick (VX03AudioProcessorEditor& editor)   { editor.timerCallback(); }

    static juce::Image render (juce::Component& component)
    {
        Canvas canvas (component.getWidth(), component.getHeight());
        component.paintEntireComponent (canvas.g, false);
        return canvas.image;
    }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    float plain (const char* id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    void setPlain (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // Before the processor, so that its trace writes here.
    TraceCapture trace;
    std::unique_ptr<VX03AudioProcessor> processor = std::make_unique<VX03AudioProcessor>();
};

/** The fixture with one editor open, closed again after the test. */
class OpenEditorFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = openEditor();
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        EditorFixture::TearDown();
    }

    EditorPtr editor;
};

//==============================================================================
// An editor on the (virtual) display, driven through its window as the system drives it.

inline bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

inline void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Puts the editor in a window of its own, as a host's plug-in window holds it. */
inline void showOnDesktop (juce::Component& editor)
{
    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    pump (50);
}

/** Where target's centre lies in its top-level window. */
inline juce::Point<float> centreIn (juce::Component& top, juce::Component& target)
{
    return top.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
}

/** One mouse event through the window, as the windowing system delivers it. */
inline void mouseThroughWindow (juce::Component& top, juce::Point<float> at, juce::ModifierKeys buttons = {})
{
    top.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis());
}

inline void clickThroughWindow (juce::Component& top, juce::Point<float> at)
{
    mouseThroughWindow (top, at);
    mouseThroughWindow (top, at, juce::ModifierKeys::leftButtonModifier);
    mouseThroughWindow (top, at);
}

/** The desktop's windows other than those in before. */
inline std::vector<juce::Component*> newDesktopWindows (const std::vector<juce::Component*>& before)
{
    std::vector<juce::Component*> result;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (std::find (before.begin(), before.end(), desktop.getComponent (i)) == before.end())
            result.push_back (desktop.getComponent (i));

    return result;
}

inline std::vector<juce::Component*> desktopWindows()
{
    return newDesktopWindows ({});
}

} // namespace editortest
