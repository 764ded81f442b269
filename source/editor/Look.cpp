// The editor's look-and-feel: knobs, buttons, bubbles, menus and tooltips.
#include "Look.h"

#include "Drawing.h"
#include "Widgets.h"
#include "fonts/Fonts.h"

#include <algorithm>
#include <cmath>

namespace vx03ui
{

namespace
{
    // The look's own dark surfaces; the fixed colours of the palette stand beside them.
    const juce::Colour paleText    { 0xffe6e9ee };
    const juce::Colour fieldBody   { 0xff3c4048 };
    const juce::Colour fieldEdge   { 0xff545a63 };
    const juce::Colour windowBody  { 0xff222428 };
    const juce::Colour popupBody   { 0xff1d1f23 };
    const juce::Colour popupSelect { 0xff34373d };

    // getTooltipBounds sizes the tooltip with this layout and drawTooltip paints it, so both break
    // the lines at the same places. Lines wrap at 280 px at most, and the huge height limit means
    // no line is cut off.
    juce::TextLayout layoutTooltip (const juce::String& text)
    {
        juce::AttributedString s;
        s.append (text, Fonts::makeFont (13.0f, 0, 0.0f), paleText);

        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (s, 280.0f, 10000000.0f);
        return layout;
    }

    // full is on the 0..255 scale and dim is a factor from 0 to 1. The cap at 255 comes before the
    // cast, since a larger value would not fit the byte. A minor tick of a disabled knob gets 191
    // x 0.4 = 76.4, so 76.
    juce::uint8 tickAlpha (float full, float dim)
    {
        return (juce::uint8) std::min (255.0f, std::nearbyint (full * dim));
    }
}

// The table holds fixed colours only. Colours that follow the palette in force are read from
// Palette:: inside the draw methods, so a palette change shows at the next repaint without
// rebuilding the look.
Look::Look()
{
    const juce::Colour none { 0x00000000 };
    const std::pair<int, juce::Colour> table[] {
        { juce::ResizableWindow::backgroundColourId,       windowBody },
        { juce::PopupMenu::backgroundColourId,             popupBody },
        { juce::PopupMenu::textColourId,                   paleText },
        { juce::PopupMenu::highlightedBackgroundColourId,  popupSelect },
        { juce::PopupMenu::highlightedTextColourId,        cream },
        { juce::PopupMenu::headerTextColourId,             greyLight },
        { juce::ComboBox::textColourId,                    paleText },
        { juce::ComboBox::backgroundColourId,              fieldBody },
        { juce::ComboBox::outlineColourId,                 fieldEdge },
        { juce::ComboBox::arrowColourId,                   greyLight },
        { juce::Label::textColourId,                       paleText },
        { juce::TextEditor::backgroundColourId,            wellDark },
        { juce::TextEditor::textColourId,                  paleText },
        { juce::TextEditor::highlightColourId,             popupSelect },
        { juce::TextEditor::highlightedTextColourId,       cream },
        { juce::TextEditor::outlineColourId,               fieldEdge },
        { juce::TextEditor::focusedOutlineColourId,        cream },
        { juce::CaretComponent::caretColourId,             cream },
        { juce::AlertWindow::backgroundColourId,           popupBody },
        { juce::AlertWindow::textColourId,                 paleText },
        { juce::AlertWindow::outlineColourId,              fieldEdge },
        { juce::TextButton::buttonColourId,                fieldBody },
        { juce::TextButton::textColourOffId,               paleText },
        { juce::TooltipWindow::backgroundColourId,         popupBody },
        { juce::TooltipWindow::textColourId,               paleText },
        { juce::BubbleComponent::backgroundColourId,       popupBody },
        { juce::BubbleComponent::outlineColourId,          fieldEdge },
        { juce::Slider::textBoxTextColourId,               paleText },
        { juce::Slider::textBoxBackgroundColourId,         none },
        { juce::Slider::textBoxOutlineColourId,            none },
        { juce::Slider::textBoxHighlightColourId,          popupSelect },
    };

    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

// Angles are in radians, clockwise from twelve o'clock, as JUCE's rotary sliders use them; y grows
// downwards, hence the minus. Angle 0 gives the point straight above centre, pi / 2 the one to its
// right.
juce::Point<float> Look::pointOnCircle (juce::Point<float> centre, float angle, float distance) noexcept
{
    return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
}

//==============================================================================
void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                 bool isHighlighted, bool isDown)
{
    const auto w = std::max ((float) button.getWidth() - 1.0f, 0.0f);
    const auto h = std::max ((float) button.getHeight() - 1.0f, 0.0f);
    const auto corner = h / 2.0f;

    // The casts select the withAlpha overload that takes 0..255; the float overload takes 0..1.
    // Down is tested before highlighted because a pressed button is normally hovered as well.
    g.setColour (white.withAlpha (isDown ? (juce::uint8) 20 : isHighlighted ? (juce::uint8) 13 : (juce::uint8) 5));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, corner);

