/*
 * Holds the table of native track parameters and finds its rows by key.
 */
#include "Automation/NativeParamDef.h"
#include "Automation/NativeParameterKeys.h"

const std::vector<NativeParamDef>& allNativeParamDefs()
{
    // A static local, so the row pointers that findNativeParamDef returns stay valid until the
    // program shuts down.
    static const std::vector<NativeParamDef> defs {
        {NativeParameterKeys::volume, "Volume", -144.0f, 12.0f, 0.0f},
        {NativeParameterKeys::pan, "Pan", -1.0f, 1.0f, 0.0f},
        {NativeParameterKeys::width, "Width", 0.0f, 1.0f, 1.0f},
        {NativeParameterKeys::mute, "Mute", 0.0f, 1.0f, 1.0f},
    };
    return defs;
}

const NativeParamDef* findNativeParamDef (const juce::String& key)
{
    for (const auto& def : allNativeParamDefs())
        if (def.key == key)
            return &def;
    return nullptr;
}
