#include "App/MainComponent.h"
#include "Model/Edit.h"

#include <gtest/gtest.h>

namespace
{
TEST (MainComponentTest, BuildsAnEmptyProjectWithItsCommandManager)
{
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    MainComponent main (preferences, deviceSettings, {}, std::nullopt, {});
    juce::Array<juce::CommandID> commands;
    main.getCommandManager().getFirstCommandTarget (0x2400)->getAllCommands (commands);
    EXPECT_TRUE (commands.contains (0x2400));
    EXPECT_FALSE (main.hasUnsavedChanges());
}
} // namespace
