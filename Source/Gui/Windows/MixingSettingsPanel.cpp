/*
 * Builds the mixing preferences: four value rows, a send chain row and one insert chain row per
 * stem type. The value rows are filled from the preferences once, at construction, and write back
 * through their callbacks. The chain rows work through getter and setter pairs, which are shared
 * with the plug-in picker opened by their add button. The callbacks hold the preferences by
 * reference, so these must outlive the panel and an open picker.
 */
#include "Gui/Windows/MixingSettingsPanel.h"

#include "Audio/PluginCatalog.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"
#include "Model/UserPreferences.h"

MixingSettingsPanel::MixingSettingsPanel (UserPreferences& prefs, LocalModalLayer& layer, const PluginCatalog& plugins)
    : modalLayer (layer), catalogue (plugins), rows (*this, 200)
{
    using Mode = UserPreferences::DefaultAutomationMode;
    using Trim = UserPreferences::CoalesceTrimMode;

    // The level is in dB and below 0 by default: the field takes a sign.
    rows.add (BasicSettingComponent::textInputWithSuffix ("Default send level", "dB"),
              settingsFloatText (prefs.getDefaultSendLevel()),
              [&prefs] (const BasicSettingComponent& row) { prefs.setDefaultSendLevel (row.getValue().getFloatValue()); },
              std::make_shared<SignedDecimalInputPolicy>());

    // A mode other than Latch or Touch is shown as "read", and the callback maps back the same
    // way, with Read for a key that is neither "latch" nor "touch".
    const auto mode = prefs.getDefaultAutomationMode();
    rows.add (BasicSettingComponent::dropdown ("Default automation mode",
                                               { { "read", "Read" }, { "latch", "Latch" }, { "touch", "Touch" } }),
              mode == Mode::Latch ? "latch" : mode == Mode::Touch ? "touch" : "read",
              [&prefs] (const BasicSettingComponent& row)
              {
                  const auto key = row.getValue();
                  prefs.setDefaultAutomationMode (key == "latch" ? Mode::Latch : key == "touch" ? Mode::Touch : Mode::Read);
              });

    const auto trim = prefs.getCoalesceTrimAutomation();
    rows.add (BasicSettingComponent::dropdown ("Coalesce trim automation",
                                               { { "manually", "Manually" },
                                                 { "on_exiting_trim", "On exiting trim" },
                                                 { "after_every_pass", "After every pass" } }),
              trim == Trim::OnExitingTrim ? "on_exiting_trim" : trim == Trim::AfterEveryPass ? "after_every_pass" : "manually",
              [&prefs] (const BasicSettingComponent& row)
              {
                  const auto key = row.getValue();
                  // Manually is the fallback in both directions: for a stored mode that is neither
                  // of the other two and for a key that matches neither.
                  prefs.setCoalesceTrimAutomation (key == "on_exiting_trim"    ? Trim::OnExitingTrim
                                                   : key == "after_every_pass" ? Trim::AfterEveryPass
                                                                               : Trim::Manually);
              });

    rows.add (BasicSettingComponent::textInputWithSuffix ("Auto match / touch glide time", "ms"),
              settingsFloatText (prefs.getAutoMatchGlideTime()),
              [&prefs] (const BasicSettingComponent& row) { prefs.setAutoMatchGlideTime (row.getValue().getFloatValue()); },
              std::make_shared<DecimalInputPolicy>());

    const auto makeChainRow = [this] (const juce::String& label, InsertChainRow::Getter getter, InsertChainRow::Setter setter)
    {
        // The getter and setter are copied, not moved, because the add callback below needs them
        // as well.
        auto row = std::make_unique<InsertChainRow> (label, getter, setter);
        auto& added = *row;
        // The callback is stored in the row it refers to, and returning the unique_ptr does not
        // move the row itself, so the reference stays valid.
        added.onAddRequested = [this, &added, getter, setter] (const juce::Rectangle<int>&)
        { addPluginTo (added, getter, setter); };
        addAndMakeVisible (added);
        return row;
    };

    sendChainRow = makeChainRow (
        "Default send", [&prefs] { return prefs.getDefaultSendInsertChain(); },
        [&prefs] (const std::vector<juce::String>& chain) { prefs.setDefaultSendInsertChain (chain); });
    // The panel owns this row but lays it out together with the value rows, which is why resized()
    // sets no bounds for it.
    rows.addToLayout (*sendChainRow);
    rows.addSeparators();
    addAndMakeVisible (sendChainSeparator);

    styleSettingsLabel (insertChainLabel, "Default Insert Chain", juce::Justification::centredLeft);
    addAndMakeVisible (insertChainLabel);

    // Each lambda captures its stem by value, since the loop variable is gone when a button is
    // clicked. The enum value is the slot, and every slot must be filled because resized()
    // dereferences them all.
    for (const auto stem : kAllStemTypes)
        stemChainRows[(size_t) stem] = makeChainRow (
            stemTypeLabel (stem), [&prefs, stem] { return prefs.getDefaultInsertChain (stem); },
            [&prefs, stem] (const std::vector<juce::String>& chain) { prefs.setDefaultInsertChain (stem, chain); });
}

MixingSettingsPanel::~MixingSettingsPanel() = default;

void MixingSettingsPanel::addPluginTo (InsertChainRow& row, InsertChainRow::Getter getter, InsertChainRow::Setter setter)
{
    // Centred in the window's layer: the "+" button's place is not used. The chain is read
    // again when a plug-in is chosen, so a chain changed meanwhile is not overwritten.
    showPluginPickerModal (modalLayer, catalogue,
                           [safeRow = juce::Component::SafePointer<InsertChainRow> (&row), getter, setter] (
                               const PluginCatalogEntry& entry)
                           {
                               auto chain = getter();
                               // The plug-in goes to the end with no check for duplicates:
                               // choosing the same one twice gives two entries, and the row's
                               // remove button takes the later one first.
                               chain.push_back (entry.name);
                               setter (chain);
                               // The row may be gone by the time a plug-in is chosen. The chain is
                               // written all the same, because the setter works on the
                               // preferences; only the label needs the row.
                               if (safeRow != nullptr)
                                   safeRow->refresh();
                           });
}

void MixingSettingsPanel::resized()
{
    const int w = getWidth();
    // The height used by the value rows and the send row decides where the rest begins. If it is
    // 200, the separator is at 200, the heading runs from 201 to 229, and the stem rows start at
    // 229, 261, 293 and so on.
    const int y = rows.layOut (0, 0, w);
    sendChainSeparator.setBounds (0, y, w, 1);
    insertChainLabel.setBounds (0, y + 1, w, 28);
    for (size_t k = 0; k < stemChainRows.size(); ++k)
        stemChainRows[k]->setBounds (0, y + 29 + 32 * (int) k, w, 32);
}
