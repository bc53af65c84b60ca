#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <optional>

// Keystroke-by-keystroke rules for single-line numeric fields. The controlled text editor
// hands every insertion, Backspace, Delete and text-less key to its policy, which answers
// with the complete new text and caret. Policies hold no per-editor state, so one instance
// may serve several editors (held through std::shared_ptr). Message thread only.

class ITextInputPolicy
{
public:
    /** What the editor shows when a key arrives. */
    struct EditState
    {
        juce::String text;
        struct Range
        {
            int start = 0; ///< first highlighted character
            int end = 0;   ///< one past the last; start == end means no selection
        } selection;
        int caret = 0; ///< character index, 0 .. text length
    };

    /** The complete text the editor must show and where its caret goes. */
    struct EditResult
    {
        juce::String text;
        int caret = 0;
    };

    virtual ~ITextInputPolicy() = default;

    /** The canonical form of text that arrives from outside the keyboard (initial value,
        programmatic sets, the current text when the policy is installed). */
    virtual juce::String sanitizeInitialText (const juce::String& text) const = 0;

    /** Typed or pasted text (possibly empty); every policy here always answers. */
    virtual std::optional<EditResult> handleTextInsertion (const EditState& state, const juce::String& inserted) const = 0;

    /** Backspace, Delete and keys without a text character; no result hands the key back to
        the editor's own handling. */
    virtual std::optional<EditResult> handleKeyPress (const EditState& state, const juce::KeyPress& key) const = 0;
};

/** Non-negative whole numbers not below a minimum nor above a maximum. */
class IntegerInputPolicy : public ITextInputPolicy
{
public:
    /** A negative minimum counts as 0; a maximum below the minimum counts as the minimum. */
    explicit IntegerInputPolicy (int minimum = 0, int maximum = std::numeric_limits<int>::max());

    juce::String sanitizeInitialText (const juce::String& text) const override;
    std::optional<EditResult> handleTextInsertion (const EditState& state, const juce::String& inserted) const override;
    std::optional<EditResult> handleKeyPress (const EditState& state, const juce::KeyPress& key) const override;

    int getMinimum() const noexcept { return minimum; }
    int getMaximum() const noexcept { return maximum; }

    /** The digits of the text in order. */
    juce::String keepDigitsOnly (const juce::String& text) const;

    /** The minimum for a text without digits; otherwise the digits read as a number (read in
        64 bits, so long digit strings never overflow) limited to the minimum and the
        maximum. */
    juce::String normalizeIntegerText (const juce::String& text) const;

    EditResult buildInsertionResult (const EditState& state, const juce::String& inserted) const;

private:
    int minimum;
    int maximum;
};

/** Non-negative numbers with at most one decimal point; no number is parsed. */
class DecimalInputPolicy : public ITextInputPolicy
{
public:
    juce::String sanitizeInitialText (const juce::String& text) const override;
    std::optional<EditResult> handleTextInsertion (const EditState& state, const juce::String& inserted) const override;
    std::optional<EditResult> handleKeyPress (const EditState& state, const juce::KeyPress& key) const override;

    /** The digits of the text, plus its first point when allowed. */
    juce::String keepDecimalChars (const juce::String& text, bool allowPoint) const;

    /** "0" for a text with neither digits nor more than a point; the kept characters otherwise. */
    juce::String normalizeDecimalText (const juce::String& text) const;

    EditResult buildInsertionResult (const EditState& state, const juce::String& inserted) const;
};

/** Numbers with an optional leading minus sign and at most one decimal point; no number is
    parsed. A "-" typed anywhere makes the number negative; while a number is being typed the
    sign may stand alone ("-" or "-."), which reads as zero. */
class SignedDecimalInputPolicy : public DecimalInputPolicy
{
public:
    juce::String sanitizeInitialText (const juce::String& text) const override;
    std::optional<EditResult> handleTextInsertion (const EditState& state, const juce::String& inserted) const override;
    std::optional<EditResult> handleKeyPress (const EditState& state, const juce::KeyPress& key) const override;
};

/** An HH:MM:SS:FF mask filled from eight digits that shift in from the right. The digits
    carry no range limit; callers interpret the value. */
class TimecodeInputPolicy : public ITextInputPolicy
{
public:
    juce::String sanitizeInitialText (const juce::String& text) const override;
    std::optional<EditResult> handleTextInsertion (const EditState& state, const juce::String& inserted) const override;
    std::optional<EditResult> handleKeyPress (const EditState& state, const juce::KeyPress& key) const override;

    juce::String extractDigits (const juce::String& text) const;
    /** The last eight characters, or the characters left-padded with "0" to eight. */
    juce::String normalizeDigits (const juce::String& digits) const;
    juce::String formatDigits (const juce::String& digits) const;
    juce::String shiftDigitsRightToLeft (const juce::String& current, const juce::String& typed) const;
    juce::String shiftDigitsBackspace (const juce::String& current) const;
    /** Moves over digits, jumping separators; never stops just before one. */
    int moveCaretLeftByDigits (int caret, int count) const;
    int moveCaretRightByDigits (int caret, int count) const;
    /** The digit of the 0-9 keys and the keypad's 0-9 keys. */
    std::optional<juce::juce_wchar> getDigitCharacterFromKeyPress (const juce::KeyPress& key) const;
    bool isSeparatorPosition (int index) const;
};
