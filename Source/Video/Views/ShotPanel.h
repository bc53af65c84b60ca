#pragma once

#include "Video/ShotThumbnailStore.h"
#include "Video/Views/Shot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class Edit;
class SelectionManager;
class Shot;

namespace VideoComponents
{
/** The shot strip above the ruler: one band per visible shot of the mounted videos, placed
    under the timeline's view range like the clips below, with a left title column as wide
    as the track header column. A left click selects the shot's time range, a right click
    opens the strip's menu. Laid out again (coalesced) on every edit state change.

    Message thread only. */
class ShotPanel : public juce::Component, private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    /** The callbacks may be empty: add a video, remove the video at the cursor, edit the
        start timecode of the video at the cursor in a call-out at these screen bounds.
        A negative title column width counts as 0. */
    ShotPanel (Edit& edit, SelectionManager& selectionManager, int titleColumnWidth,
               std::function<void()> onAddVideo, std::function<void()> onRemoveVideo,
               std::function<void (const juce::Rectangle<int>&)> onSetVideoStartTimecode);
    ~ShotPanel() override;

    /** Width of the left title column; negative values count as 0. */
    void setTitleColumnWidth (int width);

    /** A band's place in a layout. */
    struct VisibleShotLayout
    {
        std::shared_ptr<::Shot> shot;
        int orderIndex = 0;
        juce::Rectangle<int> bounds;
    };

    /** The left column with the label "Video". */
    class TitleArea : public juce::Component
    {
    public:
        TitleArea();
        void resized() override;
        void paint (juce::Graphics& g) override;

    private:
        juce::Label label;
    };

    //==============================================================================
    void refreshShotLayout();
    /** The local bounds without the title column. */
    juce::Rectangle<int> getShotsBounds() const;
    void showContextMenu (const juce::Rectangle<int>& screenArea);
    /** Carries out a menu choice (what the menu's result does). */
    void performMenuAction (int menuId, const juce::Rectangle<int>& screenArea);
    void handleShotLeftClick (const std::shared_ptr<::Shot>& shot, const juce::ModifierKeys& modifiers);

    bool canCreateCutAtCursor() const;
    bool canMergeWithPreviousShot() const;
    bool canAddVideoAtCursor() const;
    bool canRemoveVideoAtCursor() const;
    bool canSetVideoStartTimecodeAtCursor() const;

    /** The layouts of the last refresh (tests). */
    const std::vector<VisibleShotLayout>& getLayouts() const noexcept { return layouts; }
    /** Bands made so far, visible or not (tests). */
    const std::vector<std::unique_ptr<Shot>>& getBands() const noexcept { return bands; }
    ShotThumbnailStore& getStore() noexcept { return store; }

    //==============================================================================
    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void handleAsyncUpdate() override;
    bool hasVideoAtCursor() const;

    Edit& edit;
    SelectionManager& selectionManager;
    std::function<void()> onAddVideo;
    std::function<void()> onRemoveVideo;
    std::function<void (const juce::Rectangle<int>&)> onSetVideoStartTimecode;
    int titleColumnWidth = 0;
    std::unique_ptr<TitleArea> titleArea;
    ShotThumbnailStore store;
    std::vector<std::unique_ptr<Shot>> bands;
    std::vector<VisibleShotLayout> layouts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShotPanel)
};
} // namespace VideoComponents