    g.setColour (white.withAlpha (isHighlighted ? (juce::uint8) 56 : (juce::uint8) 36));
    // Inset half a pixel from the fill, so the stroke's outer edge meets the fill's edge. For a
    // button 80 px wide the fill runs from 0.5 to 79.5 and the outline from 1 to 79, its stroke
    // covering 0.5 to 79.5.
    g.drawRoundedRectangle (1.0f, 1.0f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), corner, 1.0f);
}

juce::Font Look::getTextButtonFont (juce::TextButton&, int)
{
    return Fonts::makeFont (12.0f, 2, 0.08f);
}

void Look::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    drawKeyCap (g, button.getLocalBounds().toFloat(), button.getButtonText(), isHighlighted, isDown,
                button.isEnabled(), 1, button.getToggleState(), 0, 8.5f, ledRed);
}

//==============================================================================
void Look::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                       const juce::Rectangle<float>& body)
{
    // The tip position is ignored, so the bubble is a plain rounded box with no arrow.
    juce::Path shape;
    shape.addRoundedRectangle (body, 5.0f);

    // The shadow goes down first; the opaque body then covers the part of it that lies under the
    // box.
    juce::DropShadow (black.withAlpha ((juce::uint8) 128), 8, { 0, 2 }).drawForPath (g, shape);

    g.setColour (wellDark);
    g.fillPath (shape);
    g.setColour (Palette::outline);
    g.strokePath (shape, juce::PathStrokeType (1.0f));
}

//==============================================================================
juce::Font Look::getAlertWindowTitleFont()   { return Fonts::makeFont (17.0f, 2, 0.0f); }
juce::Font Look::getAlertWindowMessageFont() { return Fonts::makeFont (14.0f, 0, 0.0f); }
juce::Font Look::getAlertWindowFont()        { return Fonts::makeFont (13.0f, 1, 0.0f); }

//==============================================================================
void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (wellDark);
    g.setColour (Palette::outline);
    g.drawRect (0, 0, width, height, 1);
    g.setColour (white.withAlpha ((juce::uint8) 10));
    g.fillRect (1, 1, width - 2, 1);
}

// Layers go down in order: highlight, LED, text. The submenu flag, shortcut text, icon and custom
// text colour are ignored, so a menu that relies on them shows no sign of them.
void Look::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& areaInt,
                              bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool,
                              const juce::String& text, const juce::String&,
                              const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        g.setColour (Palette::menuHighlight);
        // With the 9 px height from getIdealPopupMenuItemSize, 9 / 2 = 4 puts the rule on the
        // middle row, with 4 px above and below it.
        g.fillRect (areaInt.getX() + 10, areaInt.getY() + areaInt.getHeight() / 2, areaInt.getWidth() - 20, 1);
        return;
    }

    const auto area = areaInt.toFloat();

    // An inactive item gets no highlight, even under the mouse.
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colour (0xff141c17));
        g.fillRoundedRectangle ({ area.getX() + 4.0f, area.getY() + 1.0f,
                                  std::max (area.getWidth() - 8.0f, 0.0f),
                                  std::max (area.getHeight() - 2.0f, 0.0f) },
                                4.0f);
    }

    if (isTicked)
        drawLed (g, { area.getX() + 16.0f, area.getCentreY() }, true, ledRed, 6.0f);

    // Inactive is tested first, so an item that is both ticked and inactive keeps its lit LED but
    // has dim text.
    const auto colour = ! isActive                  ? Palette::inkDim
                      : (isTicked || isHighlighted) ? cream
                                                    : cream.withAlpha ((juce::uint8) 184);

    const auto font = Fonts::makeFontFromSlot (14.0f, 0, 0.0f);
    // The indent is the same with or without a tick, so the texts of all rows line up. The LED
    // spans 13 to 19 px from the left edge, which leaves 11 px before the text.
    const juce::Rectangle<float> textArea (area.getX() + 30.0f, area.getY(),
                                           std::max (area.getWidth() - 30.0f, 0.0f), area.getHeight());

    if (isTicked || isHighlighted)
        drawEmbossedText (g, text.toUpperCase(), textArea, font, colour, juce::Justification::centredLeft);
    else
        drawTextWithColour (g, text.toUpperCase(), textArea, font, colour, juce::Justification::centredLeft);
}

