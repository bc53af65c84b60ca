/*
 * Drives the project manager at two levels: the bare component and its open page without a window,
 * then a real window whose Owner records each callback. Input enters through click, typeName,
 * locationChosen and fileChosen, and results are read from the page's message, its DTO or the
 * recorded lists. On the bare component a callback runs inside the click, so those tests check at
 * once. Through the window the same request arrives later, so those tests pump messages before
 * they look.
 */
#include "Gui/Windows/ProjectManagerWindow.h"
#include "Gui/Windows/NewProjectFolderCheck.h"
#include "Platform/Windows/WindowEventQueueDrain.h"
#include "ProjectManagerTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The project manager: its layout and page switching, a refused new project (the window
// stays, with the reason on the page), callbacks that arrive only once the click or chooser
// that caused them has returned (the owner deletes the window from them, under ASan), and
// the screenshots of a real window.

using projectmanagertest::click;
using projectmanagertest::typeName;

namespace
{
/** Owns the window the way the application does and counts what reaches it. */
struct Owner
{
    // The callbacks capture this, so an Owner has to stay at one address while its window lives.
    // Each records first and resets the window last: the record sits in Owner and outlives the
    // window, and nothing in the body runs after the deletion.
    Owner()
    {
        window = std::make_unique<ProjectManagerWindow> (
            [this] (ProjectSettingsDto dto)
            {
                created.push_back (dto);
                if (deleteOnCallback)
                    window.reset();
            },
            [this] (juce::File file)
            {
                opened.push_back (file);
                if (deleteOnCallback)
                    window.reset();
            },
            [this]
            {
                ++closes;
                if (deleteOnCallback)
                    window.reset();
            });
    }

    // Valid only while the window exists; after a callback or a test has reset it, this would
    // dereference null.
    ProjectManagerComponent& content() { return window->getProjectManagerComponent(); }

    std::unique_ptr<ProjectManagerWindow> window;
    std::vector<ProjectSettingsDto> created;
    std::vector<juce::File> opened;
    int closes = 0;
    // Read when a callback runs, not when the Owner is built, so a test can set it after
    // construction.
    bool deleteOnCallback = false;
};
} // namespace

