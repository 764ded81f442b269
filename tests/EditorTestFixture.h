#pragma once

#include "EditorTestSupport.h"
#include "TraceCapture.h"

#include "editor/PluginEditor.h"
#include "fonts/GlyphWarmup.h"

#include <functional>
#include <memory>

namespace editortest
{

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

    // Before the processor, so that its trace writes here.
    TraceCapture trace;
    std::unique_ptr<VX03AudioProcessor> processor = std::make_unique<VX03AudioProcessor>();
};

} // namespace editortest
