// The application exactly as the program runs it, with a hook that lets a test drive and
// observe it from outside: the end-to-end and start-up tests run it as a child process on the
// test run's display. The hook does what a test cannot do through the display: report what
// is on screen, take pictures of the windows, and stand in for the framework's file dialogs
// (and for browsing the File manager to a file's folder). Everything else is driven with real
// keys and the real pointer (xdotool).
//
// Protocol: the folder named by BRINDLEMOOR_TEST_HOOK_DIR; the test writes a command as the
// file "command-<n>" (n = 1, 2, ...); the hook runs it on the message thread and writes the
// answer to "reply-<n>" (through a temporary name, so that a reply is complete once it
// exists). Commands:
//   state                  JSON: windows, question, the title of the alert window showing
//                          ("alert", any question's, empty without one), focused component,
//                          display scale, the windows whose showing goes on (not mapped yet,
//                          or settling after their map) and those whose frame changed since
//                          the program last followed it (by name), the framework's default
//                          look and feel, project, unsaved changes, the main window's message
//                          call-out, tracks and clips (with their clip gain), cursor, time and
//                          clip selection, undo steps, transport, the import draft and the
//                          File manager (its explorer's root, the previewed file, cursor,
//                          boundaries, markers, audition) and the Offline Processor (its
//                          status line, whether it renders, the message call-out in its window)
//   components             one line per showing component: class, text, screen "x y w h" and
//                          its kind ("editor", "button" or "-"), separated by tabs
//   curve-areas            one line per showing clip view: its screen "x y w h", a tab and the
//                          screen "x y w h" of its waveform area, where its clip gain is drawn
//   screenshot <file>      the windows on screen as <file>.png, and at twice the scale as
//                          <file>-2x.png
//   screenshot-window <name><tab><file>
//                          the showing window of that name alone, as screenshot does
//   open <project file>    the file handed over as a second start of the program would
//   import <audio file>    the File manager on screen browses the file's folder and selects
//                          the file's row, as a click would
//   quit                   asks the application to quit, as the system would
//   exit                   ends the message loop at once, asking nothing (a test's clean-up:
//                          the process still closes its audio device as it ends)
//   close-project-manager  the project manager's close button
//   close-main-window      the main window's close button
//   close-window <name>    the close button of the showing tool window of that name, as a
//                          window manager would press it
//   show-window-moved-as-it-maps <name><tab><x> <y>
//                          the hidden window of that name shown as the program shows a window,
//                          then moved to x y (logical pixels) while the window manager maps it:
//                          what a resize does when the framework has just read a place the
//                          window only passes through
//   choose-video <file>    the add-video call-out on screen gets the file from its file dialog:
//                          its "Select video file" button then hands over this file
//   choose-plugin <name>   the plug-in picker on screen selects the plug-in of that name, its
//                          vendor first, as the arrow keys would (whatever mark its label
//                          carries)
//   video-reader           JSON: whether the video view's reader has readied its file ("primed")
//                          and how many opening frames that decoded ("primedFrames")
//   video-frame <file>     a tick of the video view now, then the video window's picture as
//                          <file>.png; JSON: the transport's "before" and "after" the tick
//                          (samples), its "sampleRate" and "frameRate"
//   resize-main-window <w> <h>
//                          the main window at the screen's top left corner, w x h
//   screenshot-main-window <file>
//                          the main window alone, as screenshot does
//   screenshot-component <class><tab><file>
//                          the first showing component of that class alone, as screenshot does
//   panels                 JSON: the automation mode, the play button's accent, the shots'
//                          names, the aux bus families with their tracks (name, id and the
//                          number of committed points of their volume lanes), the screen
//                          bounds of the first family's volume fader cap, and the inspector's
//                          insert rows (name, and why the insert is unavailable, if it is)
//   graph                  the audio graph as "Debug Log Audio Graph" writes it to the log

#include "App/BrindlemoorApplication.h"
#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyComponent.h"
#include "Gui/Panels/Header.h"
#include "Gui/Panels/Inspector/InsertsComponent.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"
#include "Gui/Windows/AddVideoCallOut.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Gui/Windows/OfflineProcessorWindowContent.h"
#include "Gui/Windows/ProjectManagerWindow.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/ChannelsFormat.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Video.h"
#include "Model/VideoTrackState.h"
#include "Platform/Windows/WindowPlacing.h"
#include "Platform/Windows/WindowShowing.h"
#include "Video/VideoBackend_FFmpeg.h"
#include "Video/Views/VideoRenderer.h"
#include "Video/Views/VideoView.h"