TEST (ProjectManagerComponent, LaysOutTheSidebarAndSwitchesPagesKeepingTheirValues)
{
    ProjectManagerComponent component;
    EXPECT_EQ (component.getWidth(), 800);
    EXPECT_EQ (component.getHeight(), 500);

    struct Bounds
    {
        juce::Component* child;
        juce::Rectangle<int> expected;
    };
    // The widths add up to 800: a 200 sidebar, a 1 pixel separator and 599 for the pages, which
    // share one rectangle because only one shows at a time. The sidebar buttons leave 16 on both
    // sides (16 + 168 + 16 = 200). getBounds is relative to the direct parent, and 229 is (599 -
    // 140) / 2 rounded down.
    for (const auto& b : std::vector<Bounds> {
             {&component.getSeparator(), {200, 0, 1, 500}},
             {&component.getNewProjectButton(), {16, 60, 168, 36}},
             {&component.getOpenProjectButton(), {16, 104, 168, 36}},
             {&component.getNewProjectPanel(), {201, 0, 599, 500}},
             {&component.getOpenProjectPanel(), {201, 0, 599, 500}},
             {&component.getOpenProjectPanel().getBrowseButton(), {229, 240, 140, 36}},
         })
        EXPECT_EQ (b.child->getBounds(), b.expected);

    using Type = RoundedButton::ButtonType;
    // One page's complete state: its sidebar button is primary and its panel visible, while the
    // other button is secondary and the other panel hidden.
    struct Shown
    {
        ProjectManagerComponent::ActivePanel panel;
        Type newType, openType;
        bool newVisible, openVisible;
    };
    const auto check = [&] (const Shown& s)
    {
        EXPECT_EQ (component.getActivePanel(), s.panel);
        EXPECT_EQ (component.getNewProjectButton().getButtonType(), s.newType);
        EXPECT_EQ (component.getOpenProjectButton().getButtonType(), s.openType);
        EXPECT_EQ (component.getNewProjectPanel().isVisible(), s.newVisible);
        EXPECT_EQ (component.getOpenProjectPanel().isVisible(), s.openVisible);
    };
    const Shown newShown {ProjectManagerComponent::ActivePanel::newProject, Type::primary, Type::secondary, true,
                          false};
    const Shown openShown {ProjectManagerComponent::ActivePanel::openProject, Type::secondary, Type::primary, false,
                           true};
    // Nothing has been clicked yet, so this pins the new project page as the starting one.
    check (newShown);

    test::TemporaryFolder temp;
    auto& page = component.getNewProjectPanel();
    typeName (page, "Reel 4");
    page.locationChosen (temp.getFolder());
    // The synchronous notification runs any change handler inside this call. Nothing in this test
    // pumps messages, so an asynchronous one would not arrive before the checks.
    page.getRow (NewProjectPanel::frameRateRow).getDropdown()->setSelectedKey ("25", juce::sendNotificationSync);

    click (component.getOpenProjectButton());
    check (openShown);
    click (component.getNewProjectButton());
    check (newShown);
    // The reference taken before the switch is used again here, so the page must be hidden and
    // shown rather than rebuilt. The key "25" comes back as 25.0f, which a float holds exactly,
    // and the directory is the location plus the name.
    const auto dto = page.buildDto();
    EXPECT_EQ (dto.projectName, "Reel 4");
    EXPECT_EQ (dto.frameRate, 25.0f);
    EXPECT_EQ (dto.projectDirectory, temp.getChildFile ("Reel 4"));
}

TEST (ProjectManagerComponent, RefusesAProjectFolderThatCannotBeUsedAndSaysWhy)
{
    test::TemporaryFolder temp;
    // create() also makes missing parent folders, so this single call leaves "Taken" as an
    // existing folder with a file in it.
    ASSERT_TRUE (temp.getChildFile ("Taken/x.wav").create().wasOk());

    struct Case
    {
        juce::String name;
        bool refused;
    };
    // The control character case is written as two literals because a \x escape takes in every hex
    // digit that follows: "\x01b" would be the single character 0x1b instead of 0x01 and a "b".
    for (const auto& c : std::vector<Case> {{"", true},
                                            {"  ", true},
                                            {"..", true},
                                            {"../escape", true},
                                            {"a/b", true},
                                            {"a\x01"
                                             "b",
                                             true},
                                            {"Taken", true},
                                            {"Reel 5", false}})
    {
        // The brackets make the empty and the blank name visible in a failure report.
        SCOPED_TRACE ("[" + c.name + "]");
        ProjectManagerComponent component;
        std::vector<ProjectSettingsDto> created;
        component.onCreate = [&] (ProjectSettingsDto dto) { created.push_back (dto); };
        auto& page = component.getNewProjectPanel();
        page.locationChosen (temp.getFolder());
        typeName (page, c.name);

        click (page.getCreateButton());
        if (c.refused)
        {
            EXPECT_TRUE (created.empty());
            // The expected text comes from the folder check itself, so rewording a reason does not
            // break this test. Two empty strings would also compare equal, hence the separate
            // check that there is a message.
            EXPECT_EQ (page.getMessage(), NewProjectFolderCheck::check (temp.getFolder(), c.name));
            EXPECT_TRUE (page.getMessage().isNotEmpty());
            // Editing the name clears the message.
            typeName (page, c.name + "x");
            EXPECT_EQ (page.getMessage(), "");
        }
        else
        {
            // Stops here on a wrong count, since the next line indexes the first element.
            ASSERT_EQ (created.size(), 1u);
            EXPECT_EQ (created[0].projectDirectory, temp.getChildFile (c.name));
            EXPECT_EQ (page.getMessage(), "");
        }
    }

    // A location that is gone by the time of "Create" is refused too.
    ProjectManagerComponent component;
    int creates = 0;
    component.onCreate = [&] (ProjectSettingsDto) { ++creates; };
    auto& page = component.getNewProjectPanel();
    // The folder exists when it is chosen and is deleted only after the name is typed. The name
    // alone would be accepted, so the refusal has to come from looking at the disk again on the
    // click.
    const auto gone = temp.getChildFile ("gone");
    ASSERT_TRUE (gone.createDirectory());
    page.locationChosen (gone);
    typeName (page, "Reel");
    ASSERT_TRUE (gone.deleteRecursively());
    click (page.getCreateButton());
    EXPECT_EQ (creates, 0);
    EXPECT_TRUE (page.getMessage().startsWith ("The location is not a writable folder: "));
}

