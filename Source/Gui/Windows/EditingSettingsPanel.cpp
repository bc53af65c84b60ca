/*
 * Builds the editing preferences as a column of rows, each filled from UserPreferences when the
 * panel is made and writing back through its own change callback. Plain settings go through the
 * row stack's add; the shape rows are owned here and only take part in the stack's layout. Nothing
 * listens for later changes to the preferences, so a value changed elsewhere does not reach an
 * open panel.
 */
#include "Gui/Windows/EditingSettingsPanel.h"

#include "Model/UserPreferences.h"

// The row callbacks keep a reference to prefs, so the preferences must outlive this panel.
EditingSettingsPanel::EditingSettingsPanel (UserPreferences& prefs) : rows (*this, 200)
{
    using EditMode = UserPreferences::EditMode;
    using Tool = UserPreferences::DefaultEditTool;
    using Grid = UserPreferences::GridVisibility;
    using Fade = UserPreferences::FadeShape;
    using Crossfade = UserPreferences::CrossfadeShape;

    // Both directions fall back to Slip: a mode other than Grid shows "slip", and a key other than
    // "grid" stores Slip.
    rows.add (BasicSettingComponent::dropdown ("Default edit mode", { { "slip", "Slip" }, { "grid", "Grid" } }),
              prefs.getDefaultEditMode() == EditMode::Grid ? "grid" : "slip",
              [&prefs] (const BasicSettingComponent& row)
              { prefs.setDefaultEditMode (row.getValue() == "grid" ? EditMode::Grid : EditMode::Slip); });
    rows.add (BasicSettingComponent::dropdown ("Default edit tool", { { "object", "Object" }, { "time", "Time" } }),
              prefs.getDefaultEditTool() == Tool::Time ? "time" : "object",
              [&prefs] (const BasicSettingComponent& row)
              { prefs.setDefaultEditTool (row.getValue() == "time" ? Tool::Time : Tool::Object); });
    // getIntValue yields 0 for text that does not start with a number, an empty field included.
    rows.add (BasicSettingComponent::textInputWithSuffix ("Move nudge value", "frames"),
              juce::String (prefs.getMoveNudgeValueFrames()),
              [&prefs] (const BasicSettingComponent& row) { prefs.setMoveNudgeValueFrames (row.getValue().getIntValue()); },
              std::make_shared<IntegerInputPolicy> (1));
    rows.add (BasicSettingComponent::textInputWithSuffix ("Clip gain nudge", "dB"),
              settingsFloatText (prefs.getClipGainNudgeValueDb()),
              [&prefs] (const BasicSettingComponent& row) { prefs.setClipGainNudgeValueDb (row.getValue().getFloatValue()); },
              std::make_shared<DecimalInputPolicy>());
    rows.add (BasicSettingComponent::dropdown ("Grid visibility", { { "show", "Show" }, { "hide", "Hide" } }),
              prefs.getGridVisibility() == Grid::Hide ? "hide" : "show",
              [&prefs] (const BasicSettingComponent& row)
              { prefs.setGridVisibility (row.getValue() == "hide" ? Grid::Hide : Grid::Show); });
    rows.add (BasicSettingComponent::checkbox ("Automation follows edit"), prefs.getAutomationFollowsEdit() ? "true" : "false",
              [&prefs] (const BasicSettingComponent& row) { prefs.setAutomationFollowsEdit (row.getChecked()); });

    // Each row lives on the heap, so the reference the callback captures stays valid when the
    // pointer moves into fadeRows and when that vector grows. The stored value is shown without
    // notification and before onChange is set, so filling the row writes nothing back. The order
    // of the calls below fixes the indices of getFadeRow: 0 fade in, 1 fade out, 2 crossfade.
    const auto addShapeRow = [this] (std::unique_ptr<FadeShapeRow> row, const juce::String& shown,
                                     std::function<void (const juce::String&)> write)
    {
        auto& added = *row;
        added.setLabelWidth (200);
        addAndMakeVisible (added);
        rows.addToLayout (added);
        added.setValue (shown, juce::dontSendNotification);
        added.onChange = [&added, write = std::move (write)] { write (added.getValue()); };
        fadeRows.push_back (std::move (row));
    };
    // The keys must match those in FadeShapeRow::forFadeShape; an unknown or empty key reads as
    // Linear.
    const auto fadeKey = [] (Fade shape) { return shape == Fade::SCurve ? "s_curve" : "linear"; };
    const auto fadeOf = [] (const juce::String& key) { return key == "s_curve" ? Fade::SCurve : Fade::Linear; };
    addShapeRow (FadeShapeRow::forFadeShape ("Default fade in"), fadeKey (prefs.getDefaultFadeInShape()),
                 [&prefs, fadeOf] (const juce::String& key) { prefs.setDefaultFadeInShape (fadeOf (key)); });
    addShapeRow (FadeShapeRow::forFadeShape ("Default fade out"), fadeKey (prefs.getDefaultFadeOutShape()),
                 [&prefs, fadeOf] (const juce::String& key) { prefs.setDefaultFadeOutShape (fadeOf (key)); });
    addShapeRow (FadeShapeRow::forCrossfadeShape ("Default crossfade"),
                 prefs.getDefaultCrossfadeShape() == Crossfade::EqualGain ? "equal_gain" : "equal_power",
                 [&prefs] (const juce::String& key)
                 {
                     prefs.setDefaultCrossfadeShape (key == "equal_gain" ? Crossfade::EqualGain : Crossfade::EqualPower);
                 });

    // Runs after the last shape row has joined the layout.
    rows.addSeparators();
    rows.setTabOrder (tabOrder);
}

EditingSettingsPanel::~EditingSettingsPanel() = default;

void EditingSettingsPanel::resized()
{
    rows.layOut (0, 0, getWidth());
}