#include <csignal>
#include <cxxabi.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
template <typename Object>
juce::String className (const Object& object)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle (typeid (object).name(), nullptr, nullptr, &status);
    juce::String name = status == 0 && demangled != nullptr ? juce::String (demangled) : typeid (object).name();
    std::free (demangled);
    return name;
}

juce::String textOf (const juce::Component& component)
{
    if (auto* button = dynamic_cast<const juce::Button*> (&component))
        return button->getButtonText();
    if (auto* button = dynamic_cast<const RoundedButton*> (&component))
        return button->getLabel();
    if (auto* editor = dynamic_cast<const juce::TextEditor*> (&component))
        return editor->getText();
    if (auto* label = dynamic_cast<const juce::Label*> (&component))
        return label->getText();
    return component.getName();
}

void listComponents (const juce::Component& component, juce::StringArray& lines)
{
    if (! component.isShowing())
        return;
    const auto bounds = component.getScreenBounds();
    const auto kind = dynamic_cast<const juce::TextEditor*> (&component) != nullptr ? "editor"
                      : dynamic_cast<const juce::Button*> (&component) != nullptr ||
                              dynamic_cast<const RoundedButton*> (&component) != nullptr
                          ? "button"
                          : "-";
    lines.add (className (component) + "\t" + textOf (component).replaceCharacters ("\t\n", "  ") + "\t" +
               juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " " +
               juce::String (bounds.getWidth()) + " " + juce::String (bounds.getHeight()) + "\t" + kind);
    for (auto* child : component.getChildren())
        listComponents (*child, lines);
}

/** Every showing window painted where it is on screen, at the scale, over black. */
juce::Image screenshot (float scale)
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Rectangle<int> area;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->isShowing())
            area = area.isEmpty() ? window->getScreenBounds() : area.getUnion (window->getScreenBounds());
    if (area.isEmpty())
        return {};

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale),
                       juce::roundToInt ((float) area.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    // Desktop order is back to front: later windows cover earlier ones.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (! window->isShowing())
            continue;
        const auto snapshot = window->createComponentSnapshot (window->getLocalBounds(), true, scale);
        const auto at = (window->getScreenPosition() - area.getPosition()).toFloat() * scale;
        g.drawImageAt (snapshot, juce::roundToInt (at.x), juce::roundToInt (at.y));
    }
    return image;
}

/** The first showing component of the type in any window, depth first. */
template <typename Type>
Type* findShowing (juce::Component& component)
{
    if (! component.isShowing())
        return nullptr;
    if (auto* found = dynamic_cast<Type*> (&component))
        return found;
    for (auto* child : component.getChildren())
        if (auto* found = findShowing<Type> (*child))
            return found;
    return nullptr;
}

template <typename Type>
void collectShowing (juce::Component& component, std::vector<Type*>& found)
{
    if (! component.isShowing())
        return;
    if (auto* match = dynamic_cast<Type*> (&component))
        found.push_back (match);
    for (auto* child : component.getChildren())
        collectShowing (*child, found);
}

template <typename Type>
Type* findShowingOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = findShowing<Type> (*desktop.getComponent (i)))
            return found;
    return nullptr;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return image.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

class TestHook final : private juce::Timer
{
public:
    TestHook (BrindlemoorApplication& a, juce::File f) : app (a), folder (std::move (f)) { startTimer (20); }

private:
    void timerCallback() override
    {
        const auto command = folder.getChildFile ("command-" + juce::String (next));
        if (! command.existsAsFile())
            return;
        const auto text = command.loadFileAsString().trim();
        const auto reply = run (text);
        const auto temporary = folder.getChildFile ("reply.tmp");
        temporary.replaceWithText (reply);
        temporary.moveFileTo (folder.getChildFile ("reply-" + juce::String (next)));
        ++next;
    }