juce::Font Look::getPopupMenuFont()
{
    return Fonts::makeFontFromSlot (14.0f, 0, 0.0f);
}

void Look::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                      int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    idealHeight = 26;
    // Font and upper case must match drawPopupMenuItem, or the text could outgrow the row. The 54
    // px are its 30 px indent plus 24 px to spare on the right: a text 101.3 px wide gives 102 +
    // 54 = 156.
    idealWidth = (int) std::ceil (stringWidth (Fonts::makeFontFromSlot (14.0f, 0, 0.0f), text.toUpperCase())) + 54;
}

int Look::getPopupMenuBorderSize()
{
    return 5;
}

//==============================================================================
void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // The half-pixel inset puts the 1 px outline on whole pixels: centred on 0.5, it covers 0 to
    // 1.
    const juce::Rectangle<float> body (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
    // The argument true counts child components. The text label covers much of the box, and the
    // hover colour would vanish over it otherwise.
    const auto hovered = box.isMouseOver (true);

    g.setColour (hovered ? juce::Colour (0xff454a53) : fieldBody);
    g.fillRoundedRectangle (body, 5.0f);

    g.setColour (box.isPopupActive() || box.hasKeyboardFocus (true) ? cream.withAlpha ((juce::uint8) 178) : fieldEdge);
    g.drawRoundedRectangle (body, 5.0f, 1.0f);

    juce::Path chevron;
    chevron.startNewSubPath (w - 20.5f, h / 2.0f - 2.2f);
    chevron.lineTo (w - 16.0f, h / 2.0f + 2.6f);
    chevron.lineTo (w - 11.5f, h / 2.0f - 2.2f);

    g.setColour (hovered ? paleText : greyLight);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font Look::getComboBoxFont (juce::ComboBox&)
{
    return Fonts::makeFont (15.0f, 1, 0.0f);
}

void Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 25 px before the right edge, clear of the chevron that drawComboBox starts at
    // 20.5 px. In a box 120 px wide the label spans 5 to 95 and the chevron 99.5 to 108.5.
    label.setBounds (5, 1, box.getWidth() - 30, box.getHeight() - 2);
    // Keep this the same font as getComboBoxFont returns.
    label.setFont (Fonts::makeFont (15.0f, 1, 0.0f));
}

//==============================================================================
void Look::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A label whose parent is a slider is that slider's value box and is painted here; every other
    // label gets the stock V4 drawing.
    auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());

    if (slider == nullptr)
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    // During an edit the label's text editor shows the value, so the old text is not painted
    // behind it.
    if (label.isBeingEdited())
        return;

    g.setFont (label.getFont());

    // The label is a child of the slider, and the slider's own test does not count its children,
    // so both are asked.
    const auto active = slider->isMouseOverOrDragging() || label.isMouseOver();

    // The text colour is decided here on each paint; the label's own textColourId, set in
    // createSliderTextBox, is not consulted.
    if (Palette::isLight)
        g.setColour (active ? Palette::ink : Palette::inkStrong);
    else
        g.setColour (active ? paleText : greyLight);

    // The minus sign is swapped only for painting. The label's text keeps its plain hyphen, so an
    // edit starts from the unchanged string.
    g.drawText (withTypographicMinus (label.getText()), label.getLocalBounds().toFloat(),
                juce::Justification::centred, false);
}

