#pragma once

#include "Gui/Windows/InsertChainRow.h"
#include "Gui/Windows/SettingsRowStack.h"
#include "Model/PluginCatalogEntry.h"

#include <array>
#include <memory>

class LocalModalLayer;
class PluginCatalog;
class UserPreferences;

/** The "Mixing" preferences: the default send level, automation mode, trim coalescing and
    glide time, and the default insert chains of aux bus sends and of each stem. "+" on a
    chain opens the plug-in picker in the window's modal layer over the shared catalogue;
    the chosen plug-in's name joins the chain. No Tab order. Message thread only. */
class MixingSettingsPanel : public juce::Component
{
public:
    /** The layer and the catalogue must outlive the panel. */
    MixingSettingsPanel (UserPreferences& preferences, LocalModalLayer& modalLayer, const PluginCatalog& catalogue);
    ~MixingSettingsPanel() override;

    const SettingsRowStack& getRows() const noexcept { return rows; }
    InsertChainRow& getSendChainRow() const noexcept { return *sendChainRow; }
    InsertChainRow& getStemChainRow (StemType stem) const { return *stemChainRows[(size_t) stem]; }
    const juce::Label& getInsertChainLabel() const noexcept { return insertChainLabel; }
    const Separator& getSendChainSeparator() const noexcept { return sendChainSeparator; }

    void resized() override;

private:
    /** Opens the picker; a chosen plug-in is appended to the chain the getter reads now. */
    void addPluginTo (InsertChainRow& row, InsertChainRow::Getter getter, InsertChainRow::Setter setter);

    LocalModalLayer& modalLayer;
    const PluginCatalog& catalogue;
    SettingsRowStack rows;
    juce::Label insertChainLabel;
    Separator sendChainSeparator;
    std::unique_ptr<InsertChainRow> sendChainRow;
    std::array<std::unique_ptr<InsertChainRow>, 7> stemChainRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixingSettingsPanel)
};
