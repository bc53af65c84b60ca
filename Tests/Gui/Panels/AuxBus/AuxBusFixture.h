#pragma once

#include "../../../Model/EditTestSupport.h"
#include "../../Components/Track/Automation/PluginEditorTestSupport.h"
#include "../../../Editing/CountingGraphActions.h"
#include "../../../Editing/RecordingEditorWindow.h"

#include "Audio/PluginCatalog.h"
#include "Automation/NativeParameterKeys.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Track/Automation/IAutomationValueProvider.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/Edit.h"

#include "Gui/GuiTestSupport.h"
#include "Gui/ModalHostTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

// A real edit with the group folders DIR, FX and MUS, so that a family has three aux bus
// tracks; a gesture input that records, a value provider the tests set, and a modal host
// that keeps the panel it is shown. Message thread (the test thread).

namespace auxbustest
{
/** Hands out the values the test set, by parameter id; nothing for any other. */
struct SetValueProvider : IAutomationValueProvider
{
    std::optional<float> getAutomationDrivenValue (const ParameterId& id) const override
    {
        ++reads;
        const auto it = values.find (id.toString());
        return it != values.end() ? std::optional<float> (it->second) : std::nullopt;
    }

    std::map<juce::String, float> values;
    mutable int reads = 0;
};

/** Holds the shown panel in a component of its own, deleting it when it asks to close. */
struct TestModalHost : guitest::ModalHostDouble
{
    void showModalPanel (std::unique_ptr<ModalPanel> newPanel) override
    {
        panel = std::move (newPanel);
        panel->setOnCloseRequested (
            [this]
            {
                closing = std::move (panel);
                panelClosed (*closing);
            });
        panel->setSize (std::max (panel->getMinWidth(), 320), panel->getDesiredHeight());
        ++shown;
    }
    bool hasActivePanel() const override { return panel != nullptr; }

    std::unique_ptr<ModalPanel> panel;
    std::unique_ptr<ModalPanel> closing; // kept until the test ends: the panel is mid-call when it asks
    int shown = 0;
};

class AuxBusFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto* key : {"DIR", "FX", "MUS"})
            edittest::groupFolder (edit, key);
    }

    AuxBuses& buses() { return edit.getAuxBuses(); }

    /** Creates the family and returns it by value. */
    AuxBusFamily makeFamily (const juce::String& name)
    {
        EXPECT_TRUE (buses().createFamily (name));
        return buses().getFamilies().back();
    }

    std::vector<juce::String> trackIdsOf (const AuxBusFamily& family)
    {
        std::vector<juce::String> ids;
        for (const auto& track : buses().getConcreteTracksForFamily (family.id))
            ids.push_back (track->getId());
        return ids;
    }

    static juce::String idText (const juce::String& trackId, const juce::String& key)
    {
        return ParameterId::fromTrackId (trackId, key).toString();
    }

    /** Two plug-ins the pickers list, without a scan of the machine. */
    PluginCatalog catalog {PluginFileFormat::VST3,
                           {{"VST3:/plugins/Plate.vst3", "Plate", "Acme", "/plugins/Plate.vst3", PluginFileFormat::VST3},
                            {"VST3:/plugins/Echo.vst3", "Echo", "Acme", "/plugins/Echo.vst3", PluginFileFormat::VST3}}};
    Edit edit;
    editingtest::CountingGraphActions graph;
    editingtest::RecordingEditorWindow editorWindow;
    PluginEditorWindowsManager editors {editorWindow};
    plugineditortest::RecordingGestureInput gestures;
    SetValueProvider values;
    TestModalHost host;
};
} // namespace auxbustest
