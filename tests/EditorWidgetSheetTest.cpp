/*
 * Draws one 760 by 620 sheet of widgets and drawing routines, once per palette, and saves each as
 * a PNG. The test builds a SheetHost for the choice parameters, then a Sheet for each palette; the
 * constructor places live child widgets, and paint fills in states they can't show by themselves,
 * such as hover and pressed. The palette is shared by the whole process, so paint selects it
 * before it draws, and the children, painted after their parent, pick up the same one. The
 * automatic checks are slight: a minimum file size and one pixel of the panel.
 */
#include "EditorTestSupport.h"

#include "editor/Drawing.h"
#include "editor/Logo.h"
#include "editor/Look.h"
#include "editor/Widgets.h"

// Renders every widget and drawing routine into build/widget-sheet-light.png and
// build/widget-sheet-dark.png (twice the design size), so a person can look them over.

using namespace editortest;
using vx03ui::Palette;

namespace
{
    // Both parameters belong to the processor, because addChoice passes them to addParameter, so
    // the raw pointers last as long as the host. The initial indices count from zero: 1 is
    // "Neutral" and 3 is "20:1". The host must outlive any Sheet built on it.
    struct SheetHost : ParameterHost
    {
        juce::AudioParameterChoice* const colour = addChoice ("colour", "Character", { "Warm", "Neutral", "Bite" }, 1);
        juce::AudioParameterChoice* const ratio = addChoice ("ratio", "Ratio", { "2:1", "4:1", "8:1", "20:1", "Slam" }, 3);
    };

