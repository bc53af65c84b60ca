/*
 * Runs one scenario over a table of ways to answer a modal panel: a button, Return, Escape, or a
 * choice made in a picker. Each row builds a panel whose callback is showAnother and then gives
 * the answer to it. The callback puts a second panel into the same LocalModalLayer while the first
 * is still handling its input. Afterwards the second panel must be the active one, the callback
 * must have run once, and the listener must have heard of no closing.
 */
#include "Audio/PluginCatalog.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Panels/AuxBus/AddAuxBusModal.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"
#include "Gui/Windows/ConversionProgressCallOut.h"

#include <gtest/gtest.h>

// A panel's answer whose callback shows another panel in the same host: that deletes the
// panel, so its dismissal must end there. Under the sanitizers, a panel that went on to ask
// to close would be touched after it was freed.

namespace
{
/** A click as the pointer makes it: pressed and released over the button. */
void click (juce::Component& button)
{
    // Answering can delete the button along with its panel, so nothing here may touch the button
    // once mouseUp has returned.
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    button.mouseDown (guitest::mouseEvent (button, centre, guitest::left));
    button.mouseUp (guitest::mouseEvent (button, centre, guitest::left));
}

// Hands the key straight to the panel, so the test needs no window and no keyboard focus.
void press (juce::Component& panel, int keyCode)
{
    panel.keyPressed (juce::KeyPress (keyCode));
}

// Keeps the titles rather than the panels, as a closed panel may be gone by the time the test
// looks.
struct ClosedPanels : IModalPanelHost::Listener
{
    void modalPanelClosed (ModalPanel& panel) override { titles.add (panel.getTitle()); }
    juce::StringArray titles;
};

TEST (ModalPanelAnswer, ACallbackThatShowsAnotherPanelEndsTheDismissalThere)
{
    // One plug-in, so that Return in the picker has something to choose.
    const PluginCatalog catalog (PluginFileFormat::VST3, {{"VST3:/plugins/Comp.vst3", "Comp", "Zam",
                                                           "/plugins/Comp.vst3", PluginFileFormat::VST3}});
    using ShowAnother = std::function<void()>;
    // Both answers get the same callback, so the rows for Return and Escape hold whichever of the
    // two the key leads to.
    const auto confirmation = [] (ShowAnother showAnother)
    {
        auto config = MessageConfigs::makeDeleteTracksClip (showAnother);
        config.secondaryCallback = showAnother;
        return std::make_unique<MessageCallOut> (std::move (config));
    };
    // make wires the callback into a fresh panel and give performs the answer on it. The casts in
    // give rely on the make of the same row, so the two must be changed together.
    const struct
    {
        const char* answer;
        std::function<std::unique_ptr<ModalPanel> (ShowAnother)> make;
        std::function<void (ModalPanel&)> give;
    } cases[] = {
        {"the primary button", confirmation,
         [] (ModalPanel& p) { click (dynamic_cast<MessageCallOut&> (p).getPrimaryButton()); }},
        {"Return", confirmation, [] (ModalPanel& p) { press (p, juce::KeyPress::returnKey); }},
        {"the secondary button", confirmation,
         [] (ModalPanel& p) { click (dynamic_cast<MessageCallOut&> (p).getSecondaryButton()); }},
        {"Escape", confirmation, [] (ModalPanel& p) { press (p, juce::KeyPress::escapeKey); }},
        {"the tertiary button",
         [] (ShowAnother showAnother)
         { return std::make_unique<MessageCallOut> (MessageConfigs::makeDeleteTracksFolder ({}, showAnother)); },
         [] (ModalPanel& p) { click (dynamic_cast<MessageCallOut&> (p).getTertiaryButton()); }},
        {"a plug-in chosen with Return",
         [&catalog] (ShowAnother showAnother)
         { return std::make_unique<PluginPickerModal> (catalog, [showAnother] (auto&) { showAnother(); }); },
         [] (ModalPanel& p) { press (p, juce::KeyPress::returnKey); }},
        {"an aux bus named with Return",
         [] (ShowAnother showAnother)
         { return std::make_unique<AddAuxBusModal> ([showAnother] (auto&) { showAnother(); }); },
         [] (ModalPanel& p) { press (p, juce::KeyPress::returnKey); }},
        {"a conversion's Cancel",
         [] (ShowAnother showAnother)
         { return std::make_unique<ConversionProgressCallOut> ("Converting", showAnother); },
         [] (ModalPanel& p) { click (dynamic_cast<ConversionProgressCallOut&> (p).getCancelButton()); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        LocalModalLayer layer;
        layer.setBounds (0, 0, 900, 600);
        ClosedPanels closed;
        layer.addListener (&closed);
        int shownInstead = 0;
        // Showing the panel comes last because it deletes the first one, which may own the very
        // copy of this lambda that is running; its captures must not be used after that.
        const auto showAnother = [&layer, &shownInstead]
        {
            ++shownInstead;
            MessageCallOut::Config next;
            next.title = "Next";
            next.message = "Shown by the answer";
            layer.showModalPanel (std::make_unique<MessageCallOut> (std::move (next)));
        };
        layer.showModalPanel (c.make (showAnother));
        ASSERT_NE (layer.getActivePanel(), nullptr);

        // The reference passed in is dead when this returns, so the checks below ask the layer for
        // its active panel again.
        c.give (*layer.getActivePanel());
        EXPECT_EQ (shownInstead, 1);
        ASSERT_NE (layer.getActivePanel(), nullptr) << "the panel the answer showed stays";
        EXPECT_EQ (layer.getActivePanel()->getTitle(), "Next");
        // Being replaced is not reported as being closed. A title here would mean that the first
        // panel's dismissal ran on, and "Next" would mean that it hit the new panel.
        EXPECT_TRUE (closed.titles.isEmpty()) << closed.titles.joinIntoString (", ");
        // closed is declared after layer and so is destroyed before it; the layer must not be left
        // with a listener that is gone.
        layer.removeListener (&closed);
    }
}
} // namespace