TEST (OpenProjectPanel, HandsOnOnlyAnExistingFileAndReplacesItsChooser)
{
    test::TemporaryFolder temp;
    const auto manifest = temp.getChildFile ("brindlemoor.manifest.json");
    ASSERT_TRUE (manifest.replaceWithText ("{}"));

    OpenProjectPanel panel;
    std::vector<juce::File> opened;
    // An empty File is what a cancelled JUCE chooser yields; the other two are a folder and a path
    // where nothing exists.
    for (const auto& result : {juce::File(), temp.getFolder(), temp.getChildFile ("missing.manifest.json")})
        panel.fileChosen (result);
    EXPECT_TRUE (opened.empty()); // no callback set: skipped
    panel.onOpen = [&] (juce::File f) { opened.push_back (f); };
    for (const auto& result : {juce::File(), temp.getFolder(), temp.getChildFile ("missing.manifest.json")})
        panel.fileChosen (result);
    EXPECT_TRUE (opened.empty());
    panel.fileChosen (manifest);
    EXPECT_EQ (opened, std::vector<juce::File> {manifest});

    // A second "Browse..." replaces the pending chooser, its dialog with it.
    EXPECT_EQ (panel.getFileChooser(), nullptr);
    click (panel.getBrowseButton());
    // Kept only to compare addresses. The second click replaces this chooser, so the pointer must
    // not be dereferenced after it.
    const auto* first = panel.getFileChooser();
    ASSERT_NE (first, nullptr);
    click (panel.getBrowseButton());
    EXPECT_NE (panel.getFileChooser(), nullptr);
    EXPECT_NE (panel.getFileChooser(), first);
}

//==============================================================================
class ProjectManagerWindowTest : public ::testing::Test
{
protected:
    // Declared first, so it is built before the folder and destroyed after it. An Owner local to a
    // test body is gone before either.
    platform::WindowEventQueueDrain windowEvents;
    test::TemporaryFolder temp;
};

