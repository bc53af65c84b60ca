#pragma once

#include "../../../Editing/CountingGraphActions.h"
#include "../../../Model/EditTestSupport.h"

#include "Editing/PluginEditorWindowsManager.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/ModalHostTestSupport.h"
#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackPluginList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Catalogue entries, chains and the plug-in editor window as the chain lists, their
// controllers and the picker see them. Message thread.

namespace chaintest
{
/** A catalogue entry; plug-ins are the same when format, path and name agree. */
inline PluginCatalogEntry entry (const juce::String& name, const juce::String& maker = "Maker",
                                 const juce::String& path = {})
{
    const auto p = path.isEmpty() ? "/plugins/" + name + ".vst3" : path;
    return {"VST3:" + p, name, maker, p, PluginFileFormat::VST3};
}

/** The window the manager shows sessions in, noting each change and, through the probe, what
    the edit held at that moment. */
class ProbingEditorWindow : public IPluginEditorWindow
{
public:
    void showSession (const PluginEditorDisplaySession& session, bool) override
    {
        shown = session;
        events.push_back ("show " + session.key.toStdString());
    }
    void closeWindow() override
    {
        shown.reset();
        events.push_back ("close" + (probe ? " " + probe() : std::string()));
    }

    std::optional<PluginEditorDisplaySession> shown;
    std::vector<std::string> events;
    std::function<std::string()> probe;
};

/** Keeps the last panel shown, as a host owns it. */
struct CapturingModalHost : guitest::ModalHostDouble
{
    void showModalPanel (std::unique_ptr<ModalPanel> panel) override
    {
        shown = std::move (panel);
        shown->setOnCloseRequested (
            [this]
            {
                const auto closed = std::move (shown);
                panelClosed (*closed);
            });
        ++shows;
    }
    bool hasActivePanel() const override { return shown != nullptr; }

    std::unique_ptr<ModalPanel> shown;
    int shows = 0;
};

class ChainFixture : public ::testing::Test
{
protected:
    std::shared_ptr<Track> addAudioTrack (const juce::String& name)
    {
        return edittest::addTrack (edit, TrackType::Audio, name, edittest::groupFolder (edit));
    }

    /** A track whose chain holds the named plug-ins, in order. */
    std::shared_ptr<Track> trackWith (const juce::String& trackName, std::initializer_list<const char*> plugins)
    {
        auto track = addAudioTrack (trackName);
        for (const auto* name : plugins)
            track->getPlugins().append (entry (name), track->getFormat());
        return track;
    }

    static std::vector<std::string> chainOf (const Track& track)
    {
        std::vector<std::string> names;
        for (const auto& instance : track.getPlugins().getInstances())
            names.push_back (instance.getEntry().name.toStdString());
        return names;
    }

    static juce::String idAt (const Track& track, int index)
    {
        return track.getPlugins().getInstances()[(size_t) index].getInstanceId();
    }

    Edit edit;
    editingtest::CountingGraphActions graph;
    ProbingEditorWindow window;
    PluginEditorWindowsManager windows {window};
};
} // namespace chaintest
