/*
 * Lets the user pick one catalog entry through two linked dropdowns. Data runs one way: the
 * catalog fills the vendor groups, the selected group filters the plug-ins, and the selected
 * plug-in decides whether OK is enabled. Selections made in code send no notification, so whoever
 * refills the groups has to refill the plug-ins after them. Confirming copies the entry out of the
 * catalog before the panel closes.
 */
#include "Gui/Panels/PluginChain/PluginPickerModal.h"

#include "Audio/PluginCatalog.h"
#include "Audio/PluginInsertChannels.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"

#include <algorithm>
#include <set>

namespace
{
/** "mono", "stereo", "6 channels", or "1 in, 2 out" when the two sides differ. */
juce::String describePluginLayout (const PluginCatalog::ChannelLayout& layout)
{
    // Unequal sides leave first, so the cases below can go by the input count alone: 0 in and 2
    // out gives "0 in, 2 out", while 0 and 0 gives "0 channels".
    if (layout.inputs != layout.outputs)
        return juce::String (layout.inputs) + " in, " + juce::String (layout.outputs) + " out";
    if (layout.inputs == 1)
        return "mono";
    if (layout.inputs == 2)
        return "stereo";
    return juce::String (layout.inputs) + " channels";
}
} // namespace

PluginPickerModal::PluginPickerModal (const PluginCatalog& catalogToList,
                                      std::function<void (const PluginCatalogEntry&)> onChosen,
                                      std::optional<ChannelsFormat> formatOfTrack)
    : catalog (catalogToList), onPluginChosen (std::move (onChosen)), trackFormat (formatOfTrack)
{
    for (auto* list : {&groupList, &pluginList})
    {
        list->setFontSize (12.0f);
        list->setTextColour (juce::Colour (0xffe0dde3));
        // The dropdowns take Tab themselves: they hand it to the panel's order.
        list->onTabRequested = [this, list] (bool backwards) { focusTraversal.focusNext (list, backwards); };
        addAndMakeVisible (*list);
    }
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);

    // A new vendor refills the plug-in list, which also updates OK; a new plug-in needs the OK
    // update alone.
    groupList.comboBox.onChange = [this] { rebuildPluginItems(); };
    pluginList.comboBox.onChange = [this] { updateOkState(); };
    cancelButton.onClick = [this] { requestClose(); };
    okButton.onClick = [this] { triggerPrimaryAction(); };
    focusTraversal.setComponents ({&groupList, &pluginList});

    // Groups first: the plug-in list is filtered by the group this call selects.
    rebuildGroupItems();
    rebuildPluginItems();
}

PluginPickerModal::~PluginPickerModal() = default;

juce::String PluginPickerModal::vendorKeyOf (const PluginCatalogEntry& entry)
{
    return entry.manufacturer.isEmpty() ? juce::String ("Unknown") : entry.manufacturer;
}

// Adds the mark only when the track's format and the plug-in's scanned layout are both known and
// the layout does not support the track's channel count. A plug-in without a recorded layout keeps
// its plain name.
juce::String PluginPickerModal::labelOf (const PluginCatalogEntry& entry) const
{
    if (! trackFormat.has_value())
        return entry.name;

    // Known from the scan, so that opening the picker makes no instance of any plug-in.
    const auto layout = catalog.getChannelLayout (entry.id);
    if (! layout.has_value() || PluginInsertChannels::layoutSupportsTrackChannels (layout->inputs, layout->outputs,
                                                                                   getChannelCount (*trackFormat)))
        return entry.name;

    return entry.name + " (" + describePluginLayout (*layout) + "; track is " +
           getChannelsFormatDisplayName (*trackFormat) + ")";
}

const PluginCatalogEntry* PluginPickerModal::getSelectedPlugin() const
{
    // An empty key means nothing is selected, and the catalog is not asked. The result points at
    // the catalog's entry, so copy it before anything can change the catalog.
    const auto key = pluginList.getSelectedKey();
    return key.isEmpty() ? nullptr : catalog.get (key);
}