TEST_F (ProjectManagerWindowTest, CallbacksArriveAfterTheirCauseAndOnlyWhileTheWindowLives)
{
    Owner owner;
    auto& window = *owner.window;
    EXPECT_EQ (window.getName(), "Brindlemoor");
    EXPECT_TRUE (window.isVisible());
    EXPECT_FALSE (window.isResizable());
    EXPECT_EQ (window.getContentComponent(), &owner.content());
    EXPECT_EQ (owner.content().getBounds().getWidth(), 800);

    // Closing reports only the close, later; the window stays until its owner deletes it.
    window.closeButtonPressed();
    // Still zero straight after the call, which shows that the close is queued and not reported
    // from inside closeButtonPressed.
    EXPECT_EQ (owner.closes, 0);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return owner.closes == 1; }));
    EXPECT_TRUE (owner.created.empty());
    EXPECT_TRUE (owner.opened.empty());
    EXPECT_TRUE (window.isVisible());

    auto& page = owner.content().getNewProjectPanel();
    page.locationChosen (temp.getFolder());
    typeName (page, "Reel 6");
    click (page.getCreateButton());
    // The component runs its own onCreate within the click, so the delay seen here is added
    // between the component and the owner.
    EXPECT_TRUE (owner.created.empty());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return owner.created.size() == 1; }));
    EXPECT_EQ (owner.created[0].projectName, "Reel 6");

    const auto manifest = temp.getChildFile ("brindlemoor.manifest.json");
    ASSERT_TRUE (manifest.replaceWithText ("{}"));
    owner.content().getOpenProjectPanel().fileChosen (manifest);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return owner.opened.size() == 1; }));
    EXPECT_EQ (owner.opened[0], manifest);

    // Requests still queued when the owner deletes the window are dropped.
    window.closeButtonPressed();
    // The page still holds "Reel 6", and the owner only recorded the first request without making
    // a folder, so this click asks for the same project again.
    click (page.getCreateButton());
    // From here on window and page dangle. Both counts below must keep the 1 they had before the
    // two queued requests.
    owner.window.reset();
    test::runPostedMessages();
    EXPECT_EQ (owner.closes, 1);
    EXPECT_EQ (owner.created.size(), 1u);
}

TEST_F (ProjectManagerWindowTest, TheOwnerMayDeleteTheWindowFromEachCallback)
{
    const auto manifest = temp.getChildFile ("brindlemoor.manifest.json");
    ASSERT_TRUE (manifest.replaceWithText ("{}"));

    enum class Cause
    {
        createButton,
        closeButton,
        chooserDialog
    };
    // Each cause needs a new Owner, because the previous one's window has been deleted by the end
    // of its round.
    for (auto cause : {Cause::createButton, Cause::closeButton, Cause::chooserDialog})
    {
        SCOPED_TRACE ((int) cause);
        Owner owner;
        owner.deleteOnCallback = true;
        switch (cause)
        {
            case Cause::createButton:
            {
                auto& page = owner.content().getNewProjectPanel();
                page.locationChosen (temp.getFolder());
                typeName (page, "Reel 7");
                click (page.getCreateButton());
                break;
            }
            case Cause::closeButton:
            {
                // The title bar's own close button, as the window system's close would press it.
                auto* close = owner.window->getCloseButton();
                // JUCE may have no close button of its own to offer, for instance under a native
                // title bar; then the handler is called directly. triggerClick only posts the
                // click, so it takes effect in the pumping after the switch.
                if (close != nullptr)
                    close->triggerClick();
                else
                    owner.window->closeButtonPressed();
                break;
            }
            case Cause::chooserDialog:
            {
                // The real chooser: its dialog is the framework's own under the test display.
                auto& panel = owner.content().getOpenProjectPanel();
                owner.content().showPanel (ProjectManagerComponent::ActivePanel::openProject);
                click (panel.getBrowseButton());
                // Filled in by the wait condition below and used after it, so it has to outlive
                // the lambda.
                juce::FileBrowserComponent* browser = nullptr;
                ASSERT_TRUE (test::pumpMessagesUntil (
                    [&]
                    {
                        // The dialog opens only while messages are pumped, so the first rounds may
                        // find no modal component, and the search is repeated each round until the
                        // browser turns up.
                        if (auto* modal = juce::Component::getCurrentlyModalComponent())
                            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (modal))
                            {
                                // A named std::function, because the lambda has to call itself. It
                                // searches depth first, as the browser is nested somewhere inside
                                // the dialog box.
                                std::function<juce::FileBrowserComponent*(juce::Component&)> find =
                                    [&] (juce::Component& c) -> juce::FileBrowserComponent*
                                {
                                    if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&c))
                                        return b;
                                    for (auto* child : c.getChildren())
                                        if (auto* b = find (*child))
                                            return b;
                                    return nullptr;
                                };
                                browser = find (*box);
                            }
                        return browser != nullptr;
                    }))
                    << "the file chooser dialog did not open";
                // The browser resolves a bare file name against its root, so the root and the name
                // together select the manifest.
                browser->setRoot (temp.getFolder());
                browser->setFileName (manifest.getFileName());
                // A non-zero result accepts the dialog; zero would count as cancelled and yield no
                // file.
                juce::Component::getCurrentlyModalComponent()->exitModalState (1);
                break;
            }
        }
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return owner.window == nullptr; }));
        // The sum proves that the cause produced exactly one callback, of whichever kind.
        EXPECT_EQ (owner.created.size() + owner.opened.size() + (size_t) owner.closes, 1u);
        if (cause == Cause::chooserDialog)
            EXPECT_EQ (owner.opened, std::vector<juce::File> {manifest});
        // Runs whatever is still queued while the Owner is alive, so a late message that touches
        // the deleted window shows up in this round.
        test::runPostedMessages();
    }
}

