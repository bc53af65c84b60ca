#pragma once

#include <juce_core/juce_core.h>

// Checks on ids that come from outside the process (projects, templates). Such ids key
// the edit's maps, form the owner part of "<token>:<owner id>:<key>" parameter ids and
// become file names, so only the characters of uuid texts are accepted: a ':' would
// break parameter id parsing and a '/' or ".." could leave a folder. Any thread.

namespace storedIds
{
/** Longest stored id accepted; a uuid text has 36 characters. */
constexpr int maxLength = 64;

/** True for 1 to maxLength characters, each a hexadecimal digit (either case) or '-'. */
bool isWellFormed (const juce::String& id);
} // namespace storedIds