    // BubbleComponent is abstract, and Look::drawBubble wants one as an argument. This one is
    // never added to the sheet; paint gives the body rectangle directly and draws the text itself.
    struct ValueBubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = 56; h = 18; }
        void paintContent (juce::Graphics&, int, int) override {}
    };

    void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
    {
        vx03ui::drawTextWithColour (g, text, area, vx03ui::Fonts::makeFont (9.0f * 1.15f, 0, 0.06f),
                                    Palette::inkDim, juce::Justification::centredLeft);
    }

    class Sheet : public juce::Component
    {
    public:
        // The selectors take their own upper-case labels, in the same order as the options of the
        // parameters in SheetHost. Keep the two lists in step when either changes.
        Sheet (SheetHost& host, bool lightPalette)
            : light (lightPalette),
              character (host.colour, { "WARM", "NEUTRAL", "BITE" }, {}),
              ratio (host.ratio, { "2:1", "4:1", "8:1", "20:1", "SLAM" }, {})
        {
            // Set before any child is added, so each widget finds this look through its parent as
            // soon as it joins the sheet.
            setLookAndFeel (&look);
            setSize (760, 620);

            const char* knobValues[] { "-24", "0", "24", "-6" };
            for (int i = 0; i < 4; ++i)
            {
                auto& k = *knobs.add (new vx03ui::Knob (i == 1, {}));
                // The range has to come before the value: a JUCE slider starts with the range 0 to
                // 10 and clamps, so -24 set first would end up as 0.
                k.setRange (-24.0, 24.0, 0.1);
                k.setTextValueSuffix (" dB");
                k.setValue (juce::String (knobValues[i]).getDoubleValue(), juce::dontSendNotification);
                k.getProperties().set ("dia", 56);
                // Only the fourth knob is disabled, at -6, to match the "DISABLED" caption that
                // paint puts above it.
                k.setEnabled (i != 3);
                k.setBounds (40 + i * 100, 70, 90, 86);
                addAndMakeVisible (k);

                // As the editor's layout does, once the knob is under the look: this rebuilds
                // the text box through it.
                k.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 20);
            }

            const char* ratioTexts[] { "1:1.5", "1:2", "1:3", "1:4" };
            for (int i = 0; i < 4; ++i)
            {
                auto& key = *keys.add (new zv::Key (ratioTexts[i], 1, 0));
                // These keys are lit through the callback, the release keys below through their
                // toggle state, so both ways of lighting appear. The index is captured by value
                // because the callback outlives the loop pass.
                key.isLit = [i] { return i == 1; };
                key.setBounds (40 + i * 64, 214, 58, 24);
                addAndMakeVisible (key);
            }

            const char* releaseTexts[] { "FAST", "AUTO", "LEARN" };
            for (int i = 0; i < 3; ++i)
            {
                auto& key = *keys.add (new zv::Key (releaseTexts[i], 1, 0));
                key.setToggleState (i == 1, juce::dontSendNotification);
                key.setBounds (310 + i * 64, 214, 58, 24);
                addAndMakeVisible (key);
            }

            for (const auto step : { -1, 1 })
            {
                // The step serves as the arrow direction and also picks the text and place: -1
                // gives "PREV" at x 520, 1 gives "NEXT" at x 556.
                auto& key = *keys.add (new zv::Key (step < 0 ? "PREV" : "NEXT", 0, step));
                key.setBounds (step < 0 ? 520 : 556, 214, 32, 24);
                addAndMakeVisible (key);
            }

            auto& longKey = *keys.add (new zv::Key ("A TEXT TOO WIDE TO FIT", 1, 0));
            longKey.setBounds (600, 214, 120, 24);
            addAndMakeVisible (longKey);

            inToggle.setToggleState (true, juce::dontSendNotification);
            inToggle.setBounds (40, 282, 52, 24);
            addAndMakeVisible (inToggle);

            character.setBounds (110, 282, 190, 24);
            addAndMakeVisible (character);

            ratio.setBounds (320, 282, 230, 22);
            // Shows the dimmed look here, while the character selector beside it stays undimmed
            // for comparison.
            ratio.dimmed = true;
            addAndMakeVisible (ratio);

            // Item ids count up from 1, since JUCE keeps 0 for "nothing selected". Id 2 is
            // therefore "Vocal glue".
            combo.addItemList ({ "Default", "Vocal glue", "Room lift" }, 1);
            combo.setSelectedId (2, juce::dontSendNotification);
            combo.setBounds (40, 520, 150, 26);
            addAndMakeVisible (combo);

            button.setButtonText ("OK");
            button.setBounds (210, 520, 80, 26);
            addAndMakeVisible (button);
        }

        // The look is a member, so it is destroyed before the Component base. Detaching it here
        // keeps the base from referring to a look that is gone.
        ~Sheet() override
        {
            setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override
        {
            Palette::select (light);

            // The panel is inset by 8 and has rounded corners, so this opaque fill covers the
            // margin that would otherwise stay transparent in the PNG.
            g.fillAll (juce::Colour (0xff0f0f10));
            vx03ui::drawPanel (g, getLocalBounds().toFloat().reduced (8.0f), 8.0f);

            vx03ui::drawSectionHeader (g, { 30.0f, 24.0f, 420.0f, 16.0f }, "KNOBS", 1.0f);
            const char* knobCaptions[] { "MIN", "MID (BIPOLAR)", "MAX", "DISABLED" };
            for (int i = 0; i < 4; ++i)
            {
                g.setFont (vx03ui::Fonts::makeFont (11.5f * 1.18f, 2, 0.04f));
                g.setColour (Palette::inkStrong);
                // Each caption is centred on its knob: the box starts at 25 and is 120 wide,
                // centre 85, and the knob starts at 40 and is 90 wide, centre 85 too. Both move by
                // 100 per knob.
                g.drawText (knobCaptions[i], juce::Rectangle<float> (25.0f + (float) i * 100.0f, 52.0f, 120.0f, 12.0f),
                            juce::Justification::centred, false);
            }

            vx03ui::drawSectionHeader (g, { 470.0f, 24.0f, 260.0f, 16.0f }, "MARK AND TITLE", 1.0f);
            vx03ui::drawLogo (g, { 520.0f, 100.0f }, 25.0f);
            vx03ui::drawFittedTitle (g, "ZE-1", vx03ui::Fonts::makeFont (20.0f, 2, 0.0f), { 556.0f, 84.0f },
                                     17.2f, 186.0f, Palette::ink);
            {
                auto x = 557.0f;
                const auto font = vx03ui::Fonts::makeFont (9.0f * 1.15f, 0, 0.06f);
                const std::pair<const char*, juce::Colour> footer[] { { "QUOR AUDIO", Palette::inkStrong },
                                                                       { "V2.2.2", Palette::inkDim } };
                for (const auto& [text, colour] : footer)
                {
                    // The box is 4 wider than the measured text, as JUCE may drop glyphs that run
                    // past their box. Advancing by w + 12 then leaves 8 between boxes: a text 60
                    // wide at 557 has a box ending at 621, and the next starts at 629.
                    const auto w = vx03ui::stringWidth (font, text);
                    vx03ui::drawTextWithColour (g, text, { x, 108.0f, w + 4.0f, 14.0f }, font, colour,
                                                juce::Justification::centredLeft);
                    x += w + 12.0f;
                }
            }

            vx03ui::drawSectionHeader (g, { 30.0f, 180.0f, 700.0f, 16.0f }, "KEYS", 1.0f);
            caption (g, "lit by isLit / by toggle state / arrow keys / text fitted down", { 40.0f, 196.0f, 600.0f, 14.0f });

            const char* states[] { "RESTING", "HOVER", "DOWN", "OFF" };
            // Hover, pressed and disabled are passed in as flags, since no mouse acts on the
            // sheet. The caps share the 64 pitch of the live ratio keys, so they line up right
            // below them.
            for (int i = 0; i < 4; ++i)
                vx03ui::drawKeyCap (g, { 40.0f + (float) i * 64.0f, 246.0f, 58.0f, 24.0f }, states[i], i == 1, i == 2,
                                    i != 3, 1, i == 2, 0, 9.5f, vx03ui::ledRed);
            for (int i = 0; i < 4; ++i)
                vx03ui::drawKeyCap (g, { 310.0f + (float) i * 40.0f, 246.0f, 32.0f, 24.0f }, {}, i == 1, i == 2,
                                    i != 3, 0, false, i % 2 == 0 ? -1 : 1, 9.5f, {});

            vx03ui::drawSectionHeader (g, { 30.0f, 316.0f, 700.0f, 16.0f }, "SELECTORS AND TABS", 1.0f);
            vx03ui::ChoiceSelector::drawSegment (g, { 40.0f, 340.0f, 260.0f, 24.0f }, { "ONE", "TWO", "THREE" },
                                                 [] (int i) { return i == 2; }, 0, false);
            vx03ui::drawSegmentTab (g, { 320.0f, 342.0f, 200.0f, 16.0f }, { "IN", "OUT", "GR", "ALL" },
                                    [] (int i) { return i == 3; }, 1, 8.0f);
            caption (g, "hover on the first / compact, no LEDs", { 540.0f, 342.0f, 200.0f, 14.0f });

            vx03ui::drawSectionHeader (g, { 30.0f, 380.0f, 330.0f, 16.0f }, "LEDS AND LADDERS", 1.0f);
            // Four cases for the ladder's two values: both zero, half with no second value, a
            // second value well above the first, and full.
            const float levels[][2] { { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.3f, 0.75f }, { 1.0f, 0.0f } };
            for (int i = 0; i < 4; ++i)
            {
                const juce::Rectangle<float> ladder (44.0f + (float) i * 34.0f, 404.0f, 10.0f, 100.0f);
                g.setColour (vx03ui::bezelDark);
                g.fillRoundedRectangle (ladder.expanded (4.0f), 3.0f);
                vx03ui::drawLedLadder (g, ladder, levels[i][0], levels[i][1], vx03ui::cream);
            }
            const juce::Colour ledColours[] { vx03ui::ledRed, vx03ui::signalGreen, vx03ui::cream };
            for (int i = 0; i < 3; ++i)
            {
                vx03ui::drawLed (g, { 200.0f + (float) i * 22.0f, 420.0f }, true, ledColours[i], 6.0f);
                vx03ui::drawLed (g, { 200.0f + (float) i * 22.0f, 444.0f }, false, ledColours[i], 6.0f);
            }

            vx03ui::drawSectionHeader (g, { 380.0f, 380.0f, 350.0f, 16.0f }, "PRESET BOX, MENU, TIPS", 1.0f);
            const juce::Rectangle<float> box (390.0f, 404.0f, 160.0f, 26.0f);
            vx03ui::drawFramedPanel (g, box, 4.0f);
            vx03ui::drawPanelTopGradient (g, box, 4.0f);
            vx03ui::drawEmbossedText (g, "VOCAL GLUE", box.reduced (10.0f, 0.0f), vx03ui::Fonts::makeFontFromSlot (14.0f, 0, 0.0f),
                                      vx03ui::cream, juce::Justification::centredLeft);

            {
                juce::Graphics::ScopedSaveState s (g);
                // Moving the origin lets the look draw from (0, 0) as it would in a menu's own
                // window, and the clip keeps it inside 160 by 140. The saved state undoes both at
                // the end of the block.
                g.setOrigin (570, 404);
                g.reduceClipRegion (0, 0, 160, 140);
                look.drawPopupMenuBackground (g, 160, 140);
                // "Unavailable" is inactive yet highlighted, to show how the look treats that
                // pairing.
                const struct { const char* text; bool separator, active, highlighted, ticked; } items[] {
                    { "Default",     false, true,  false, true },
                    { "Vocal glue",  false, true,  true,  false },
                    { "",            true,  true,  false, false },
                    { "Room lift",   false, true,  false, false },
                    { "Unavailable", false, false, true,  false },
                };
                int y = 5;
                for (const auto& it : items)
                {
                    // Rows stack from y 5: four items of 26 and a separator of 9 end at 118,
                    // within the 140 high background. Adding a fifth item would overrun it.
                    const auto h = it.separator ? 9 : 26;
                    look.drawPopupMenuItem (g, { 5, y, 150, h }, it.separator, it.active, it.highlighted, it.ticked,
                                            false, it.text, {}, nullptr, nullptr);
                    y += h;
                }
            }

            {
                const juce::String tip ("Below this, nothing is lifted, so hiss, hum and bleed stay down.");
                // Only the width and height of the result are used; the tip is placed by the
                // origin set below.
                const auto bounds = look.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 400, 400 });
                juce::Graphics::ScopedSaveState s (g);
                g.setOrigin (40, 562);
                look.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
            }

            {
                ValueBubble bubble;
                look.drawBubble (g, bubble, { 0.0f, 0.0f }, { 390.0f, 450.0f, 70.0f, 24.0f });
                g.setColour (vx03ui::cream);
                g.setFont (look.getSliderPopupFont (*knobs[0]));
                g.drawText (vx03ui::withTypographicMinus ("-6.0 dB"), juce::Rectangle<float> (390.0f, 450.0f, 70.0f, 24.0f),
                            juce::Justification::centred, false);
            }

            {
                juce::Graphics::ScopedSaveState s (g);
                g.setOrigin (getWidth() - 20, getHeight() - 20);
                look.drawCornerResizer (g, 20, 20, false, false);
            }
        }

        const bool light;
        // Declared ahead of the widgets, so it is destroyed after them.
        vx03ui::Look look;
        juce::OwnedArray<vx03ui::Knob> knobs;
        juce::OwnedArray<zv::Key> keys;
        juce::ToggleButton inToggle { "IN" };
        vx03ui::ChoiceSelector character, ratio;
        juce::ComboBox combo;
        juce::TextButton button;
    };
}

