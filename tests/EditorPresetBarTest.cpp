/*
 * Drives the preset bar of an open editor through its key callbacks, menu builder and menu-result
 * handler, and checks each outcome against the processor's preset index. Three numberings meet
 * here: preset p, with -1 for DEFAULT, is host program p + 1 and menu item p + 2, so preset 3 is
 * program 4 and item 5. The first group of tests calls the handlers directly. The second puts the
 * editor on the desktop, works the menu with simulated clicks and key presses, and is skipped
 * where there is no display; it counts desktop windows from a list taken before the editor is
 * shown.
 */
#include "EditorTestFixture.h"

using namespace editortest;
using Editor = VX03AudioProcessorEditor;

class EditorPresetBar : public OpenEditorFixture
{
protected:
    // The parameter keeps its default normalised to 0..1, so it is converted to plain units to be
    // comparable with what plain() returns.
    float defaultPlain (const char* id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }
};

//==============================================================================
TEST_F (EditorPresetBar, PrevAndNextStepAroundTheRingOfDefaultAndTheEightPresets)
{
    // The order is -1, 0, 1 up to 7, closed into a ring. The cases cover both ends in both
    // directions: NEXT from 7 wraps to DEFAULT and PREV from DEFAULT wraps to 7, with one ordinary
    // step each way from 3.
    const struct { int from; bool next; int to; } cases[] {
        { -1, true, 0 }, { 7, true, -1 }, { 3, true, 4 },
        { -1, false, 7 }, { 0, false, -1 }, { 3, false, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + (c.next ? " NEXT" : " PREV"));
        // Each case sets its own starting preset, so a failing case does not spoil the next one.
        processor->applyUpPreset (c.from);
        (c.next ? editor->nextKey : editor->prevKey).onClick();

        EXPECT_EQ (processor->getUpPreset(), c.to);
        // The program list has DEFAULT at index 0, hence the + 1: for preset -1 the box must show
        // the name of program 0.
        EXPECT_EQ (editor->presetWindow.getText(), processor->getProgramName (c.to + 1));
    }

    // The preset's values arrive with it.
    processor->applyUpPreset (-1);
    // One step from DEFAULT lands on preset 0, whose name and two of whose values are checked as
    // literals.
    editor->nextKey.onClick();
    EXPECT_EQ (editor->presetWindow.getText(), "Snare Body");
    EXPECT_NEAR (plain ("upRange"), 9.0f, 1e-4f);
    EXPECT_NEAR (plain ("upHpf"), 120.0f, 1e-4f);

    // Nine steps either way come back, through every state once.
    for (const auto next : { true, false })
    {
        // The walk goes on from preset 0, where the check above left it. Nine NEXT steps end on 0
        // again, so the PREV walk starts from the same place and both expected lists end in 0.
        std::vector<int> seen;
        for (int i = 0; i < 9; ++i)
        {
            (next ? editor->nextKey : editor->prevKey).onClick();
            seen.push_back (processor->getUpPreset());
        }

        const auto expected = next ? std::vector<int> { 1, 2, 3, 4, 5, 6, 7, -1, 0 }
                                   : std::vector<int> { -1, 7, 6, 5, 4, 3, 2, 1, 0 };
        EXPECT_EQ (seen, expected);
    }
}

TEST_F (EditorPresetBar, MenuListsDefaultAndTheEightPresetsWithTheCurrentOneTicked)
{
    for (int preset = -1; preset < 8; ++preset)
    {
        SCOPED_TRACE (preset);
        processor->applyUpPreset (preset);

        // The menu is built anew for each preset, because an item's tick is settled when the item
        // is added.
        const auto menu = editor->buildPresetMenu();
        EXPECT_EQ (menu.getNumItems(), 9);

        juce::PopupMenu::MenuItemIterator items (menu);
        // Item ids count from 1, since a JUCE menu reports 0 when it is dismissed without a
        // choice.
        int id = 0;
        int ticked = 0;

        while (items.next())
        {
            const auto& item = items.getItem();
            ++id;
            EXPECT_EQ (item.itemID, id);
            EXPECT_EQ (item.text, id == 1 ? juce::String ("DEFAULT") : processor->getProgramName (id - 1).toUpperCase());
            EXPECT_TRUE (item.isEnabled);
            EXPECT_FALSE (item.isSeparator || item.isSectionHeader || item.subMenu != nullptr);
            // Preset -1 ticks item 1 and preset 7 ticks item 9.
            EXPECT_EQ (item.isTicked, id == preset + 2);
            ticked += item.isTicked ? 1 : 0;
        }

        EXPECT_EQ (id, 9);
        EXPECT_EQ (ticked, 1);
    }

    // The box and the menu name a preset alike.
    processor->applyUpPreset (5);
    EXPECT_EQ (editor->presetWindow.getText().toUpperCase(), "BRASS & STRINGS");
}

