#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Edit;
class Shot;
class ShotThumbnailStore;
class VideoFile;

namespace VideoComponents
{
/** One band of the shot strip: the still of the shot's first frame, its name and the
    timecode of its start, over a fill that alternates with the shot's order.

    Message thread only. */
class Shot : public juce::Component
{
public:
    /** What the still was asked for. */
    struct ThumbnailTarget
    {
        std::shared_ptr<VideoFile> file;
        int64_t sourceFrame = 0;
        double frameRate = 0.0;
    };

    Shot (Edit& edit, ShotThumbnailStore& store);
    ~Shot() override;

    std::function<void (const std::shared_ptr<::Shot>&, const juce::ModifierKeys&)> onLeftClick;
    std::function<void (const juce::Rectangle<int>&, const juce::ModifierKeys&)> onRightClick;

    /** Stores the values; a different shot object asks for a new still. Repaints. */
    void setShotModel (std::shared_ptr<::Shot> shot, int orderIndex, bool isLast);
    /** Present when the shot is not empty, its video is mounted with a file, and fps > 0. */
    std::optional<ThumbnailTarget> resolveThumbnailTarget() const;

    const std::shared_ptr<::Shot>& getShotModel() const noexcept { return shot; }
    const juce::Image& getThumbnail() const noexcept { return thumbnail; }
    /** The start timecode drawn, empty when the shot's video is not found. */
    juce::String getStartTimecodeText() const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void updateThumbnail();

    Edit& edit;
    std::shared_ptr<::Shot> shot;
    int orderIndex = 0;
    bool isLast = false;
    juce::Image thumbnail;
    std::optional<ThumbnailTarget> target;
    ShotThumbnailStore& store;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Shot)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Shot)
};
} // namespace VideoComponents
