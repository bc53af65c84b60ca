#pragma once

#include "Gui/Components/Common/ui/RectToggleButton.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"
#include "Model/StemType.h"

#include <array>
#include <functional>
#include <memory>

class Edit;

/** The header bar's row of stem toggles, "Dial", "Foley", "Amb", "Fx" and "Mus", each lit in
    its stem's colour: the default one until setStemColours gives the user's. They start on,
    flip when clicked and act on nothing.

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

    /** Lights each toggle in the colour the function gives for its stem (at 80 %), as the
        group folders of the stems show it. */
    void setStemColours (const std::function<juce::Colour (StemType)>& colourOf);

    void resized() override;

private:
    std::array<std::unique_ptr<RectToggleButton>, toggleCount> toggles;
    std::array<StemType, toggleCount> stems {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackFolderActivationPanel)
};
