#pragma once

#include "Gui/Components/Common/ui/RectToggleButton.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"

#include <array>
#include <memory>

class Edit;

/** The header bar's row of stem toggles, "Dial", "Foley", "Amb", "Fx" and "Mus", each lit in
    its stem's default colour. They start on, flip when clicked and act on nothing.

    Message thread only.
*/
class TrackFolderActivationPanel : public SecondaryContainer
{
public:
    explicit TrackFolderActivationPanel (const Edit* edit);
    ~TrackFolderActivationPanel() override;

    static constexpr int toggleCount = 5;

    /** In the order "Dial", "Foley", "Amb", "Fx", "Mus". */
    RectToggleButton& getToggle (int index) noexcept { return *toggles[(size_t) index]; }

    void resized() override;

private:
    std::array<std::unique_ptr<RectToggleButton>, toggleCount> toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackFolderActivationPanel)
};
