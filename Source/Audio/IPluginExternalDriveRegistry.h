#pragma once

#include <juce_core/juce_core.h>

/** Which plug-in parameters the user is moving in the plug-in's own editor, counted per
    (plug-in instance id, parameter key). While a parameter is driven this way, automation
    does not write it.

    Any thread: begin and end come from the message thread (editor gestures),
    isExternallyDriven from the render thread once per automated parameter and block.
*/
class IPluginExternalDriveRegistry
{
public:
    virtual ~IPluginExternalDriveRegistry() = default;

    /** One more drive of the parameter. */
    virtual void beginExternalDrive (const juce::String& pluginInstanceId, const juce::String& parameterKey) = 0;

    /** One drive of the parameter less; a parameter that is not driven is left alone. */
    virtual void endExternalDrive (const juce::String& pluginInstanceId, const juce::String& parameterKey) = 0;

    /** True while at least one drive of the parameter is open. */
    virtual bool isExternallyDriven (const juce::String& pluginInstanceId, const juce::String& parameterKey) const = 0;
};
