#pragma once

#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Components/Common/ui/SelectableList.h"
#include "Model/ChannelsFormat.h"
#include "Model/PluginCatalogEntry.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IModalPanelHost;
class PluginCatalog;

/** "Select plugin": the small modal panel in which the user chooses one plug-in of a
    catalog: vendors in a first dropdown (the manufacturer, "Unknown" when it has none;
    case-sensitive order, so upper-case initials come first), that vendor's plug-ins in a
    second (catalog order), and OK (or Return) hands the chosen entry to the callback and
    closes. Cancel and Escape close without a call; Tab and Shift+Tab move between the two
    dropdowns, wrapping around.

    Opened for a track, it marks each plug-in that would not take the track's channels, by
    what the catalog's scan read of the plug-in's own layout (no instance is made): its
    label reads, for example, "ZamComp (mono; track is Stereo)". Such a plug-in can still be
    chosen; a plug-in that takes a wider layout only when asked is marked too.

    The catalog must outlive the panel; the panel never rescans it. Message thread only.
*/
class PluginPickerModal : public ModalPanel
{
public:
    /** trackFormat: the format of the track the chosen plug-in goes on (of several, the
        widest); empty for none, and nothing is marked. */
    PluginPickerModal (const PluginCatalog& catalog, std::function<void (const PluginCatalogEntry&)> onPluginChosen,
                       std::optional<ChannelsFormat> trackFormat = std::nullopt);
    ~PluginPickerModal() override;

    /** The catalog entry the plug-in dropdown shows, or null. */
    const PluginCatalogEntry* getSelectedPlugin() const;
    /** The vendor the first dropdown shows. */
    juce::String getCurrentGroupKey() const;

    /** One group per vendor key; selects the first. */
    void rebuildGroupItems();
    /** The current vendor's plug-ins; selects the first and enables OK when it names an entry. */
    void rebuildPluginItems();

    SelectableList& getGroupList() noexcept { return groupList; }
    SelectableList& getPluginList() noexcept { return pluginList; }
    RoundedButton& getOkButton() noexcept { return okButton; }
    RoundedButton& getCancelButton() noexcept { return cancelButton; }

    /** A catalog entry's vendor key: its manufacturer, or "Unknown" without one. */
    static juce::String vendorKeyOf (const PluginCatalogEntry& entry);

    /** The label of an entry in the plug-in dropdown: its name, with the mark when its
        scanned layout is known and narrower than the track's channels. */
    juce::String labelOf (const PluginCatalogEntry& entry) const;

    //==============================================================================
    juce::String getTitle() const override { return "Select plugin"; }
    int getMinWidth() const override { return 360; }
    int getPreferredContentHeight() const override { return 54; }
    int getFooterHeight() const override { return 32; }
    void contentPaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void contentResize (juce::Rectangle<int> area) override;
    void paintFooter (juce::Graphics& g, juce::Rectangle<int> area) override;
    void resizeFooter (juce::Rectangle<int> area) override;
    void focusInitialField() override;
    void triggerPrimaryAction() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    //==============================================================================
    void updateOkState();

    const PluginCatalog& catalog;
    std::function<void (const PluginCatalogEntry&)> onPluginChosen;
    std::optional<ChannelsFormat> trackFormat;
    std::vector<SelectableList::Item> groupItems;
    std::vector<SelectableList::Item> pluginItems;
    SelectableList groupList;
    SelectableList pluginList;
    RoundedButton cancelButton {"Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton okButton {"OK", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f};
    FocusTraversalController focusTraversal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPickerModal)
};

/** Shows a picker over the catalog in the host (the main window's call-out host or a tool
    window's layer), which owns it until it closes; trackFormat as for the panel. */
void showPluginPickerModal (IModalPanelHost& host, const PluginCatalog& catalog,
                            std::function<void (const PluginCatalogEntry&)> onPluginChosen,
                            std::optional<ChannelsFormat> trackFormat = std::nullopt);
