#pragma once

#include "Editing/PluginEditorWindowsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The floating window that hosts one plug-in editor without owning it: titled by its
    manager, the native title bar, resizable, always on top. Only Space, Tab, Shift+S and Shift+M
    pressed in it go to the key forwarder; every other key stays with the editor.

    Message thread only.
*/
class PluginEditorWindowsManager::PluginEditorWindow : public juce::DocumentWindow
{
public:
    /** The close button calls onClose; every move or resize once placed calls onBoundsChanged. */
    PluginEditorWindow (std::function<void()> onClose, std::function<void (juce::Rectangle<int>)> onBoundsChanged);
    /** Releases the editor first. */
    ~PluginEditorWindow() override;

    /** Hosts the editor (not owned) under the name: at the bounds when they are not empty,
        else centred at the editor's size when never placed, else where it was; shows the
        window, then shrinks it to the editor once that has sized itself (never grows). The
        window's least size comes down to each size given here: an editor may be smaller. */
    void setEditor (juce::AudioProcessorEditor& editor, const juce::String& name, juce::Rectangle<int> bounds);

    /** Detaches the editor without deleting it. */
    void releaseEditor();

    /** The hosted editor, or null. */
    juce::AudioProcessorEditor* getEditor() const;

    void setKeyForwarder (std::function<bool (const juce::KeyPress&)> forwarder);

    /** Space and Tab with any modifiers, Shift+S and Shift+M go to the forwarder; anything
        else, or no forwarder: false. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void moved() override;
    void closeButtonPressed() override;

private:
    //==============================================================================
    bool positioned = false;
    std::function<void()> onClose;
    std::function<void (juce::Rectangle<int>)> onBoundsChanged;
    std::function<bool (const juce::KeyPress&)> keyForwarder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
};