//==============================================================================
void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float startAngle, float endAngle, juce::Slider& slider)
{
    // A slider without the "dia" property reads as 0 here, and the radius then comes from the
    // bounds: 60 x 60 gives (60 - 6) / 2 = 27.
    const auto dia = (float) slider.getProperties()["dia"];
    const auto r = dia > 0.0f ? dia / 2.0f : ((float) std::min (width, height) - 6.0f) / 2.0f;

    // Written as a negation so that a NaN radius is turned away too.
    if (! (r > 0.0f))
        return;

    // With "dia" set, the knob hangs 3 px below the top edge whatever the height; otherwise it is
    // centred vertically.
    const juce::Point<float> centre ((float) x + (float) width / 2.0f,
                                     dia > 0.0f ? (float) y + 3.0f + r : (float) y + (float) height / 2.0f);
    const auto cx = centre.x;
    const auto cy = centre.y;

    const auto theta = startAngle + sliderPos * (endAngle - startAngle);
    const auto enabled = slider.isEnabled();
    const auto hot = enabled && slider.isMouseOverOrDragging();
    const auto m = enabled ? 1.0f : 0.4f;

    // Eleven ticks split the travel into ten equal steps, the two ends longer and stronger. With r
    // = 25 an end tick runs from 24.5 in to 18.5 and the others stop at 20.
    for (int i = 0; i <= 10; ++i)
    {
        const auto major = i == 0 || i == 10;
        const auto angle = startAngle + (float) i * (endAngle - startAngle) / 10.0f;

        g.setColour (Palette::inkStrong.withAlpha (tickAlpha (major ? 242.0f : 191.0f, m)));
        g.drawLine ({ pointOnCircle (centre, angle, r - 0.5f),
                      pointOnCircle (centre, angle, r - (major ? 6.5f : 5.0f)) },
                    1.6f);
    }

    // b is the distance from the centre to the bar's tip. With r = 25 it is 17 x 1.06 = 18.02,
    // just inside the end ticks. From r = 8 down nothing is left for the knob, and only the ticks
    // are drawn.
    const auto b = (r - 8.0f) * 1.06f;

    if (! (b > 0.0f))
        return;

    const auto q = 0.8f * b;
    const auto bw = 0.4f * b;
    // The bar's parts are built around the origin, pointing up. They must be rotated before they
    // are moved to the centre; the other order would swing them around the component's origin.
    const auto toKnob = juce::AffineTransform::rotation (theta).translated (cx, cy);

    juce::Path bar;
    // The bar reaches b ahead of the centre but only 0.72 b behind it, so the longer end is the
    // pointer.
    bar.addRoundedRectangle (-bw / 2.0f, -b, bw, 1.72f * b, 2.0f);

    const juce::Rectangle<float> skirt (cx - q, cy - q, 2.0f * q, 2.0f * q);

    // Skirt and bar share one path, so each translucent shadow is filled once and does not darken
    // where the two overlap.
    juce::Path silhouette;
    silhouette.addEllipse (skirt);
    silhouette.addPath (bar, toKnob);

    g.setColour (black.withAlpha ((juce::uint8) 115));
    g.fillPath (silhouette, juce::AffineTransform::translation (1.5f, 3.0f));
    g.setColour (black.withAlpha ((juce::uint8) 46));
    g.fillPath (silhouette, juce::AffineTransform::translation (2.5f, 5.5f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2b2e), cx - 0.7f * q, cy - 0.8f * q,
                                             juce::Colour (0xff0c0d0e), cx + 0.6f * q, cy + 0.8f * q, false));
    g.fillEllipse (skirt);

    const juce::PathStrokeType hairline (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // The arc runs from lower left, over the top, to a little right of twelve o'clock. At radius q
    // - 0.6 its 1 px stroke stays within the skirt.
    juce::Path rimLight;
    rimLight.addCentredArc (cx, cy, q - 0.6f, q - 0.6f, 0.0f, -2.6f, 0.4f, true);
    g.setColour (white.withAlpha ((juce::uint8) 26));
    g.strokePath (rimLight, hairline);

    g.setColour (black);
    g.drawEllipse (cx - q + 0.4f, cy - q + 0.4f, std::max (2.0f * q - 0.8f, 0.0f), std::max (2.0f * q - 0.8f, 0.0f), 0.8f);

    g.setColour (black.withAlpha ((juce::uint8) 128));
    // The offset is added after the rotation, so the bar's shadow falls down and to the right on
    // screen at every knob position.
    g.fillPath (bar, toKnob.translated (1.2f, 2.2f));

    // Fixed on screen, not turned with the bar: the light always falls from the upper left.
    g.setGradientFill (juce::ColourGradient (juce::Colour (hot ? 0xff3a3c40 : 0xff303236), cx - 0.6f * b, cy - 0.7f * b,
                                             juce::Colour (hot ? 0xff1a1b1e : 0xff141517), cx + 0.6f * b, cy + 0.7f * b, false));
    g.fillPath (bar, toKnob);

    juce::Path leftEdge, rightEdge;
    // Both edge lines stop 2 px short of the bar's ends, where its 2 px corner rounding begins.
    leftEdge.startNewSubPath (-bw / 2.0f, 2.0f - b);
    leftEdge.lineTo (-bw / 2.0f, 0.72f * b - 2.0f);
    rightEdge.startNewSubPath (bw / 2.0f, 2.0f - b);
    rightEdge.lineTo (bw / 2.0f, 0.72f * b - 2.0f);

    // l swings between 0 and 1 as the knob turns and shares a fixed total of 0.2 alpha between the
    // two edges. At theta = 0 it is about 0.85, giving the left edge 0.135 and the right 0.065.
    const auto l = 0.5f * std::cos (theta + 0.8f) + 0.5f;
    g.setColour (white.withAlpha (alphaByte (0.1f * l + 0.05f)));
    g.strokePath (leftEdge, hairline, toKnob);
    g.setColour (white.withAlpha (alphaByte (0.1f * (1.0f - l) + 0.05f)));
    g.strokePath (rightEdge, hairline, toKnob);

    g.setColour (black.withAlpha ((juce::uint8) 204));
    g.strokePath (bar, juce::PathStrokeType (0.8f), toKnob);

    juce::Path stripe;
    stripe.addRectangle (-0.17f * bw, 0.05f * b - b, 0.34f * bw, 0.3f * b);
    // Only the stripe and the ticks fade on a disabled slider; the knob's body is drawn at full
    // strength.
    g.setColour (juce::Colour (0xfff2f2ee).withAlpha (alphaByte (m)));
    g.fillPath (stripe, toKnob);
}

