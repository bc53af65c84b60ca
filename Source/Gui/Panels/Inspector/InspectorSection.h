#pragma once

#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Gui/Components/Common/ui/SvgButton.h"
#include "Gui/Panels/Inspector/ClipVersion.h"
#include "Gui/Panels/Inspector/InsertsComponent.h"
#include "Gui/Panels/Inspector/SendsComponent.h"
#include "Gui/Panels/Inspector/VolumeAndPan.h"

#include <functional>
#include <memory>

class Edit;
class IAutomationGestureInput;
class IModalPanelHost;
class IRuntimeGraphActions;
class InspectorMultiTargetParameterBinder;
class InspectorMultiTargetSendBinder;
class InspectorTargetTrackController;
class PluginCatalog;
class PluginEditorWindowsManager;
class SelectionManager;

/** The "Inspector" box of the side panel: the target tracks (the selection, or the locked
    set) with a lock button and their names in the header, and four sections bound to all
    targets at once: "Inserts" and "Sends" side by side, then "Volume & pan" and "Clip
    version" across. Without targets the sections hide and the box shrinks to its header.

    Its owner places it (in a scrolling viewport) at getPreferredHeight and relays out
    whenever onLayoutChanged is called: when the sections appear or hide, and when the
    inserts list or the sends grow or shrink.

    The targets shown follow the model as it changes, not only when the targets change: a
    rename, a send added or removed (a new aux bus family), a track that became stereo, a
    deleted target (also while locked), and the clip selection reach the header and the
    sections on the next pass of the message loop, once for a burst of changes.

    Message thread only. Everything given to the constructor outlives the section.
*/
class InspectorSection : public PrimaryContainer, private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    /** The lock button and the names of the targets, right-aligned in the header. */
    class HeaderAccessory : public juce::Component
    {
    public:
        HeaderAccessory();

        std::function<void()> onLockClicked;

        void setText (const juce::String& newText);
        const juce::String& getText() const noexcept { return text; }
        SvgButton& getLockButton() noexcept { return lockButton; }
        juce::Rectangle<int> getTextBounds() const noexcept { return textBounds; }

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        SvgButton lockButton;
        juce::Rectangle<int> textBounds;
        juce::String text {"No tracks"};
    };

    /** Gestures go to the gesture input (the side panel's automation controller gives it);
        plug-ins are picked in the modal host from the catalog, the process's shared one
        (PluginCatalog::getShared) when none is given. */
    InspectorSection (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& pluginEditors,
                      IModalPanelHost& modalPanels, SelectionManager& selection, IAutomationGestureInput& gestureInput,
                      const PluginCatalog* catalog = nullptr);
    /** Detaches the binders first. */
    ~InspectorSection() override;

    /** Called when the preferred height may have changed. */
    std::function<void()> onLayoutChanged;

    /** 40 without targets; otherwise the taller of inserts and sends plus 346 (118 while
        "Volume & pan" is hidden), the sends laid out for a box of this width. */
    int getPreferredHeightForWidth (int width) const;
    /** getPreferredHeightForWidth of the current width. */
    int getPreferredHeight() const { return getPreferredHeightForWidth (getWidth()); }

    /** Takes or releases the lock; nothing without targets unless locked. */
    void toggleTargetLock();

    //==============================================================================
    InspectorTargetTrackController& getTargetTrackController() noexcept { return *targetTrackController; }
    HeaderAccessory& getHeaderAccessory() noexcept { return *headerAccessory; }
    InsertsComponent& getInserts() noexcept { return inserts; }
    SendsComponent& getSends() noexcept { return sends; }
    VolumeAndPan& getVolumeAndPan() noexcept { return volumeAndPan; }
    ClipVersion& getClipVersion() noexcept { return clipVersion; }

    void resized() override;

private:
    //==============================================================================
    void applyTargetTrackScope();
    void refreshHeaderAccessory();
    void refreshClipVersion();
    void updateSectionVisibility();
    bool hasTargets() const;
    /** The width of "Sends" in a box of this width: right of "Inserts", 4 px apart. */
    int getSendsWidth (int width) const;

    bool isClipSelectionTree (const juce::ValueTree& tree) const;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    /** Brings the header and the sections up to date with the targets' model. */
    void handleAsyncUpdate() override;

    Edit& edit;
    juce::ValueTree editStateTree;
    bool targetsChanged = false;       ///< names, sends or formats may differ since the last pass
    bool clipSelectionChanged = false; ///< the clip selection changed since the last pass
    std::unique_ptr<InspectorMultiTargetParameterBinder> parameterBinder;
    std::unique_ptr<InspectorMultiTargetSendBinder> sendBinder;
    std::unique_ptr<InspectorTargetTrackController> targetTrackController;
    std::unique_ptr<HeaderAccessory> headerAccessory;
    InsertsComponent inserts;
    SendsComponent sends;
    VolumeAndPan volumeAndPan;
    ClipVersion clipVersion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorSection)
};