juce::String PluginPickerModal::getCurrentGroupKey() const
{
    return groupList.getSelectedKey();
}

void PluginPickerModal::rebuildGroupItems()
{
    // Case-sensitive: every upper-case initial sorts before every lower-case one.
    std::set<juce::String> vendors;
    // The set drops duplicates: three plug-ins of one vendor give one group.
    for (const auto& entry : catalog.getEntries())
        vendors.insert (vendorKeyOf (entry));

    groupItems.clear();
    for (const auto& vendor : vendors)
        groupItems.push_back ({vendor, vendor});
    groupList.setItems (groupItems);
    if (! groupItems.empty())
        groupList.setSelectedKey (groupItems.front().key, juce::dontSendNotification);
}

void PluginPickerModal::rebuildPluginItems()
{
    const auto group = getCurrentGroupKey();
    pluginItems.clear();
    // Compares vendor keys, not manufacturers, so that entries without a manufacturer turn up
    // under "Unknown".
    for (const auto& entry : catalog.getEntries())
        if (vendorKeyOf (entry) == group)
            pluginItems.push_back ({entry.id, labelOf (entry)});

    pluginList.setItems (pluginItems);
    if (! pluginItems.empty())
        pluginList.setSelectedKey (pluginItems.front().key, juce::dontSendNotification);
    // The selection above is silent, and with no items there is none, so OK has to be brought up
    // to date here.
    updateOkState();
}

void PluginPickerModal::updateOkState()
{
    okButton.setState (getSelectedPlugin() != nullptr ? RoundedButton::State::normal : RoundedButton::State::disabled);
}

void PluginPickerModal::contentPaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    PrimaryContainer::paintContainer (g, area, {});
}

void PluginPickerModal::contentResize (juce::Rectangle<int> area)
{
    auto r = PrimaryContainer::getContentBounds (area, false).reduced (8);
    r.setSize (std::max (0, r.getWidth()), std::max (0, r.getHeight()));
    auto row = r.removeFromTop (std::min (32, r.getHeight()));
    // Equal widths with a gap of 8: a row of 340 gives (340 - 8) / 2 = 166 to the left list, then
    // 8, and the remaining 166 to the right one.
    groupList.setBounds (row.removeFromLeft ((row.getWidth() - 8) / 2));
    row.removeFromLeft (std::min (8, row.getWidth()));
    pluginList.setBounds (row);
}

void PluginPickerModal::paintFooter (juce::Graphics& g, juce::Rectangle<int> area)
{
    paintStandardFooter (g, area);
}

void PluginPickerModal::resizeFooter (juce::Rectangle<int> area)
{
    layoutStandardFooterButtons (area, cancelButton, okButton);
}

void PluginPickerModal::focusInitialField()
{
    focusTraversal.focusFirst();
}

void PluginPickerModal::triggerPrimaryAction()
{
    const auto* entry = getSelectedPlugin();
    // Checked here as well as by the button's state, since this method can be called without the
    // button.
    if (entry == nullptr || ! onPluginChosen)
        return;

    // A copy: the callback may change what the catalog holds, and closing deletes this panel.
    answerThenClose ([chosen = *entry, callback = onPluginChosen] { callback (chosen); });
}

bool PluginPickerModal::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // Handles a Tab that no dropdown took; theirs come through onTabRequested. Returning true
        // marks the key as used, so it goes no further.
        moveFocusForTab (focusTraversal, key.getModifiers().isShiftDown());
        return true;
    }
    return ModalPanel::keyPressed (key);
}

//==============================================================================
void showPluginPickerModal (IModalPanelHost& host, const PluginCatalog& catalog,
                            std::function<void (const PluginCatalogEntry&)> onPluginChosen,
                            std::optional<ChannelsFormat> trackFormat)
{
    host.showModalPanel (std::make_unique<PluginPickerModal> (catalog, std::move (onPluginChosen), trackFormat));
}
