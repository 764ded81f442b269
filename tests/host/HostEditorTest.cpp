#include "HostFixture.h"

#include <malloc.h>

#include <cstdlib>
#include <vector>

// X11Support.cpp
bool grabScreenArea (int x, int y, int width, int height, unsigned int* argb);
bool clickScreenAt (int x, int y);
int countShownTopLevelWindows();

// The plug-in's editor as a host shows it: created through the VST3 view, embedded in a
// window on the (virtual) display, resized, closed and reopened.

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** A host's plug-in window: the editor as the content of a desktop window. */
struct PluginWindow
{
    explicit PluginWindow (juce::AudioPluginInstance& plugin)
        : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
    }

    ~PluginWindow()
    {
        window.clearContentComponent();
    }

    juce::DocumentWindow window { "Quor ZE-1", juce::Colours::black, 0 };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
{
    auto plugin = HostedPlugin::load();
    if (plugin != nullptr)
        plugin->prepareToPlay (48000.0, 512);
    return plugin;
}

void processBlocks (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.3f * std::sin ((float) i * 0.05f));
        plugin.processBlock (buffer, midi);
    }
}

/** What the display shows where component is. */
juce::Image grab (juce::Component& component)
{
    const auto area = component.getScreenBounds();
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    std::vector<unsigned int> pixels ((size_t) area.getWidth() * (size_t) area.getHeight());

    if (! grabScreenArea (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels.data()))
        return {};

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));

    return image;
}

/** Pumps until the plug-in's own window shows its light panel where the editor's dark
    background was (the reveal), for at most 2 s; returns what the display shows then. */
juce::Image waitForPanel (juce::Component& editor)
{
    const auto panel = juce::Point<int> (12, 300);
    juce::Image shown;

    for (int i = 0; i < 40; ++i)
    {
        pump (50);
        shown = grab (editor);
        if (shown.isValid() && shown.getPixelAt (panel.x, panel.y).getBrightness() > 0.6f)
            break;
    }

    return shown;
}

juce::File buildFolder()
{
    if (const auto* env = std::getenv ("VX03_SHEET_DIR"))
        return juce::File (env);

    // build/tests/vx03_host_tests_artefacts/Release/vx03_host_tests
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
               .getParentDirectory().getParentDirectory().getParentDirectory().getParentDirectory();
}

size_t bytesInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
} // namespace

class HostEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display; run under xvfb-run";
    }
};

TEST_F (HostEditor, FreshInstanceOpensAtTheDesignSize)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    PluginWindow host (*plugin);
    ASSERT_NE (host.editor, nullptr);
    pump (300);

    EXPECT_TRUE (host.window.isOnDesktop());
    EXPECT_TRUE (host.editor->isShowing());
    EXPECT_EQ (host.editor->getWidth(), 760);
    EXPECT_EQ (host.editor->getHeight(), 540);
    EXPECT_EQ (host.window.getContentComponent(), host.editor.get());

    // The plug-in's own window is embedded in the host's and shows its panel within the
    // reveal's wait.
    const auto panel = juce::Point<int> (12, 300);
    const auto background = juce::Colour (0xff222428);
    const auto shown = waitForPanel (*host.editor);

    ASSERT_TRUE (shown.isValid());
    EXPECT_GT (shown.getPixelAt (panel.x, panel.y).getBrightness(), 0.6f) << shown.getPixelAt (panel.x, panel.y).toDisplayString (true);
    EXPECT_NE (shown.getPixelAt (panel.x, panel.y), background);

    const auto file = buildFolder().getChildFile ("host-editor.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (shown, out)) << file.getFullPathName();
}

