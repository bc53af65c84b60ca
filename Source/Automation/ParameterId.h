#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// Identities of automatable parameters. Plain values; any thread.

/** Who owns a parameter. */
enum class AutomationOwnerType : int32_t
{
    track = 0, ///< token "track"
    clip = 1,  ///< token "clip"
    plugin = 2 ///< token "plugin"
};

/** The owner of a set of parameters: a track id or a plug-in instance id. */
struct AutomationOwner
{
    AutomationOwnerType type = AutomationOwnerType::track;
    juce::String id;
};

/** One automatable parameter: owner type, owner id and key. Its text form
    "<token>:<owner id>:<key>" keys every lane, real-time registration and
    persisted lane. */
struct ParameterId
{
    AutomationOwnerType ownerType = AutomationOwnerType::track;
    juce::String ownerId;
    juce::String key;

    ParameterId() = default;
    ParameterId (AutomationOwnerType type, juce::String ownerIdIn, juce::String keyIn);
    ParameterId (const AutomationOwner& owner, juce::String keyIn);

    static ParameterId fromTrackId (const juce::String& trackId, const juce::String& key);
    static ParameterId fromPluginId (const juce::String& pluginInstanceId, const juce::String& key);

    /** Owner id and key both non-empty; the owner type is not checked. */
    bool isValid() const noexcept { return ownerId.isNotEmpty() && key.isNotEmpty(); }

    /** Token, owner id and key joined by ":"; an owner type outside 0..2 prints "unknown". */
    juce::String toString() const;

    /** Parses a text form: a non-empty token of exactly "track", "clip" or "plugin",
        a non-empty owner id up to the second ":", and a non-empty key that may itself
        contain colons. Empty otherwise. */
    static std::optional<ParameterId> fromString (const juce::String& text);

    static juce::String automationOwnerTypeToToken (AutomationOwnerType type);
    /** The same token as a literal, for comparisons that must not allocate. */
    static const char* automationOwnerTypeTokenLiteral (AutomationOwnerType type) noexcept;
    static std::optional<AutomationOwnerType> automationOwnerTypeFromToken (const juce::String& token);

    /** Compares the text forms of two ids in the order of their code points (the order of
        juce::String::compare) without building them: negative, zero or positive. The UTF-8
        bytes are compared, which sort as the code points do; nothing is decoded.
        Any thread; no allocation, so render-thread maps can be keyed by ParameterId. */
    static int compareTextForms (const ParameterId& a, const ParameterId& b) noexcept;

    /** The same between an id and a text, e.g. a key that is already a text form. */
    static int compareTextForm (const ParameterId& id, const juce::String& text) noexcept;

    /** Same parameter: equal text forms. No allocation. */
    bool operator== (const ParameterId& other) const noexcept { return compareTextForms (*this, other) == 0; }
    bool operator!= (const ParameterId& other) const noexcept { return ! operator== (other); }

    /** Ordered by text form, code point by code point. No allocation. */
    bool operator<(const ParameterId& other) const noexcept { return compareTextForms (*this, other) < 0; }
};
