/*
 * Builds six settings rows from the current preferences and writes each edit straight back through
 * the row's own callback. The values are read only in the constructor, so a preference changed
 * elsewhere later does not appear in the rows. The constructor adds the rows, then the separators,
 * then the Tab order; resized only stacks them.
 */
#include "Gui/Windows/TransportSettingsPanel.h"

#include "Model/UserPreferences.h"

TransportSettingsPanel::TransportSettingsPanel (UserPreferences& prefs) : rows (*this, 200)
{
    using Scrolling = UserPreferences::WindowScrollingMode;
    // The callbacks hold the preferences by reference, so those must outlive the panel.
    // getIntValue reads the leading number: "150" stores 150, empty text 0.
    rows.add (BasicSettingComponent::textInputWithSuffix ("Fast Forward / Rewind speed", "%"),
              juce::String (prefs.getFastForwardSpeed()),
              [&prefs] (const BasicSettingComponent& row) { prefs.setFastForwardSpeed (row.getValue().getIntValue()); },
              std::make_shared<IntegerInputPolicy> (1));
    // The pre-roll stays text in both directions; nothing is converted here.
    rows.add (BasicSettingComponent::textInput ("Playback pre-roll"), prefs.getPlaybackPreRoll(),
              [&prefs] (const BasicSettingComponent& row) { prefs.setPlaybackPreRoll (row.getValue()); },
              std::make_shared<TimecodeInputPolicy>());
    // A fade of 10 shows as "10.0", and getFloatValue turns that back into 10.
    rows.add (BasicSettingComponent::textInputWithSuffix ("Playback fade in", "ms"),
              settingsFloatText (prefs.getPlaybackFadeIn()),
              [&prefs] (const BasicSettingComponent& row) { prefs.setPlaybackFadeIn (row.getValue().getFloatValue()); },
              std::make_shared<DecimalInputPolicy>());
    // A checkbox is given its state as the text "true" or "false" but is read back with
    // getChecked.
    rows.add (BasicSettingComponent::checkbox ("Playback matches selection"),
              prefs.getPlaybackMatchesSelection() ? "true" : "false",
              [&prefs] (const BasicSettingComponent& row) { prefs.setPlaybackMatchesSelection (row.getChecked()); });
    rows.add (BasicSettingComponent::checkbox ("Cursor follows playback"),
              prefs.getCursorFollowsPlayback() ? "true" : "false",
              [&prefs] (const BasicSettingComponent& row) { prefs.setCursorFollowsPlayback (row.getChecked()); });

    // The dropdown knows the mode by a text key. The key list, this choice and the callback's
    // reverse mapping must use the same keys.
    const auto scrolling = prefs.getWindowScrollingMode();
    rows.add (BasicSettingComponent::dropdown ("Window Scrolling During Playback",
                                               { { "no_scrolling", "No scrolling" },
                                                 { "page", "Page" },
                                                 { "continuous", "Continuous" } }),
              scrolling == Scrolling::Page ? "page" : scrolling == Scrolling::Continuous ? "continuous" : "no_scrolling",
              [&prefs] (const BasicSettingComponent& row)
              {
                  // A key that is neither "page" nor "continuous" counts as no scrolling, so a new
                  // mode must be added here as well.
                  const auto key = row.getValue();
                  prefs.setWindowScrollingMode (key == "page"         ? Scrolling::Page
                                                : key == "continuous" ? Scrolling::Continuous
                                                                      : Scrolling::NoScrolling);
              });
    // Both calls work on the rows present now, so they follow the last add.
    rows.addSeparators();
    // The rows keep a reference to tabOrder, which is declared before them and so is destroyed
    // after them.
    rows.setTabOrder (tabOrder);
}

TransportSettingsPanel::~TransportSettingsPanel() = default;

void TransportSettingsPanel::resized()
{
    // Only the width follows the panel: six rows and five lines take 6 * 32 + 5 = 197 px at any
    // panel height.
    rows.layOut (0, 0, getWidth());
}