TEST_F (HostEditor, ReopensAtTheWidthItWasGivenAndRestoresItFromTheState)
{
    juce::MemoryBlock state;
    {
        auto plugin = loadPrepared();
        ASSERT_NE (plugin, nullptr);
        {
            PluginWindow host (*plugin);
            ASSERT_NE (host.editor, nullptr);
            pump (200);

            // The host resizes the view, as dragging its window's corner would.
            host.editor->setSize (1140, 810);
            pump (200);
            EXPECT_EQ (host.editor->getWidth(), 1140);
            EXPECT_EQ (host.editor->getHeight(), 810);
        }
        pump (100);

        PluginWindow again (*plugin);
        ASSERT_NE (again.editor, nullptr);
        EXPECT_EQ (again.editor->getWidth(), 1140);
        EXPECT_EQ (again.editor->getHeight(), 810);
        pump (100);

        plugin->getStateInformation (state);
    }

    auto restored = loadPrepared();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    pump (100);

    PluginWindow host (*restored);
    ASSERT_NE (host.editor, nullptr);
    pump (200);
    EXPECT_EQ (host.editor->getWidth(), 1140);
    EXPECT_EQ (host.editor->getHeight(), 810);
}

TEST_F (HostEditor, OpeningAndClosingTwentyTimesKeepsNothingBehind)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    const auto openAndClose = [&]
    {
        PluginWindow host (*plugin);
        ASSERT_NE (host.editor, nullptr);
        processBlocks (*plugin, 4);
        pump (40);
        EXPECT_EQ (host.editor->getWidth(), 760);
    };

    // The first openings fill caches (glyphs, images, the logo's drawable) that then stay.
    for (int i = 0; i < 5; ++i)
        openAndClose();
    pump (100);
    const auto before = bytesInUse();

    for (int i = 0; i < 20; ++i)
        openAndClose();
    pump (100);
    const auto after = bytesInUse();

    // An open editor (host and plug-in side) holds about 130 kB; the total settles within
    // 50 kB after the first openings.
    EXPECT_LT ((double) after, (double) before + 256.0 * 1024.0)
        << "before " << before << " bytes, after " << after;
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
}

TEST_F (HostEditor, InstanceCanGoStraightAfterItsOpenEditor)
{
    for (int round = 0; round < 3; ++round)
    {
        auto plugin = loadPrepared();
        ASSERT_NE (plugin, nullptr);

        auto host = std::make_unique<PluginWindow> (*plugin);
        ASSERT_NE (host->editor, nullptr);
        processBlocks (*plugin, 8);
        pump (round * 30);   // closed before, around and after the reveal

        // A host closing a project: the window, then at once the instance, with nothing in
        // between for the message loop to run.
        host.reset();
        plugin.reset();
        pump (200);
    }
}

TEST_F (HostEditor, ClosingTheEditorAndTheInstanceWithThePresetMenuOpenLeavesNoMenuBehind)
{
    // A second instance in the same project keeps the plug-in's framework running, so
    // nothing is cleaned up for it when the first instance goes.
    auto other = loadPrepared();
    ASSERT_NE (other, nullptr);

    const auto windowsBefore = countShownTopLevelWindows();
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    const auto openWithMenu = [&]
    {
        auto host = std::make_unique<PluginWindow> (*plugin);
        EXPECT_NE (host->editor, nullptr);
        EXPECT_TRUE (host->editor != nullptr && waitForPanel (*host->editor).isValid());
        EXPECT_EQ (countShownTopLevelWindows(), windowsBefore + 1);

        // A click on the preset box (464, 470, 232 x 24 in the 760 px design) opens the
        // plug-in's menu, a window of its own on the display.
        const auto box = host->editor->getScreenPosition() + juce::Point<int> (464 + 116, 470 + 12);
        EXPECT_TRUE (clickScreenAt (box.x, box.y)) << "no XTEST extension on this display";

        for (int i = 0; i < 20 && countShownTopLevelWindows() < windowsBefore + 2; ++i)
            pump (25);
        EXPECT_EQ (countShownTopLevelWindows(), windowsBefore + 2);
        return host;
    };

    // The editor closes with its menu open; the instance stays.
    openWithMenu().reset();
    pump (200);
    EXPECT_EQ (countShownTopLevelWindows(), windowsBefore);

    // A host closing a project: the window, then at once the instance.
    auto host = openWithMenu();
    host.reset();
    plugin.reset();
    pump (200);
    EXPECT_EQ (countShownTopLevelWindows(), windowsBefore);

    other.reset();
    pump (100);
}
