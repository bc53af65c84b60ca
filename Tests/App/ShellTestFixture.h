/*
 * Builds the panel managers around one edit without a main window, so that tests can open panels
 * and look at what comes out. Requests made through the host and keys forwarded by the panels
 * manager end up in plain members, which a test reads afterwards. Other members set what the
 * callbacks answer.
 */
#pragma once

#include "App/ModalPanelsManager.h"
#include "App/PanelsManager.h"
#include "App/WindowPanelsManager.h"
#include "Editing/SelectionManager.h"
#include "Model/DeviceSettings.h"
#include "Model/Edit.h"
#include "Model/UserPreferences.h"

#include <vector>

namespace shelltest
{
/** An edit with the call-out host, the tool-window manager and the panels manager over it,
    as the main window wires them; the command callbacks record what they receive. */
struct ShellFixture
{
    ShellFixture() { host.setSize (1200, 800); }

    // The host's active call-out as the given panel type; null when there is none or it is of
    // another type.
    template <typename Panel>
    Panel* activeAs() const
    {
        return dynamic_cast<Panel*> (host.getActiveCallOut());
    }

    // Members are constructed in this order and destroyed in reverse, so what panels is given
    // exists before it and outlives it.
    Edit edit;
    SelectionManager selection {edit};
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    std::vector<std::vector<AddTracksCommand::Request>> created;
    std::vector<std::vector<RenameTracksCommand::Request>> renamed;
    int videoRequests = 0;
    ModalPanelsManager host {[this] (const std::vector<AddTracksCommand::Request>& r) { created.push_back (r); },
                             [this] (const std::vector<RenameTracksCommand::Request>& r) { renamed.push_back (r); },
                             [this] (const AddVideoToProjectCommand::Request&)
                             {
                                 ++videoRequests;
                                 return true;
                             }};
    WindowPanelsManager windows;
    std::vector<juce::KeyPress> forwardedKeys;
    // Read at each forwarded key, so a test can change the answer at any time.
    bool forwardResult = true;
    // Null unless a test sets it; the requests are counted either way.
    juce::AudioDeviceManager* deviceManager = nullptr;
    int deviceManagerRequests = 0;
    PanelsManager panels {edit,
                          preferences,
                          deviceSettings,
                          selection,
                          host,
                          windows,
                          [this]
                          {
                              ++deviceManagerRequests;
                              return deviceManager;
                          },
                          [this] (const juce::KeyPress& key)
                          {
                              forwardedKeys.push_back (key);
                              return forwardResult;
                          }};
};
} // namespace shelltest
