#pragma once

#include "Editing/PluginEditorWindowsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The floating window that hosts one plug-in editor without owning it: an empty title,
    the native title bar, resizable, always on top. Only Space, Tab, Shift+S and Shift+M
    pressed in it go to the key forwarder; every other key stays with the editor.

    Message thread only.
*/
class PluginEditorWindowsManager::PluginEditorWindow : public juce::DocumentWindow
{
public:
    PluginEditorWindow (std::function<void()> closeCallback, std::function<void (juce::Rectangle<int>)> boundsCallback)
        : juce::DocumentWindow ({}, juce::Colour (0xff1a171c), juce::DocumentWindow::allButtons, true),
          onClose (std::move (closeCallback)),
          onBoundsChanged (std::move (boundsCallback))
    {
        setUsingNativeTitleBar (true);
        setResizable (true, true);
        setAlwaysOnTop (true);
    }

    ~PluginEditorWindow() override
    {
        onClose = nullptr;
        onBoundsChanged = nullptr;
        releaseEditor();
    }

    /** Hosts the editor (not owned), titles the window and places it; see the manager. */
    void setEditor (juce::AudioProcessorEditor& editor, const juce::String& name, juce::Rectangle<int> bounds)
    {
        if (getContentComponent() != &editor)
            setContentNonOwned (&editor, false);

        setName (name);

        if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
        {
            setBounds (bounds);
            positioned = true;
        }
        else if (! positioned)
        {
            centreWithSize (editor.getWidth(), editor.getHeight());
            positioned = true;
        }

        setVisible (true);

        // The editor may size itself once it is on screen; the window only ever shrinks to it.
        juce::Component::SafePointer<juce::Component> safeWindow (this);
        juce::Component::SafePointer<juce::Component> safeEditor (&editor);
        juce::MessageManager::callAsync ([safeWindow, safeEditor]
        {
            if (safeWindow == nullptr || safeEditor == nullptr)
                return;

            const auto w = safeEditor->getWidth();
            const auto h = safeEditor->getHeight();

            if (w <= 0 || h <= 0)
                return;

            if (w < safeWindow->getWidth() || h < safeWindow->getHeight())
                safeWindow->setSize (std::min (w, safeWindow->getWidth()), std::min (h, safeWindow->getHeight()));
        });
    }

    /** Detaches the editor without deleting it. */
    void releaseEditor() { clearContentComponent(); }

    juce::AudioProcessorEditor* getEditor() const
    {
        return dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent());
    }

    void setKeyForwarder (std::function<bool (const juce::KeyPress&)> forwarder) { keyForwarder = std::move (forwarder); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (! keyForwarder)
            return false;

        const auto code = key.getKeyCode();
        const auto mods = key.getModifiers().withoutMouseButtons();
        const bool spaceOrTab = code == juce::KeyPress::spaceKey || code == juce::KeyPress::tabKey;
        const bool shiftLetter = (code == 'S' || code == 'M') && mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

        if (! spaceOrTab && ! shiftLetter)
            return false;

        return keyForwarder (key);
    }

    void resized() override
    {
        juce::DocumentWindow::resized();

        // Until the window is placed its bounds are the framework's defaults, not the user's.
        if (positioned && onBoundsChanged)
            onBoundsChanged (getBounds());
    }

    void moved() override
    {
        if (positioned && onBoundsChanged)
            onBoundsChanged (getBounds());
    }

    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }

private:
    bool positioned = false;
    std::function<void()> onClose;
    std::function<void (juce::Rectangle<int>)> onBoundsChanged;
    std::function<bool (const juce::KeyPress&)> keyForwarder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
};

