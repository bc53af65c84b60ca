#pragma once

#include "Editing/TrackLifecycleCommands.h"
#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Model/TrackType.h"

#include <functional>
#include <memory>
#include <vector>

// The rename-tracks call-out. Stand-in: a name field per row; the primary action hands the
// changed names to the callback. Message thread only.

class RenameTracksCallOut : public ModalPanel
{
public:
    struct RowEntry
    {
        juce::String trackId;
        juce::String currentName;
        TrackType type = TrackType::Audio;
        int depth = 0;           ///< folders above the track
        juce::String folderPath; ///< the enclosing folders' names joined by " / ", outermost first
    };

    using OnRename = std::function<void (const std::vector<RenameTracksCommand::Request>&)>;

    RenameTracksCallOut (std::vector<RowEntry> rows, OnRename onRename);
    ~RenameTracksCallOut() override;

    const std::vector<RowEntry>& getRows() const noexcept { return rows; }
    EditableText& getNameField (size_t row) { return *fields[row]; }

    int getMinWidth() const override { return 360; }
    int getPreferredContentHeight() const override { return 16 + 32 * (int) rows.size(); }
    juce::String getTitle() const override { return "Rename tracks"; }
    void contentPaint (juce::Graphics&, juce::Rectangle<int>) override {}
    void contentResize (juce::Rectangle<int> area) override;
    void focusInitialField() override;
    /** Hands the changed, non-empty names to the callback, then closes. */
    void triggerPrimaryAction() override;

private:
    std::vector<RowEntry> rows;
    OnRename onRename;
    std::vector<std::unique_ptr<EditableText>> fields;
    FocusTraversalController focusOrder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenameTracksCallOut)
};
