#pragma once

#include "Gui/Components/Common/ui/SecondaryContainer.h"
#include "Gui/Components/Common/ui/SelectableList.h"

/** The inspector's "Clip version" section: a selector that offers only the current
    version; nothing reacts to a choice. Without a selected clip there is no version to
    offer and the selector is hidden. Message thread only. */
class ClipVersion : public SecondaryContainer
{
public:
    /** With no clip selected. */
    ClipVersion();
    ~ClipVersion() override;

    /** Shows the selector while a clip is selected. */
    void setClipSelected (bool selected);
    bool isClipSelected() const noexcept { return list.isVisible(); }

    SelectableList& getList() noexcept { return list; }

    void resized() override;

private:
    SelectableList list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipVersion)
};