TEST_F (ProjectManagerWindowTest, WritesItsScreenshots)
{
    Owner owner;
    auto& content = owner.content();
    ASSERT_TRUE (
        test::pumpMessagesUntil ([&] { return owner.window->getPeer() != nullptr; }, std::chrono::seconds (20)));

    auto& page = content.getNewProjectPanel();
    const auto projects = temp.getChildFile ("Projects");
    ASSERT_TRUE (projects.createDirectory());
    page.locationChosen (projects);
    typeName (page, "Reel 3 Dialogue");

    // Returns the single-scale image, in which one pixel is one component unit, so callers can
    // sample it with layout coordinates. The doubled one is 2 x 800 = 1600 wide and is only
    // written out.
    const auto shoot = [&] (const juce::String& name)
    {
        content.repaint();
        test::runPostedMessages();
        const auto image = content.createComponentSnapshot (content.getLocalBounds());
        EXPECT_EQ (image.getWidth(), 800);
        EXPECT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile (name + ".png")));
        const auto doubled = content.createComponentSnapshot (content.getLocalBounds(), true, 2.0f);
        EXPECT_EQ (doubled.getWidth(), 1600);
        EXPECT_TRUE (guitest::writePng (doubled, guitest::screenshotFolder().getChildFile (name + "-2x.png")));
        return image;
    };
    const auto plain = shoot ("project-manager");
    // The three points follow the layout: x 100 lies in the sidebar below both buttons, x 200 is
    // the separator's only column, and x 400 is on the page.
    EXPECT_TRUE (guitest::pixelNear (plain, 100, 300, juce::Colour (0xff252129))); // sidebar
    EXPECT_TRUE (guitest::pixelNear (plain, 200, 300, juce::Colour (0xff2a262e))); // separator
    EXPECT_TRUE (guitest::pixelNear (plain, 400, 450, juce::Colour (0xff1a171c))); // page

    typeName (page, "../Reel 3");
    click (page.getCreateButton());
    // An accepted request would reach the owner only through the message queue, so without this
    // the empty list would prove nothing.
    test::runPostedMessages();
    EXPECT_TRUE (owner.created.empty());
    const auto refused = shoot ("new-project-refused");
    // The reason is painted in the error colour left of "Create".
    int errorPixels = 0;
    // The snapshot uses the content's coordinates but the button's position is relative to the
    // page, so x is shifted by the page's 201, and the scan starts at 201 + 24 = 225. Rows need no
    // shift, as the page starts at y 0.
    const auto area = page.getBounds().getX() + 24;
    for (int y = page.getCreateButton().getY(); y < page.getCreateButton().getBottom(); ++y)
        for (int x = area; x < page.getBounds().getX() + page.getCreateButton().getX(); ++x)
            errorPixels += guitest::pixelNear (refused, x, y, juce::Colour (0xffe64553), 60) ? 1 : 0;
    // Glyph shapes depend on the font, so matching pixels are counted instead of naming one that
    // must be coloured.
    EXPECT_GT (errorPixels, 20);
}
