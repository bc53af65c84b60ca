#pragma once

#include "../../../../Model/EditTestSupport.h"

#include "Audio/MeteringProvider.h"
#include "Audio/Transport.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Editing/TrackCommandManager.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderReorder.h"
#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackHierarchyController.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

// A real edit with nested folders under the track header panel, 240 px wide, without the
// ruler title. The hierarchy (a folder's header comes below its children, so the display
// order is A M N G F B DIR MUS):
//   DIR (group folder)
//     A (audio, stereo)
//     F (folder)
//       M (audio, mono)
//       G (folder)
//         N (audio)
//     B (audio)
//   MUS (group folder)
// Every track is 80 px high. Message thread (the test thread).

namespace trackheadertest
{
/** Hands out a fixed snapshot per track id and counts the calls. */
class FakeMeteringProvider : public MeteringProvider
{
public:
    MeteringLevelSnapshot getTrackSnapshot (const juce::String& trackId, MeteringTapPoint) const override
    {
        ++calls;
        const auto it = levels.find (trackId);
        return it != levels.end() ? it->second : MeteringLevelSnapshot {};
    }

    std::map<juce::String, MeteringLevelSnapshot> levels;
    mutable int calls = 0;
};

inline MeteringLevelSnapshot stereoPeak (float left, float right)
{
    MeteringLevelSnapshot s;
    s.channelCount = 2;
    s.peak[0] = left;
    s.peak[1] = right;
    return s;
}

/** Stands in for the main component: runs the two header commands by recording them. */
class CommandTargetParent : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.addArray ({0x2601, 0x2308}); }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override { info.flags = 0; }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        return true;
    }

    std::vector<int> performed;
};

class TrackHeaderFixture : public ::testing::Test
{
protected:
    static constexpr int width = 240;

    void SetUp() override
    {
        dir = edittest::groupFolder (edit, "DIR");
        a = edittest::addTrack (edit, TrackType::Audio, "A", dir);
        f = edittest::addTrack (edit, TrackType::Folder, "F", dir);
        m = edittest::addTrack (edit, TrackType::Audio, "M", f);
        g = edittest::addTrack (edit, TrackType::Folder, "G", f);
        n = edittest::addTrack (edit, TrackType::Audio, "N", g);
        b = edittest::addTrack (edit, TrackType::Audio, "B", dir);
        dir2 = edittest::groupFolder (edit, "MUS");
        ASSERT_NE (b, nullptr);
        ASSERT_NE (dir2, nullptr);
        a->setFormat (ChannelsFormat::Stereo);
        b->setFormat (ChannelsFormat::Stereo);
        m->setFormat (ChannelsFormat::Mono);
        selection.setCursorController (&cursor);
        makePanel();
    }

    void TearDown() override { panel.reset(); }

    void makePanel (MeteringProvider* provider = nullptr)
    {
        panel.reset();
        panel = std::make_unique<TrackHeaderPanel> (edit, selection, commands, provider, refresh);
        panel->setShowsEmbeddedRulerTitle (false);
        parent.addAndMakeVisible (*panel);
        parent.setBounds (0, 0, width, 2000);
        panel->setBounds (0, 0, width, 2000);
    }

    TrackHeader& headerOf (const std::shared_ptr<Track>& track)
    {
        const auto it = panel->getHeaders().find (track->getId());
        if (it == panel->getHeaders().end())
        {
            ADD_FAILURE() << "no header for " << track->getName();
            return *panel->getHeaders().begin()->second;
        }
        return *it->second;
    }

    /** The header's top in panel coordinates plus y. */
    int panelY (const std::shared_ptr<Track>& track, int y) { return headerOf (track).getY() + y; }

    std::vector<juce::String> selectedNames() const { return edittest::namesOf (edit, selection.getSelectedTrackIds()); }
    std::vector<juce::String> names (std::initializer_list<std::shared_ptr<Track>> tracks) const
    {
        std::vector<juce::String> result;
        for (const auto& t : tracks)
            result.push_back (t->getName());
        return result;
    }

    void select (std::initializer_list<std::shared_ptr<Track>> tracks)
    {
        std::vector<juce::String> ids;
        for (const auto& t : tracks)
            ids.push_back (t->getId());
        selection.setSelection (ids);
    }

    // A plain press-and-release on the header at a local point.
    static void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = guitest::left)
    {
        c.mouseDown (guitest::mouseEvent (c, at, mods));
        c.mouseUp (guitest::mouseEvent (c, at, mods));
    }

    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    TrackCommandManager commands {edit};
    PlaybackUiRefreshController refresh {edit.getEditState(), 30, false, nullptr};
    CommandTargetParent parent;
    std::unique_ptr<TrackHeaderPanel> panel;
    std::shared_ptr<Track> dir, a, f, m, g, n, b, dir2;
};
} // namespace trackheadertest
