#pragma once

#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/tools/LevelMeter.h"
#include "Gui/Components/Common/ui/ContextualMenuModel.h"
#include "Gui/Components/Common/ui/SelectableList.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderMenus.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderResizeController.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderStyle.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderToggles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Edit;
class Track;
class TrackCommandManager;

/** The header of one track in the header column: name, type icon, colour strip, folder
    guide lines, "S" and "ON", a pre-fader meter and, in the tallest form, the display-mode
    selector. Its layout follows the track's height in four densities (0 the tallest, 3 the
    smallest); its colours follow the track's type and depth.

    A click selects (Command toggles, Shift extends); a press on a folder's icon collapses
    or expands it; a plain press starts a reorder drag that the panel forwards; the bottom
    handle resizes; the right button opens "Rename" / "Delete".

    Message thread only. The track, the edit and the managers outlive the header.
*/
class TrackHeader : public juce::Component, private SelectionManager::Listener, private juce::ValueTree::Listener
{
public:
    /** Shows a menu and hands the chosen id (0 when dismissed) to the callback later, on the
        message thread. ContextualMenuBuilder::showAtMouseAsync unless a test replaces it. */
    using MenuPresenter = std::function<void (const ContextualMenuModel&, std::function<void (int)>)>;

    TrackHeader (Track& track, Edit& edit, SelectionManager& selectionManager, TrackCommandManager& trackCommandManager,
                 std::function<void()> heightsChanged);
    ~TrackHeader() override;

    //==============================================================================
    /** Sets the label without notification. */
    void setTrackName (const juce::String& name);
    juce::String getTrackName() const { return nameLabel.getText(); }
    const juce::String& getTrackId() const noexcept { return trackId; }

    void setMeterLevelSnapshot (const MeteringLevelSnapshot& snapshot) { levelMeter.setMeterLevelSnapshot (snapshot); }
    void tickLevelMeter (float deltaSeconds) { levelMeter.tickBallistics (deltaSeconds); }
    void clearLevelMeter() { levelMeter.clearDisplayedLevels(); }
    int getLevelMeterPreferredWidth() const { return levelMeter.getPreferredWidth(); }

    void setOnReorderDragStart (std::function<void (const juce::String&, int)> callback) { onReorderDragStart = std::move (callback); }
    void setOnReorderDragMove (std::function<void (int)> callback) { onReorderDragMove = std::move (callback); }
    void setOnReorderDragEnd (std::function<void()> callback) { onReorderDragEnd = std::move (callback); }
    void setOnReorderDragCancel (std::function<void()> callback) { onReorderDragCancel = std::move (callback); }

    void setMenuPresenter (MenuPresenter presenter) { menuPresenter = std::move (presenter); }

    //==============================================================================
    /** 3 up to 20.001 px, 2 up to 40.001 px, 1 below 79.999 px, 0 from there. */
    static int densityForHeight (float trackHeight);
    int getDensity() const;
    /** 12 px per level of depth. */
    int getHierarchyHorizontalMargin() const;
    /** Folder or group folder. */
    bool isFolderToggleTrack() const;
    juce::Rectangle<int> getTrackTypeIconBounds() const;
    /** The hierarchy's colour, else the custom colour, else the track's default. */
    juce::Colour resolveTrackColour() const;
    std::shared_ptr<Track> findTrackById (const juce::String& id) const;
    /** The card: the header less its indent, 1 px at the top and the 8 px margin below. */
    juce::Rectangle<int> getCardBounds() const;
    /** 0 for tracks of 20 px and less, else 8. */
    float getCardCornerSize() const;

    /** Runs the command on the command target found for this header, synchronously;
        nothing without a target. */
    void invokeGlobalCommand (int commandId);

    void refreshHeaderStyle();
    /** The solo and effective mute states onto the toggles, without notification. */
    void updateToggleStates();
    void refreshSelectorDisplay();
    juce::String getSelectorLabel() const;
    void showSelectorMenu();
    void showTrackContextMenu();

    void applySelectionFromModifiers (bool command, bool shift);
    void applySelectionFromMouseDown (const juce::MouseEvent& event);

    //==============================================================================
    const TrackHeaderStyle& getStyle() const noexcept { return style; }
    bool isTrackSelected() const noexcept { return selected; }
    bool isIconHovered() const noexcept { return iconHovered; }
    SoloToggle& getSoloToggle() noexcept { return soloToggle; }
    MuteToggle& getMuteToggle() noexcept { return muteToggle; }
    SelectableList& getSelector() noexcept { return selector; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    LevelMeter& getLevelMeter() noexcept { return levelMeter; }
    TrackHeaderResizeController& getResizeController() noexcept { return *resizeController; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    //==============================================================================
    void trackSelectionChanged() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void repaintWithLog (const char* function);
    void drawIcon (juce::Graphics& g, const juce::Drawable& icon, juce::Rectangle<int> bounds);
    int reorderY (const juce::MouseEvent& event) const;

    juce::String trackId;
    Track& track;
    Edit& edit;
    SelectionManager& selectionManager;
    TrackCommandManager& trackCommandManager;
    std::function<void()> heightsChanged;
    bool selected = false;
    juce::ValueTree editStateRoot;
    juce::ValueTree trackStateNode;

    juce::Label nameLabel;
    SelectableList selector;
    SoloToggle soloToggle;
    MuteToggle muteToggle;
    std::shared_ptr<const juce::Drawable> typeIcon, typeIconHighlighted, closedFolderIcon, closedFolderIconHighlighted;
    std::unique_ptr<TrackHeaderAutomationParameterMenuProvider> parameterMenuProvider;
    TrackHeaderStyle style;
    int depth = 0;
    bool iconHovered = false;
    std::unique_ptr<TrackHeaderResizeController> resizeController;
    LevelMeter levelMeter;
    MenuPresenter menuPresenter;
    juce::Path cardPath, cardOutlinePath;
    juce::Rectangle<float> cachedCardBounds;
    float cachedCardCorner = -1.0f;
    juce::Image cachedIcon;
    const juce::Drawable* cachedIconSource = nullptr;
    juce::Point<int> cachedIconSize;
    float cachedIconScale = 0.0f;

    std::function<void (const juce::String&, int)> onReorderDragStart;
    std::function<void (int)> onReorderDragMove;
    std::function<void()> onReorderDragEnd;
    std::function<void()> onReorderDragCancel;

    bool pendingClickSelection = false;
    bool pendingClickCommand = false;
    bool pendingClickShift = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TrackHeader)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHeader)
};
