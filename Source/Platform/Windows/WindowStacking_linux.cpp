#include "Platform/Windows/WindowStacking.h"

#include "Platform/Windows/WindowManagerProtocol.h"
#include "Platform/Windows/WindowWatch.h"

#include <utility>

namespace platform
{
namespace
{
    namespace windowstacking
    {
        const juce::Identifier questionProperty {"platformQuestion"};

        bool isQuestion (const juce::Component& window)
        {
            return (bool) window.getProperties()[questionProperty];
        }

        juce::ComponentPeer* peerOf (juce::Component& window)
        {
            return window.isOnDesktop() ? window.getPeer() : nullptr;
        }

        /** The window's bounds on the screen with the window manager's frame round it. */
        juce::Rectangle<int> withItsFrame (juce::Component& window)
        {
            auto area = window.getScreenBounds();
            if (auto* peer = peerOf (window))
                if (const auto frame = peer->getFrameSizeIfPresent())
                    area = frame->addedTo (area);
            return area;
        }

        struct Held
        {
            juce::Component::SafePointer<juce::TopLevelWindow> window;
            juce::ComponentPeer* peer = nullptr;
            bool hadTheKeys = false;
        };

        /** The windows held over those kept on top while the user is in them: each goes back
            among the others once it has had the keys and lost them, or as it hides. */
        class HeldAbove final : public WindowWatch<Held>, public juce::DeletedAtShutdown
        {
        public:
            HeldAbove() : WindowWatch (50) {}
            ~HeldAbove() override
            {
                forgetAll();
                clearSingletonInstance();
            }

            void hold (juce::TopLevelWindow& window, juce::ComponentPeer& peer)
            {
                windowmanager::keepAbove (peer, true);
                watch ({&window, &peer, peer.isFocused()});
            }

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (HeldAbove)

        private:
            bool look (Held& held) override
            {
                // The keys may not have reached it yet: it waits for them first.
                if (held.peer->isFocused())
                    held.hadTheKeys = true;
                // The window manager tells a window it restacks with a configure notice, which
                // the framework takes for a drag of its title bar: a menu open meanwhile (the
                // user went to the main window's menu bar) would close.
                return ! held.hadTheKeys || held.peer->isFocused() ||
                       juce::Component::getCurrentlyModalComponent() != nullptr;
            }

            void dropped (Held& held) override
            {
                if (held.window != nullptr && held.window->getPeer() == held.peer)
                    windowmanager::keepAbove (*held.peer, false);
            }
        };

        JUCE_IMPLEMENT_SINGLETON (HeldAbove)

        /** While a question of the program's holds the keys, no other window of the program
            takes them: not as it shows, comes to the front, or as a component in it takes
            the keyboard. Set once, as the first window shows. */
        void keepTheKeysWithAQuestion()
        {
            static bool kept = false;
            if (std::exchange (kept, true))
                return;
            windowmanager::giveTheKeysOnlyWhen (
                [] (windowmanager::WindowId window)
                {
                    const auto active = windowmanager::activeWindow();
                    return window == active || ! windowmanager::isQuestionOfThisProgram (active) ||
                           windowmanager::isQuestionOfThisProgram (window);
                });
        }
    } // namespace windowstacking
} // namespace

void makeQuestion (juce::Component& window)
{
    window.getProperties().set (windowstacking::questionProperty, true);
}

bool aQuestionHoldsTheKeys()
{
    return windowmanager::isQuestionOfThisProgram (windowmanager::activeWindow());
}

void showInItsLayer (juce::Component& window, const std::function<void()>& show)
{
    using namespace windowstacking;
    if (window.isVisible())
    {
        show();
        return;
    }
    keepTheKeysWithAQuestion();
    const bool question = isQuestion (window);
    const bool above = question || window.isAlwaysOnTop();
    // Read as the window manager maps the window, so that it never shows among the others;
    // and asked once more after the map, which the window manager handles before it.
    if (auto* peer = peerOf (window))
    {
        windowmanager::joinTheProgramsGroup (*peer);
        if (question)
            windowmanager::makeDialogOfTheProgram (*peer);
        if (above)
            windowmanager::keepAbove (*peer, true);
        windowmanager::mapWithTheKeyboard (*peer, question || ! aQuestionHoldsTheKeys());
    }
    show();
    if (auto* peer = peerOf (window); peer != nullptr && above)
        windowmanager::keepAbove (*peer, true);
    // A window manager may keep a new window from the keys the user has elsewhere; a question
    // is what the user must answer now.
    if (question)
        window.toFront (true);
}

void bringToFront (juce::TopLevelWindow& window, bool withTheKeys)
{
    using namespace windowstacking;
    if (peerOf (window) == nullptr || ! window.isShowing())
        return;
    window.toFront (withTheKeys);
}

void bringUpForTheUser (juce::TopLevelWindow& window)
{
    using namespace windowstacking;
    auto* peer = peerOf (window);
    if (peer == nullptr || ! window.isShowing() || aQuestionHoldsTheKeys())
        return;
    if (! window.isAlwaysOnTop() && isCoveredByAWindowKeptOnTop (window, withItsFrame (window)))
        HeldAbove::getInstance()->hold (window, *peer);
    window.toFront (true);
}

bool isSeen (juce::TopLevelWindow& window)
{
    auto* peer = windowstacking::peerOf (window);
    if (peer == nullptr || ! window.isShowing() || ! windowmanager::isMapped (*peer))
        return false;
    // Without a window manager the windows lie as they were made, not as the user brought them
    // up (nothing brings a window to the front): a shown window counts as seen.
    return ! windowmanager::isRunning() || ! windowmanager::isEntirelyCovered (*peer);
}

bool isCoveredByAWindowKeptOnTop (const juce::Component& component, juce::Rectangle<int> screenArea)
{
    const auto* window = component.getTopLevelComponent();
    // A window kept on top itself comes to the front over the others kept so.
    if (window == nullptr || window->isAlwaysOnTop())
        return false;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* other = dynamic_cast<juce::TopLevelWindow*> (desktop.getComponent (i));
        if (other == nullptr || other == window || ! other->isShowing() || ! other->isAlwaysOnTop())
            continue;
        if (windowstacking::withItsFrame (*other).intersects (screenArea))
            return true;
    }
    return false;
}

void liftOverEveryWindow (juce::Component& component, const juce::String& title)
{
    // Kept on top by the framework, as it keeps its menus.
    component.setAlwaysOnTop (true);
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    component.setVisible (true);
    // Named as the call-out is titled, for whatever reads the windows on the screen.
    if (auto* peer = component.getPeer())
        peer->setTitle (title);
}
} // namespace platform