// Painting changes the process-wide palette, so the fixture's reset keeps it from leaking into
// other tests.
class EditorWidgetSheet : public PaletteFixture {};

// A new Sheet is built per pass because its palette choice is fixed at construction. Pixel (40,
// 40) is design point (20, 20), inside the panel but left of and above the first header at (30,
// 24), so only the panel's background lies there. With a tolerance of 12, red may run from 195 to
// 219 in light and from 16 to 40 in dark, so the wrong palette can't pass.
TEST_F (EditorWidgetSheet, RendersEveryWidgetInBothPalettes)
{
    SheetHost host;

    for (const auto light : { true, false })
    {
        Sheet sheet (host, light);
        juce::Image image (juce::Image::ARGB, sheet.getWidth() * 2, sheet.getHeight() * 2, true, juce::SoftwareImageType());
        {
            // The inner scope ends the drawing context before the image is encoded and its pixels
            // are read.
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            sheet.paintEntireComponent (g, false);
        }

        const auto file = writeSheet (image, light ? "widget-sheet-light.png" : "widget-sheet-dark.png");
        // A failed write leaves the file empty or absent, and both give size 0.
        EXPECT_GT (file.getSize(), 10000);

        // The panel's gradient shows the palette in force.
        EXPECT_TRUE (coloursNear (image.getPixelAt (40, 40), light ? juce::Colour (0xffcfcdc7) : juce::Colour (0xff1c1c1d), 12));
    }
}