TEST_F (EditorPresetBar, MenuResultAppliesThePresetItNames)
{
    // The preset is the item id minus 2, so item 9 gives 7 and item 1 gives -1, which is DEFAULT
    // and not a dismissal. Ids of 0 and below choose nothing and leave the preset as it was.
    const struct { int preset, itemId, presetAfter; } cases[] {
        { 3, 1, -1 },   // DEFAULT
        { -1, 2, 0 },
        { -1, 9, 7 },
        { 3, 0, 3 },    // dismissed
        { 3, -1, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.itemId);
        processor->applyUpPreset (c.preset);
        Editor::onPresetChosen (editor.get(), c.itemId);
        EXPECT_EQ (processor->getUpPreset(), c.presetAfter);
    }

    // DEFAULT resets the preset parameters and the box says so.
    processor->applyUpPreset (2);
    Editor::onPresetChosen (editor.get(), 1);
    EXPECT_NEAR (plain ("upRatio"), defaultPlain ("upRatio"), 1e-4f);
    EXPECT_NEAR (plain ("upRelease"), defaultPlain ("upRelease"), 1e-4f);
    EXPECT_EQ (editor->presetWindow.getText().toUpperCase(), "DEFAULT");

    // The preset already ticked is applied again, as host gestures.
    processor->applyUpPreset (2);
    // Moves upRange off the preset's 8.0, so that applying preset 2 once more has a change to
    // report. The listener is added after this, which keeps this change out of the log.
    setPlain ("upRange", 3.0f);
    GestureLog log;
    parameter ("upRange").addListener (&log);
    // Item 4 is preset 2, the one already current. The handler must not skip it as unchanged.
    Editor::onPresetChosen (editor.get(), 4);
    // The log is a local object and the parameter outlives it, so it has to be taken off the
    // parameter before the test ends.
    parameter ("upRange").removeListener (&log);
    EXPECT_EQ (log.events, "[v]");
    EXPECT_NEAR (plain ("upRange"), 8.0f, 1e-4f);

    // A result that arrives after its editor has gone changes nothing.
    Editor::onPresetChosen (nullptr, 5);
    // Item 5 would have selected preset 3, so a preset still at 2 shows that the result was
    // dropped.
    EXPECT_EQ (processor->getUpPreset(), 2);

    // A menu of host programs selects program id - 1 and lets the timer show it.
    editor->shownProgram = 3;
    Editor::onProgramChosen (editor.get(), 7);
    EXPECT_EQ (processor->getCurrentProgram(), 6);
    EXPECT_EQ (editor->shownProgram, -1);
    // Taken literally, 0 would select program -1. It counts as a dismissal instead, and program 6
    // stays.
    Editor::onProgramChosen (editor.get(), 0);
    EXPECT_EQ (processor->getCurrentProgram(), 6);
}

TEST_F (EditorPresetBar, BoxFollowsAProgramChangeMadeByTheHost)
{
    // Program 3 is preset 2 and so menu item 4. The box is read with no timer tick in between, so
    // it has to follow the change at once.
    processor->setCurrentProgram (3);
    EXPECT_EQ (editor->presetWindow.getText(), "Ghost Notes");

    const auto menu = editor->buildPresetMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    while (items.next())
        EXPECT_EQ (items.getItem().isTicked, items.getItem().itemID == 4) << items.getItem().itemID;
}

//==============================================================================
// The menu itself, in a window on the (virtual) display.

class EditorPresetMenuOnScreen : public EditorPresetBar
{
protected:
    // The skip returns before the base SetUp runs, so nothing is opened on a machine without a
    // display.
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display; run under xvfb-run";

