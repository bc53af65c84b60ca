/*
 * Opens the panel anew for each check and reads two results: the names the callback collected and
 * whether the host still holds the panel. Every test goes through open(), which returns a
 * reference into the host's panel, so that reference must not be used once host.panel is null. Key
 * presses and mouse events go straight to the components, while typing needs the message queue run
 * before the OK state is read.
 */
#include "AuxBusFixture.h"

#include "Gui/Panels/AuxBus/AddAuxBusModal.h"

// The "Add send" panel shown through a stand-in host: its default, its OK state and what
// Return, OK and Escape hand to the callback.

namespace addauxbusmodaltest
{
using namespace auxbustest;

class AddAuxBusModalTest : public AuxBusFixture
{
protected:
    AddAuxBusModal& open()
    {
        showAddAuxBusModal (host, [this] (const juce::String& name) { created.add (name); });
        auto* modal = dynamic_cast<AddAuxBusModal*> (host.panel.get());
        EXPECT_NE (modal, nullptr);
        return *modal;
    }

    static void type (AddAuxBusModal& modal, const juce::String& text)
    {
        // As typed: the field reports the change, on a posted message.
        modal.getNameField().setText (text, true);
        test::runPostedMessages();
    }

    juce::StringArray created;
};

TEST_F (AddAuxBusModalTest, OpensWithReverbAndReturnCreatesItAndCloses)
{
    auto& modal = open();
    EXPECT_EQ (modal.getTitle(), "Add send");
    EXPECT_EQ (modal.getNameField().getText(), "Reverb");
    EXPECT_EQ (modal.getOkButton().getState(), RoundedButton::State::normal);
    EXPECT_EQ (modal.getCancelButton().getState(), RoundedButton::State::normal);

    EXPECT_TRUE (modal.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (created, juce::StringArray ("Reverb"));
    EXPECT_EQ (host.panel, nullptr) << "closed after the callback";
}

TEST_F (AddAuxBusModalTest, ABlankNameDisablesOkAndTheNameIsPassedTrimmed)
{
    auto& modal = open();
    type (modal, "   ");
    EXPECT_EQ (modal.getOkButton().getState(), RoundedButton::State::disabled);
    // Called directly, past the disabled button, so the action itself has to refuse a blank name.
    modal.triggerPrimaryAction();
    EXPECT_TRUE (created.isEmpty());
    EXPECT_NE (host.panel, nullptr) << "a blank name keeps the panel open";

    type (modal, "  Plate  ");
    EXPECT_EQ (modal.getOkButton().getState(), RoundedButton::State::normal);
    auto& ok = modal.getOkButton();
    ok.mouseDown (guitest::mouseEvent (ok, {2.0f, 2.0f}, guitest::left));
    ok.mouseUp (guitest::mouseEvent (ok, {2.0f, 2.0f}, guitest::none));
    EXPECT_EQ (created, juce::StringArray ("Plate"));
}

TEST_F (AddAuxBusModalTest, EscapeAndCancelCloseWithoutACall)
{
    open().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (host.panel, nullptr);

    // Escape in the field goes the field's way (a posted message).
    auto& modal = open();
    modal.getNameField().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The next open() needs an empty host, so the test stops here if the posted Escape never
    // closes the panel.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return host.panel == nullptr; }));

    auto& cancel = open().getCancelButton();
    cancel.mouseDown (guitest::mouseEvent (cancel, {2.0f, 2.0f}, guitest::left));
    cancel.mouseUp (guitest::mouseEvent (cancel, {2.0f, 2.0f}, guitest::none));
    EXPECT_EQ (host.panel, nullptr);
    EXPECT_TRUE (created.isEmpty());
    // One showing for each way out: Escape on the panel, Escape in the field, Cancel.
    EXPECT_EQ (host.shown, 3);
}

TEST_F (AddAuxBusModalTest, TheFieldAndTheFooterButtonsSitAsTheCallOutsDo)
{
    auto& modal = open();
    modal.setSize (320, modal.getDesiredHeight());
    const auto content = modal.getContentArea();
    const auto field = content.reduced (12);
    // The field is inset by 12 px and is 32 px high at most, less when the content is lower.
    EXPECT_EQ (modal.getNameField().getBounds(), field.withHeight (std::min (32, field.getHeight())));
    const auto footer = modal.getFooterArea();
    // OK ends 8 px from the right edge. Cancel starts 148 = 70 + 8 + 70 px before that point,
    // which leaves 8 px between the two buttons.
    EXPECT_EQ (modal.getOkButton().getBounds(), juce::Rectangle<int> (footer.getRight() - 8 - 70, footer.getY() + 3, 70, 26));
    EXPECT_EQ (modal.getCancelButton().getBounds(),
               juce::Rectangle<int> (footer.getRight() - 8 - 148, footer.getY() + 3, 70, 26));
}
} // namespace addauxbusmodaltest