    juce::String run (const juce::String& command)
    {
        const auto verb = command.upToFirstOccurrenceOf (" ", false, false);
        const auto argument = command.fromFirstOccurrenceOf (" ", false, false);

        if (verb == "state")
            return state();
        if (verb == "components")
        {
            juce::StringArray lines;
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                listComponents (*desktop.getComponent (i), lines);
            return lines.joinIntoString ("\n");
        }
        if (verb == "curve-areas")
        {
            std::vector<AudioClipComponent*> views;
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                collectShowing (*desktop.getComponent (i), views);
            juce::StringArray lines;
            const auto text = [] (juce::Rectangle<int> r)
            { return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " " + juce::String (r.getHeight()); };
            for (auto* view : views)
            {
                const auto area = view->getContentLayout().waveformBounds.getSmallestIntegerContainer();
                lines.add (text (view->getScreenBounds()) + "\t" + text (area + view->getScreenPosition()));
            }
            return lines.joinIntoString ("\n");
        }
        if (verb == "screenshot")
        {
            const auto one = writePng (screenshot (1.0f), juce::File (argument + ".png"));
            const auto two = writePng (screenshot (2.0f), juce::File (argument + "-2x.png"));
            return one && two ? "ok" : "failed";
        }
        if (verb == "screenshot-window")
        {
            auto* window = findShowingWindow (argument.upToFirstOccurrenceOf ("\t", false, false));
            const auto file = argument.fromFirstOccurrenceOf ("\t", false, false);
            if (window == nullptr)
                return "no such window";
            const auto one = writePng (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f),
                                       juce::File (file + ".png"));
            const auto two = writePng (window->createComponentSnapshot (window->getLocalBounds(), true, 2.0f),
                                       juce::File (file + "-2x.png"));
            return one && two ? "ok" : "failed";
        }
        if (verb == "open")
        {
            app.anotherInstanceStarted (argument);
            return "ok";
        }
        if (verb == "import")
            return import (juce::File (argument));
        if (verb == "choose-video")
        {
            auto* callOut = findShowingOnDesktop<AddVideoCallOut>();
            if (callOut == nullptr)
                return "no add-video call-out";
            callOut->setFileChooser ([file = juce::File (argument)] (std::function<void (const juce::File&)> done)
                                     { done (file); });
            return "ok";
        }
        if (verb == "choose-plugin")
        {
            auto* picker = findShowingOnDesktop<PluginPickerModal>();
            if (picker == nullptr)
                return "no plug-in picker";
            auto& groups = picker->getGroupList().comboBox;
            for (int group = 0; group < groups.getNumItems(); ++group)
            {
                groups.setSelectedItemIndex (group, juce::sendNotificationSync);
                // By the plug-in's name: its label may carry a mark after it.
                auto& plugins = picker->getPluginList().comboBox;
                for (int plugin = 0; plugin < plugins.getNumItems(); ++plugin)
                {
                    plugins.setSelectedItemIndex (plugin, juce::sendNotificationSync);
                    if (const auto* entry = picker->getSelectedPlugin(); entry != nullptr && entry->name == argument)
                        return "ok";
                }
            }
            return "not listed";
        }
        if (verb == "video-reader")
        {
            auto* view = findShowingOnDesktop<VideoView>();
            const auto* reader =
                view != nullptr ? dynamic_cast<const VideoBackend_FFmpeg*> (view->getRenderer().getBackend()) : nullptr;
            if (reader == nullptr)
                return "no video reader";
            auto* result = new juce::DynamicObject();
            result->setProperty ("primed", reader->isPrimed());
            result->setProperty ("primedFrames", reader->getPrimedFrameCount());
            return juce::JSON::toString (juce::var (result));
        }
        if (verb == "video-frame")
            return videoFrame (juce::File (argument + ".png"));
        if (verb == "resize-main-window" && app.getMainWindow() != nullptr)
        {
            const auto size = juce::StringArray::fromTokens (argument, " ", {});
            app.getMainWindow()->setBounds (0, 0, size[0].getIntValue(), size[1].getIntValue());
            return "ok";
        }
        if (verb == "screenshot-main-window" && app.getMainWindow() != nullptr)
            return writeSnapshots (*app.getMainWindow(), argument);
        if (verb == "screenshot-component")
        {
            auto* component = findShowingByClassName (argument.upToFirstOccurrenceOf ("\t", false, false));
            if (component == nullptr)
                return "no such component";
            return writeSnapshots (*component, argument.fromFirstOccurrenceOf ("\t", false, false));
        }
        if (verb == "panels")
            return panels();
        if (verb == "graph")
            return graph();
        if (verb == "quit")
        {
            app.systemRequestedQuit();
            return "ok";
        }
        if (verb == "exit")
        {
            juce::JUCEApplicationBase::quit();
            return "ok";
        }
        if (verb == "close-project-manager" && app.getProjectManagerWindow() != nullptr)
        {
            app.getProjectManagerWindow()->closeButtonPressed();
            return "ok";
        }
        if (verb == "close-window")
        {
            auto* window = dynamic_cast<juce::DocumentWindow*> (findShowingWindow (argument));
            if (window == nullptr)
                return "no such window";
            window->closeButtonPressed();
            return "ok";
        }
        if (verb == "show-window-moved-as-it-maps")
        {
            const auto name = argument.upToFirstOccurrenceOf ("\t", false, false);
            const auto to = juce::StringArray::fromTokens (argument.fromFirstOccurrenceOf ("\t", false, false), " ", "");
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = dynamic_cast<juce::TopLevelWindow*> (desktop.getComponent (i));
                    window != nullptr && ! window->isVisible() && window->getName() == name && to.size() == 2)
                {
                    const juce::Point<int> at (to[0].getIntValue(), to[1].getIntValue());
                    platform::showWindowAtItsBounds (*window,
                                                     [window, at]
                                                     {
                                                         // The component's own: a window's override
                                                         // would show it through here again.
                                                         window->juce::Component::setVisible (true);
                                                         window->setTopLeftPosition (at);
                                                     });
                    return "ok";
                }
            return "no such window";
        }
        if (verb == "close-main-window" && app.getMainWindow() != nullptr)
        {
            app.getMainWindow()->closeButtonPressed();
            return "ok";
        }
        return "unknown or impossible: " + command;
    }

    /** The component alone over black (as screenshot paints the windows), at 1x and 2x. */
    static juce::String writeSnapshots (juce::Component& component, const juce::String& file)
    {
        const auto overBlack = [&component] (float scale)
        {
            const auto snapshot = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
            juce::Image image (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            g.drawImageAt (snapshot, 0, 0);
            return image;
        };
        const auto one = writePng (overBlack (1.0f), juce::File (file + ".png"));
        const auto two = writePng (overBlack (2.0f), juce::File (file + "-2x.png"));
        return one && two ? "ok" : "failed";
    }

    static juce::Component* findShowingByClassName (const juce::String& name, juce::Component& root)
    {
        if (! root.isShowing())
            return nullptr;
        if (className (root) == name)
            return &root;
        for (auto* child : root.getChildren())
            if (auto* found = findShowingByClassName (name, *child))
                return found;
        return nullptr;
    }

    static juce::Component* findShowingByClassName (const juce::String& name)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* found = findShowingByClassName (name, *desktop.getComponent (i)))
                return found;
        return nullptr;
    }

    juce::String panels() const
    {
        auto* edit = getEdit();
        if (edit == nullptr)
            return "no main window";
        auto* result = new juce::DynamicObject();
        const auto mode = edit->getEditState().getAutomationMode();
        result->setProperty ("automationMode", mode == AutomationMode::Touch   ? "Touch"
                                               : mode == AutomationMode::Latch ? "Latch"
                                                                               : "Read");
        if (auto* header = findShowingOnDesktop<Header>())
            result->setProperty ("playActive", header->getControlsPanel().getButton (ControlsPanel::play).isActive());

        juce::Array<juce::var> shots;
        for (const auto& video : edit->getVideoTrackState().getVideos())
            for (const auto& shot : video.getShots())
                shots.add (shot->getName());
        result->setProperty ("shots", shots);

        juce::Array<juce::var> families;
        auto& buses = edit->getAuxBuses();
        for (const auto& family : buses.getFamilies())
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", family.name);
            juce::Array<juce::var> tracks;
            for (const auto& track : buses.getConcreteTracksForFamily (family.id))
            {
                auto* t = new juce::DynamicObject();
                t->setProperty ("name", track->getName());
                t->setProperty ("id", track->getId());
                const auto lane = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume);
                t->setProperty ("volumePoints", (int) edit->getAutomationManager().getCommittedPoints (lane).size());
                tracks.add (juce::var (t));
            }
            entry->setProperty ("tracks", tracks);
            families.add (juce::var (entry));
        }
        result->setProperty ("families", families);

        if (auto* family = findShowingOnDesktop<AuxBusFamilyComponent>())
        {
            auto& fader = family->getVolumeFader().getFader();
            const auto cap = fader.getCurrentButtonBounds().getSmallestIntegerContainer() + fader.getScreenPosition();
            result->setProperty ("volumeCap", juce::String (cap.getX()) + " " + juce::String (cap.getY()) + " " +
                                                  juce::String (cap.getWidth()) + " " + juce::String (cap.getHeight()));
        }
        if (auto* inserts = findShowingOnDesktop<InsertsComponent>())
        {
            juce::Array<juce::var> rows;
            for (const auto& row : inserts->getList().getRows())
            {
                auto* shown = new juce::DynamicObject();
                shown->setProperty ("name", row.name);
                shown->setProperty ("unavailable", row.unavailableReason);
                rows.add (juce::var (shown));
            }
            result->setProperty ("inserts", rows);
        }
        return juce::JSON::toString (juce::var (result));
    }

    /** What the command "Debug Log Audio Graph" writes to the log, caught on its way. */
    juce::String graph() const
    {
        struct Catcher : juce::Logger
        {
            void logMessage (const juce::String& message) override { text << message << "\n"; }
            juce::String text;
        } catcher;
        auto* window = app.getMainWindow();
        if (window == nullptr)
            return "no main window";
        auto* previous = juce::Logger::getCurrentLogger();
        juce::Logger::setCurrentLogger (&catcher);
        window->getMainComponent().getCommandManager().invokeDirectly (0x2220, false);
        juce::Logger::setCurrentLogger (previous);
        return catcher.text;
    }

    static juce::Component* findShowingWindow (const juce::String& name)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window->isShowing() && window->getName() == name)
                return window;
        return nullptr;
    }

    Edit* getEdit() const
    {
        auto* window = app.getMainWindow();
        return window != nullptr ? &window->getMainComponent().getEdit() : nullptr;
    }

    static juce::String import (const juce::File& file)
    {
        auto* content = findShowingOnDesktop<ImportClipsWindowContent>();
        if (content == nullptr)
            return "no File manager";
        auto& explorer = content->getDriveExplorer();
        explorer.setRootDirectory (file.getParentDirectory());
        const auto& rows = explorer.getVisibleRows();
        for (size_t row = 0; row < rows.size(); ++row)
            if (rows[row].file == file)
            {
                explorer.getTable().selectRow ((int) row);
                return "ok";
            }
        return "not listed";
    }

    static juce::var boundsOf (juce::Rectangle<int> r)
    {
        return juce::var (juce::Array<juce::var> {r.getX(), r.getY(), r.getWidth(), r.getHeight()});
    }

    static juce::var optionalSample (std::optional<int64_t> sample)
    {
        return sample.has_value() ? juce::var ((juce::int64) *sample) : juce::var();
    }

    /** The File manager on screen, or void. */
    static juce::var fileManagerState()
    {
        auto* content = findShowingOnDesktop<ImportClipsWindowContent>();
        if (content == nullptr)
            return {};
        auto& extractor = content->getExtractor();
        auto& overlay = extractor.getSelectionOverlay();
        auto& player = extractor.getPreviewPlayer();
        auto* result = new juce::DynamicObject();
        result->setProperty ("root", content->getDriveExplorer().getRootDirectory().getFullPathName());
        result->setProperty ("rows", (int) content->getDriveExplorer().getVisibleRows().size());
        result->setProperty ("summary", content->getSelectionSummary());
        result->setProperty ("file", extractor.getSelectedFile().getFullPathName());
        result->setProperty ("previewing", extractor.getPreviewClip() != nullptr);
        result->setProperty ("message", extractor.getPreviewMessage());
        result->setProperty ("cursor", optionalSample (overlay.getCursorSample()));
        result->setProperty ("in", optionalSample (overlay.getInBoundarySample()));
        result->setProperty ("out", optionalSample (overlay.getOutBoundarySample()));
        result->setProperty ("markers", (int) extractor.getMarkerController().getCurrentMarkers().size());
        result->setProperty ("playing", player.isPlaying());
        result->setProperty ("playhead", (juce::int64) player.getPlayheadSample());
        result->setProperty ("waveform", boundsOf (extractor.localAreaToGlobal (extractor.getWaveformArea())));

        // The explorer's rows on screen, for a click on one.
        auto& table = content->getDriveExplorer().getTable();
        juce::Array<juce::var> rows;
        const auto& entries = content->getDriveExplorer().getVisibleRows();
        for (int row = 0; row < (int) entries.size(); ++row)
        {
            const auto area = table.getRowPosition (row, true).getIntersection (table.getViewport()->getBounds());
            if (area.isEmpty())
                continue;
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", entries[(size_t) row].file.getFileName());
            entry->setProperty ("bounds", boundsOf (table.localAreaToGlobal (area)));
            rows.add (juce::var (entry));
        }
        result->setProperty ("rowsOnScreen", rows);
        return juce::var (result);
    }

    static juce::var messageOf (const MessageCallOut& callOut)
    {
        auto* shown = new juce::DynamicObject();
        shown->setProperty ("title", callOut.getTitle());
        shown->setProperty ("message", callOut.getMessage());
        return juce::var (shown);
    }

    /** The Offline Processor on screen, or void. */
    static juce::var offlineProcessorState()
    {
        auto* content = findShowingOnDesktop<OfflineProcessorWindowContent>();
        if (content == nullptr)
            return {};
        auto* result = new juce::DynamicObject();
        result->setProperty ("status", content->getStatusLabel().getText());
        result->setProperty ("rendering", content->isRendering());
        result->setProperty ("busy", content->isBusy());
        if (auto* callOut = dynamic_cast<MessageCallOut*> (content->getModalLayer().getActivePanel()))
            result->setProperty ("callOut", messageOf (*callOut));
        return juce::var (result);
    }

    /** The transport's position just before and after one tick of the video view, and the
        picture that tick left in its window: what the window shows against the transport,
        however late the message thread runs. */
    juce::String videoFrame (const juce::File& file)
    {
        auto* edit = getEdit();
        auto* view = findShowingOnDesktop<VideoView>();
        if (edit == nullptr || edit->getTransport() == nullptr || view == nullptr)
            return "no video window";
        const auto& transport = *edit->getTransport();
        const auto before = transport.position.load();
        view->tick();
        const auto after = transport.position.load();
        auto* window = view->getTopLevelComponent();
        if (! writePng (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), file))
            return "failed";
        auto* result = new juce::DynamicObject();
        result->setProperty ("before", before);
        result->setProperty ("after", after);
        result->setProperty ("sampleRate", transport.sampleRate.load());
        result->setProperty ("frameRate", transport.frameRate.load());
        return juce::JSON::toString (juce::var (result));
    }

    juce::String state() const
    {
        auto* result = new juce::DynamicObject();
        result->setProperty ("projectManager", app.getProjectManagerWindow() != nullptr);
        result->setProperty ("mainWindow", app.getMainWindow() != nullptr);
        result->setProperty ("menuBar", app.getMenuBarModel() != nullptr);
        result->setProperty ("question", app.getUnsavedChangesQuestion() != nullptr);
        juce::String alert;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
                window != nullptr && window->isShowing())
                alert = window->getName();
        result->setProperty ("alert", alert);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        result->setProperty ("focus", focused != nullptr ? className (*focused) : juce::String());
        if (auto* button = dynamic_cast<juce::Button*> (focused))
            result->setProperty ("focusedButton", button->getButtonText());
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            result->setProperty ("scale", display->scale);
        juce::Array<juce::var> showing, framesToFollow;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::TopLevelWindow*> (juce::Desktop::getInstance().getComponent (i)))
            {
                if (platform::isBeingShown (*window))
                    showing.add (window->getName());
                if (! platform::hasFollowedItsFrame (*window))
                    framesToFollow.add (window->getName());
            }
        result->setProperty ("showing", showing);
        result->setProperty ("framesToFollow", framesToFollow);
        // What the framework draws its own windows with (dialogs and choosers included).
        auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
        result->setProperty ("lookAndFeel", className (lookAndFeel));
        if (auto typeface = lookAndFeel.getTypefaceForFont (juce::Font (14.0f)))
            result->setProperty ("typeface", typeface->getName());
        result->setProperty ("windowBackground",
                             lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId).toString());

        result->setProperty ("fileManager", fileManagerState());
        result->setProperty ("offlineProcessor", offlineProcessorState());

        if (auto* window = app.getMainWindow())
        {
            auto& content = window->getMainComponent();
            result->setProperty ("projectName", BrindlemoorApplication::projectNameOf (content));
            result->setProperty ("unsaved", content.hasUnsavedChanges());
            if (auto* host = findShowing<ModalPanelsManager> (content))
                if (auto* callOut = dynamic_cast<MessageCallOut*> (host->getActiveCallOut()))
                    result->setProperty ("callOut", messageOf (*callOut));
            auto& edit = content.getEdit();
            result->setProperty ("playing", edit.getTransport()->playing.load());
            result->setProperty ("position", edit.getTransport()->position.load());
            const auto& editState = edit.getEditState();
            result->setProperty ("cursor", (juce::int64) editState.getCursorSample());
            result->setProperty ("tool", editState.getSelectedEditTool());
            if (const auto range = editState.getSelectionRange())
                result->setProperty ("selection", juce::Array<juce::var> {(juce::int64) range->start, (juce::int64) range->end});
            result->setProperty ("selectedClips", (int) editState.getSelectedClipEntries().size());
            result->setProperty ("undoSteps", edit.getUndoManager().getUndoDescriptions().size());
            if (const auto draft = edit.getEditState().getImportClipDraft())
            {
                auto* d = new juce::DynamicObject();
                d->setProperty ("file", draft->sourceFile.getFullPathName());
                d->setProperty ("in", (juce::int64) draft->sampleIn);
                d->setProperty ("out", (juce::int64) draft->sampleOut);
                result->setProperty ("draft", juce::var (d));
            }

            juce::Array<juce::var> tracks;
            for (auto& track : edit.getTracks())
            {
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("name", track->getName());
                entry->setProperty ("format", getChannelsFormatDisplayName (track->getFormat()));
                juce::Array<juce::var> clips;
                if (auto audio = std::dynamic_pointer_cast<AudioTrack> (track))
                    for (auto& clip : audio->getClips())
                    {
                        auto* c = new juce::DynamicObject();
                        c->setProperty ("start", (juce::int64) clip->getSessionStartSample());
                        c->setProperty ("length", (juce::int64) clip->getClipLength());
                        c->setProperty ("fileStart", (juce::int64) clip->getFileStartSample());
                        c->setProperty ("fadeIn", (juce::int64) clip->getFadeIn().lengthSamples);
                        c->setProperty ("fadeOut", (juce::int64) clip->getFadeOut().lengthSamples);
                        c->setProperty ("file", clip->getAudioFilePath());
                        c->setProperty ("channels", clip->getAudioFile() != nullptr
                                                        ? (int) clip->getAudioFile()->getChannelCount()
                                                        : 0);
                        juce::Array<juce::var> gain;
                        for (const auto& point : clip->getClipGainEnvelope().getPoints())
                            gain.add (juce::Array<juce::var> {(juce::int64) point.offset, point.value});
                        c->setProperty ("gain", gain);
                        clips.add (juce::var (c));
                    }
                entry->setProperty ("clips", clips);
                tracks.add (juce::var (entry));
            }
            result->setProperty ("tracks", tracks);
        }
        return juce::JSON::toString (juce::var (result));
    }

    BrindlemoorApplication& app;
    juce::File folder;
    int next = 1;
};

class BrindlemoorApplicationUnderTest final : public BrindlemoorApplication
{
public:
    void initialise (const juce::String& commandLine) override
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_TEST_HOOK_DIR", {});
        if (folder.isNotEmpty())
        {
            // Ends with the test that drives it, whatever ends that (its watchdog aborts it):
            // left running, it would keep the test's output open and ctest waiting for it.
            prctl (PR_SET_PDEATHSIG, SIGKILL);
            // Its test prints its threads' stacks with gdb when it stops answering: where Yama
            // lets only a process's ancestors trace it, the test and what it starts may.
            prctl (PR_SET_PTRACER, getppid(), 0, 0, 0);
            hook = std::make_unique<TestHook> (*this, juce::File (folder));
        }
        BrindlemoorApplication::initialise (commandLine);
    }

    void shutdown() override
    {
        hook.reset();
        BrindlemoorApplication::shutdown();
    }

private:
    std::unique_ptr<TestHook> hook;
};
} // namespace

START_JUCE_APPLICATION (BrindlemoorApplicationUnderTest)