// Colours set on the label itself take precedence over the look's table and over those the base
// class has just given it. The font set here is the one drawLabel reads back.
juce::Label* Look::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    label->setFont (Fonts::makeFontFromSlot (13.0f, 0, 0.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, greyLight);
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::textWhenEditingColourId, paleText);
    label->setColour (juce::Label::backgroundWhenEditingColourId, wellDark);
    label->setColour (juce::Label::outlineWhenEditingColourId, cream);
    return label;
}

juce::Font Look::getSliderPopupFont (juce::Slider&)
{
    return Fonts::makeFontFromSlot (13.0f, 1, 0.0f);
}

int Look::getSliderPopupPlacement (juce::Slider&)
{
    // Above is the only placement offered, so the value bubble does not switch to another side of
    // the slider.
    return juce::BubbleComponent::above;
}

//==============================================================================
void Look::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (greyMid.withAlpha (isMouseOver || isMouseDragging ? (juce::uint8) 204 : (juce::uint8) 89));

    // Distances from the bottom-right corner, which keep the dots there at any size. In a 16 x 16
    // resizer the dots start at (9, 9), (4, 9) and (9, 4).
    static constexpr int offsets[][2] { { 5, 5 }, { 10, 5 }, { 5, 10 } };

    for (const auto& o : offsets)
        g.fillEllipse ((float) (w - o[0] - 2), (float) (h - o[1] - 2), 2.0f, 2.0f);
}

//==============================================================================
juce::Rectangle<int> Look::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                             juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText);
    // The extra 20 and 14 px are the margins of 10 px at each side and 7 px above and below that
    // drawTooltip leaves; change them together.
    const auto w = (int) layout.getWidth() + 20;
    const auto h = (int) layout.getHeight() + 14;

    const auto centreX = parentArea.getX() + parentArea.getWidth() / 2;
    const auto centreY = parentArea.getY() + parentArea.getHeight() / 2;

    // The tip opens towards the middle of the parent area. With a parent 800 px wide from 0, the
    // mouse at 600 and w = 120, x is 600 - 120 - 12 = 468.
    const auto x = screenPos.x > centreX ? screenPos.x - w - 12 : screenPos.x + 12;
    const auto y = screenPos.y > centreY ? screenPos.y - h - 8 : screenPos.y + 18;

    // Moves the box back inside the parent area, and shrinks it if it is larger than that area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void Look::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (wellDark);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);

    layoutTooltip (text).draw (g, { 10.0f, 7.0f, (float) std::max (width - 20, 0), (float) std::max (height - 14, 0) });
}

} // namespace vx03ui
