#pragma once

#include "Gui/Components/Common/ui/SecondaryContainer.h"
#include "Gui/Components/Common/ui/SelectableList.h"

/** The inspector's "Clip version" section: a selector that offers only the current
    version; nothing reacts to a choice. Message thread only. */
class ClipVersion : public SecondaryContainer
{
public:
    ClipVersion();
    ~ClipVersion() override;

    SelectableList& getList() noexcept { return list; }

    void resized() override;

private:
    SelectableList list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipVersion)
};