        EditorPresetBar::SetUp();
        // Taken before the editor gets its window, which is why later checks expect this count
        // plus one while the editor is open.
        desktopBefore = desktopWindows();
        showOnDesktop (*editor);
        // The content is revealed from the editor's timer, which needs the message loop to run.
        // Until then the box is hidden and a click would not reach it.
        pump (50);
        ASSERT_TRUE (editor->contentRevealed);
    }

    /** Opens the menu with a click on the box and returns its window. */
    juce::Component* openMenu()
    {
        const auto windowsBefore = desktopWindows();
        clickThroughWindow (*editor, centreIn (*editor, editor->presetWindow));

        const auto opened = newDesktopWindows (windowsBefore);
        // An ASSERT cannot be used in a function that returns a value, so a wrong window count is
        // recorded here and null is returned for the caller to stop on.
        EXPECT_EQ (opened.size(), 1u);
        return opened.size() == 1 ? opened.front() : nullptr;
    }

    // Hands the keys straight to the menu component, so the tests do not depend on which window
    // the system gives the keyboard to.
    static void press (juce::Component& menu, int keyCode, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            menu.keyPressed (juce::KeyPress (keyCode));
    }

    std::vector<juce::Component*> desktopBefore;
};

TEST_F (EditorPresetMenuOnScreen, OpensUnderTheBoxInTheEditorsLookAndAppliesTheChosenItem)
{
    auto* opened = openMenu();
    ASSERT_NE (opened, nullptr);
    // Turns null when the menu is deleted, which lets the test check for deletion without touching
    // a dead pointer.
    juce::Component::SafePointer<juce::Component> menu (opened);

    EXPECT_TRUE (menu->isVisible());
    EXPECT_EQ (menu.getComponent(), juce::Component::getCurrentlyModalComponent());
    EXPECT_EQ (&menu->getLookAndFeel(), &editor->look);
    EXPECT_GE (menu->getWidth(), editor->presetWindow.getWidth());
    EXPECT_NEAR (menu->getX(), editor->presetWindow.getScreenX(), 12);
    EXPECT_GE (menu->getY(), editor->presetWindow.getScreenBounds().getBottom() - 1);
    EXPECT_GT (writeSheet (render (*menu), "preset-menu.png").getSize(), 2000);

    // The third item: the second preset.
    press (*menu, juce::KeyPress::downKey, 3);
    press (*menu, juce::KeyPress::returnKey);
    pump (100);

    EXPECT_EQ (processor->getUpPreset(), 1);
    EXPECT_EQ (editor->presetWindow.getText(), "Toms");
    EXPECT_EQ (menu.getComponent(), nullptr);
    EXPECT_EQ (desktopWindows().size(), desktopBefore.size() + 1);   // the editor's own window
}

