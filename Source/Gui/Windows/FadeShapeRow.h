#pragma once

#include "Gui/Components/Common/ui/BasicSettingComponent.h"

#include <memory>
#include <vector>

/** A settings row of fade or crossfade shapes: a label and a dropdown as wide as its longest
    item needs. A choice calls the row's change callback. Message thread only. */
class FadeShapeRow : public StandardParameterRow
{
public:
    FadeShapeRow (const juce::String& label, const std::vector<SelectableList::Item>& items);
    ~FadeShapeRow() override;

    /** "linear" -> "Linear", "s_curve" -> "S-Curve". */
    static std::unique_ptr<FadeShapeRow> forFadeShape (const juce::String& label);
    /** "equal_power" -> "Equal Power", "equal_gain" -> "Equal Gain". */
    static std::unique_ptr<FadeShapeRow> forCrossfadeShape (const juce::String& label);

    /** The selected key; empty when nothing is selected. */
    juce::String getValue() const;
    void setValue (const juce::String& key, juce::NotificationType notification);

    /** 40 + 7 px per character of the longest item label; 40 without items. */
    int getPreferredListWidth() const noexcept { return preferredListWidth; }
    SelectableList& getList() noexcept { return list; }

    void resized() override;

private:
    SelectableList list;
    int preferredListWidth = 40;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeShapeRow)
};
