#pragma once

#include "Model/StemType.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <vector>

// The application's preferences: an in-memory "APP_PREFERENCES" tree filled with
// defaults on construction. Nothing stores it on disk, so every run starts from the
// defaults. Every property is written without undo. Texts are compared exactly
// (case-sensitive) when a getter maps them to an enumeration. Message thread only.

class UserPreferences
{
public:
    enum class ColorMode : int32_t
    {
        Light = 0, ///< "light"
        Dark = 1   ///< "dark"
    };

    enum class WindowScrollingMode : int32_t
    {
        NoScrolling = 0, ///< "no_scrolling"
        Page = 1,        ///< "page"
        Continuous = 2   ///< "continuous"
    };

    enum class EditMode : int32_t
    {
        Slip = 0, ///< "slip"
        Grid = 1  ///< "grid"
    };

    enum class DefaultEditTool : int32_t
    {
        Object = 0, ///< "object"
        Time = 1    ///< "time"
    };

    enum class GridVisibility : int32_t
    {
        Show = 0, ///< "show"
        Hide = 1  ///< "hide"
    };

    enum class FadeShape : int32_t
    {
        Linear = 0, ///< "linear"
        SCurve = 1  ///< "s_curve"
    };

    enum class CrossfadeShape : int32_t
    {
        EqualGain = 0, ///< "equal_gain"
        EqualPower = 1 ///< "equal_power"
    };

    enum class DefaultAutomationMode : int32_t
    {
        Read = 0,  ///< "read"
        Latch = 1, ///< "latch"
        Touch = 2  ///< "touch"
    };

    enum class CoalesceTrimMode : int32_t
    {
        Manually = 0,      ///< "manually"
        OnExitingTrim = 1, ///< "on_exiting_trim"
        AfterEveryPass = 2 ///< "after_every_pass"
    };

    /** Builds the tree with its defaults; no stem colours and no insert chains are stored. */
    UserPreferences();
    ~UserPreferences();

    /** Called by setStemColor after it has stored a colour; by no other setter. Empty by
        default. */
    std::function<void()> onChange;

    /** The root "APP_PREFERENCES" tree. */
    juce::ValueTree getState() const { return root; }

    //==============================================================================
    /** "light" reads Light, any other text Dark. */
    ColorMode getColorMode() const;
    /** Light writes "light", any other value "dark". */
    void setColorMode (ColorMode mode);

    /** The colour stored for the stem, or its default colour when none is stored. */
    juce::Colour getStemColor (StemType stem) const;
    /** Stores the colour (ARGB, alpha included), then calls the change callback. */
    void setStemColor (StemType stem, juce::Colour colour);

    //==============================================================================
    int getFastForwardSpeed() const;
    void setFastForwardSpeed (int speed);

    /** A timecode text, stored unchanged. */
    juce::String getPlaybackPreRoll() const;
    void setPlaybackPreRoll (const juce::String& timecode);

    float getPlaybackFadeIn() const;
    void setPlaybackFadeIn (float value);

    bool getPlaybackMatchesSelection() const;
    void setPlaybackMatchesSelection (bool shouldMatch);

    bool getCursorFollowsPlayback() const;
    void setCursorFollowsPlayback (bool shouldFollow);

    /** "page" reads Page, "continuous" Continuous, any other text NoScrolling. */
    WindowScrollingMode getWindowScrollingMode() const;
    /** A value outside 0..2 writes an empty text. */
    void setWindowScrollingMode (WindowScrollingMode mode);

    //==============================================================================
    /** "grid" reads Grid, any other text Slip. */
    EditMode getDefaultEditMode() const;
    /** Grid writes "grid", any other value "slip". */
    void setDefaultEditMode (EditMode mode);

    /** "time" reads Time, any other text Object. */
    DefaultEditTool getDefaultEditTool() const;
    /** Time writes "time", any other value "object". */
    void setDefaultEditTool (DefaultEditTool tool);

    int getMoveNudgeValueFrames() const;
    void setMoveNudgeValueFrames (int frames);

    /** In dB. */
    float getClipGainNudgeValueDb() const;
    void setClipGainNudgeValueDb (float db);

    /** "hide" reads Hide, any other text Show. */
    GridVisibility getGridVisibility() const;
    /** Hide writes "hide", any other value "show". */
    void setGridVisibility (GridVisibility visibility);

    bool getAutomationFollowsEdit() const;
    void setAutomationFollowsEdit (bool shouldFollow);

    /** "s_curve" reads SCurve, any other text Linear. */
    FadeShape getDefaultFadeInShape() const;
    /** SCurve writes "s_curve", any other value "linear". */
    void setDefaultFadeInShape (FadeShape shape);

    /** As the fade-in shape. */
    FadeShape getDefaultFadeOutShape() const;
    void setDefaultFadeOutShape (FadeShape shape);

    /** "equal_gain" reads EqualGain, any other text EqualPower. */
    CrossfadeShape getDefaultCrossfadeShape() const;
    /** EqualGain writes "equal_gain", any other value "equal_power". */
    void setDefaultCrossfadeShape (CrossfadeShape shape);

    //==============================================================================
    /** In dB. */
    float getDefaultSendLevel() const;
    void setDefaultSendLevel (float db);

    /** "latch" reads Latch, "touch" Touch, any other text Read. */
    DefaultAutomationMode getDefaultAutomationMode() const;
    /** A value outside 0..2 writes an empty text. */
    void setDefaultAutomationMode (DefaultAutomationMode mode);

    /** "on_exiting_trim" reads OnExitingTrim, "after_every_pass" AfterEveryPass, any other
        text Manually. */
    CoalesceTrimMode getCoalesceTrimAutomation() const;
    /** A value outside 0..2 writes an empty text. */
    void setCoalesceTrimAutomation (CoalesceTrimMode mode);

    /** In milliseconds. */
    float getAutoMatchGlideTime() const;
    void setAutoMatchGlideTime (float milliseconds);

    /** The inserts of the stem's default chain, in order; empty when the stem has no chain.
        Never creates the chain. */
    std::vector<juce::String> getDefaultInsertChain (StemType stem) const;
    /** Replaces the stem's default chain (created when missing; an empty list leaves an
        empty chain). */
    void setDefaultInsertChain (StemType stem, const std::vector<juce::String>& inserts);

    /** The inserts of the default chain of aux bus sends, in order. */
    std::vector<juce::String> getDefaultSendInsertChain() const;
    /** Replaces the default chain of aux bus sends. */
    void setDefaultSendInsertChain (const std::vector<juce::String>& inserts);

private:
    //==============================================================================
    juce::ValueTree root;
    juce::ValueTree interfaceTree;
    juce::ValueTree stemColors;
    juce::ValueTree transport;
    juce::ValueTree editing;
    juce::ValueTree fadeShapes;
    juce::ValueTree mixing;
    juce::ValueTree defaultInsertChains;
    juce::ValueTree sendInsertChains;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserPreferences)
};