TEST_F (EditorPresetMenuOnScreen, DismissedMenuChangesNothing)
{
    processor->applyUpPreset (4);
    // Applying preset 4 again would leave the index at 4, so the index alone could not show it.
    // This hand-set value has to survive as well.
    setPlain ("upRange", 3.0f);

    juce::Component::SafePointer<juce::Component> menu (openMenu());
    ASSERT_NE (menu, nullptr);
    // Highlights item 1, DEFAULT. If Escape took the highlighted item instead of dismissing the
    // menu, the preset would become -1.
    press (*menu, juce::KeyPress::downKey);
    press (*menu, juce::KeyPress::escapeKey);
    pump (100);

    EXPECT_EQ (menu.getComponent(), nullptr);
    EXPECT_EQ (processor->getUpPreset(), 4);
    EXPECT_NEAR (plain ("upRange"), 3.0f, 1e-4f);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (EditorPresetMenuOnScreen, PressDragAndReleaseOnTheBoxOpensNoMenu)
{
    auto& box = editor->presetWindow;
    const auto at = centreIn (*editor, box);

    mouseThroughWindow (*editor, at);
    mouseThroughWindow (*editor, at, juce::ModifierKeys::leftButtonModifier);
    // The drag ends 40 to the right of the centre, still inside the 232 wide box, so the release
    // over the box must not count as a click.
    mouseThroughWindow (*editor, at.translated (40.0f, 0.0f), juce::ModifierKeys::leftButtonModifier);
    mouseThroughWindow (*editor, at.translated (40.0f, 0.0f));
    pump (50);

    EXPECT_EQ (desktopWindows().size(), desktopBefore.size() + 1);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (EditorPresetMenuOnScreen, ClosingTheEditorAndTheInstanceWithTheMenuOpenLeavesNoMenuBehind)
{
    juce::Component::SafePointer<juce::Component> menu (openMenu());
    ASSERT_NE (menu, nullptr);
    ASSERT_EQ (&menu->getLookAndFeel(), &editor->look);
    const auto presetBefore = processor->getUpPreset();

    // The look is a member of the editor and goes with it, so a menu still pointing to it would
    // draw through a dead object.
    editor.reset();

    // Straight away, before the loop has run: the menu no longer shows nor draws with the
    // look that went with the editor.
    if (menu != nullptr)
    {
        EXPECT_FALSE (menu->isVisible());
        EXPECT_EQ (&menu->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    }

    pump (100);
    EXPECT_EQ (menu.getComponent(), nullptr);
    EXPECT_EQ (processor->getUpPreset(), presetBefore);

    // The processor goes after its editor, the order JUCE requires. The windows are then compared
    // one by one with the starting list, not just counted.
    processor.reset();
    pump (100);

    EXPECT_EQ (desktopWindows(), desktopBefore);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (EditorPresetMenuOnScreen, HoveredBoxBrightensItsNameAndChevron)
{
    editor->nextKey.onClick();   // a preset chosen: "Snare Body"
    auto& box = editor->presetWindow;

    const auto renderBox = [&] (bool hovered)
    {
        // The pointer itself moves there, and the window hears of it.
        const auto at = hovered ? centreIn (*editor, box) : juce::Point<float> (20.0f, 20.0f);
        juce::Desktop::getInstance().setMousePosition (editor->localPointToGlobal (at).toInt());
        mouseThroughWindow (*editor, at);
        pump (100);
        EXPECT_EQ (box.isMouseOver (false), hovered);
        return render (*editor);
    };

    const auto plainImage = renderBox (false);
    const auto hoveredImage = renderBox (true);
    EXPECT_GT (writeSheet (hoveredImage, "editor-preset-hover.png").getSize(), 20000);

    const auto boxArea = box.getBoundsInParent();   // the Content is at the design scale here

    // The hover lights the box and nothing else (the meters, which the timer moves, aside).
    const auto meters = editor->leftMeterArea.getUnion (editor->rightMeterArea).expanded (2.0f).getSmallestIntegerContainer();
    int changedOutside = 0;
    for (int y = 0; y < plainImage.getHeight(); ++y)
        for (int x = 0; x < plainImage.getWidth(); ++x)
            if (! boxArea.contains (x, y) && ! meters.contains (x, y))
                changedOutside += plainImage.getPixelAt (x, y) != hoveredImage.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (changedOutside, 0);
    // Text and lines are antialiased, so the brightest pixel of an area comes closest to the full
    // ink colour. The search starts from transparent black, which is also the result for an
    // all-black area.
    const auto brightest = [&] (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Colour best;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    };

    // The name: cream at alpha 235 at rest, cream brightened by 0.2 under the mouse.
    const auto text = boxArea.withTrimmedLeft (10).withWidth (80);
    // Alpha 235 lets about 8 % of the dark box through (1 - 235 / 255), so at rest red has an
    // upper limit instead of an exact value.
    EXPECT_LE (brightest (plainImage, text).getRed(), 243);
    EXPECT_TRUE (coloursNear (brightest (hoveredImage, text), vx03ui::cream.brighter (0.2f), 6));

    // The chevron: inkDim at rest, brightened with the name under the mouse (the Content paints
    // in the light set, whose ink would vanish on the dark box).
    const juce::Rectangle<int> chevron (boxArea.getRight() - 18, boxArea.getCentreY() - 3, 10, 7);
    // inkDim comes from whichever set was selected last, so the set is chosen before the
    // comparison. The two images are already rendered and do not change with it.
    vx03ui::Palette::select (true);
    EXPECT_TRUE (coloursNear (brightest (plainImage, chevron), vx03ui::Palette::inkDim, 24));
    EXPECT_GT (brightest (hoveredImage, chevron).getPerceivedBrightness(),
               brightest (plainImage, chevron).getPerceivedBrightness() + 0.1f);
    EXPECT_TRUE (coloursNear (brightest (hoveredImage, chevron), vx03ui::cream.brighter (0.2f), 24));
}
