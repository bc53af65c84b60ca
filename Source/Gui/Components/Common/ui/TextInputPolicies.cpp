/*
 * Computes the new text and caret of a numeric field after each edit without touching the editor:
 * a handler takes the shown state and returns a complete replacement, or no result to leave a key
 * to the editor. The helpers in text_input_policy_detail first cut out the selection or one
 * character, then the policy's own normalizing turns the rest into text it accepts. The signed
 * policy splits off the minus sign and lends the number to DecimalInputPolicy. The timecode policy
 * ignores the selection and shifts a row of eight digits instead.
 */
#include "Gui/Components/Common/ui/TextInputPolicies.h"

#include <limits>

namespace text_input_policy_detail
{
bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

bool isDeletionKey (const juce::KeyPress& key) noexcept
{
    return key.getKeyCode() == juce::KeyPress::backspaceKey || key.getKeyCode() == juce::KeyPress::deleteKey;
}

bool hasSelection (const ITextInputPolicy::EditState& state) noexcept
{
    return state.selection.start < state.selection.end;
}

/** The text without the selection, and where the edit continues. */
std::pair<juce::String, int> removeSelection (const ITextInputPolicy::EditState& state)
{
    if (! hasSelection (state))
        return { state.text, state.caret };
    // With "12345" and the selection 1 to 3 this gives "145" and position 1, the gap the removed
    // characters leave.
    return { state.text.substring (0, state.selection.start) + state.text.substring (state.selection.end),
             state.selection.start };
}

/** Backspace before or Delete at the working position, or the selection; the text and the
    position where the caret naturally stays. */
std::pair<juce::String, int> applyDeletion (const ITextInputPolicy::EditState& state, const juce::KeyPress& key)
{
    if (hasSelection (state))
        return removeSelection (state);
    const int length = state.text.length();
    // Backspace on "123" with the caret at 2 gives "13" and caret 1; Delete at the same caret
    // gives "12" and stays at 2.
    if (key.getKeyCode() == juce::KeyPress::backspaceKey && state.caret > 0)
        return { state.text.substring (0, state.caret - 1) + state.text.substring (state.caret), state.caret - 1 };
    if (key.getKeyCode() == juce::KeyPress::deleteKey && state.caret < length)
        return { state.text.substring (0, state.caret) + state.text.substring (state.caret + 1), state.caret };
    return { state.text, state.caret };
}
} // namespace text_input_policy_detail

namespace tipd = text_input_policy_detail;

//==============================================================================
IntegerInputPolicy::IntegerInputPolicy (int minimumValue, int maximumValue)
    : minimum (juce::jmax (0, minimumValue)), maximum (juce::jmax (minimum, maximumValue))
{
}

juce::String IntegerInputPolicy::keepDigitsOnly (const juce::String& text) const
{
    return text.retainCharacters ("0123456789");
}

// Leading zeros vanish because the digits are read as a number: "007" becomes "7".
juce::String IntegerInputPolicy::normalizeIntegerText (const juce::String& text) const
{
    const auto digits = keepDigitsOnly (text);
    if (digits.isEmpty())
        return juce::String (minimum);

    // Read in 64 bits and stop growing at the maximum: a pasted run of digits longer than any
    // count the callers use must not wrap into a small or negative number.
    const auto limit = (juce::int64) maximum;
    juce::int64 value = 0;
    // With a maximum of 500, "1234" reads as 1, 12, 123 and then 500. Once at the limit the value
    // stays there, and ten times an int limit plus nine fits in 64 bits.
    for (auto p = digits.getCharPointer(); ! p.isEmpty(); ++p)
        value = juce::jmin (limit, value * 10 + (juce::int64) (*p - '0'));
    // The minimum waits for the last digit; inside the loop a minimum of 10 would raise the 1 of
    // "12" to 10 and read 102.
    return juce::String (juce::jmax ((juce::int64) minimum, value));
}

ITextInputPolicy::EditResult IntegerInputPolicy::buildInsertionResult (const EditState& state,
                                                                       const juce::String& inserted) const
{
    const auto digits = keepDigitsOnly (inserted);
    if (digits.isNotEmpty())
    {
        juce::String text;
        // Without this case a 5 typed before the zero would give "50". A selected zero needs no
        // special care, as removing the selection drops it.
        if (state.text == "0" && ! tipd::hasSelection (state))
            text = normalizeIntegerText (digits); // the lone zero is replaced wherever the caret is
        else
        {
            auto [rest, position] = tipd::removeSelection (state);
            position = juce::jlimit (0, rest.length(), position);
            text = normalizeIntegerText (rest.substring (0, position) + digits + rest.substring (position));
        }
        // The caret goes to the end because normalizing can change the length: a 0 typed in front
        // of "12" makes "012", shown as "12".
        return { text, text.length() };
    }
    // An empty insertion deletes the selection. Text without a digit, such as a letter, falls
    // through and changes nothing, even when characters are selected.
    if (inserted.isEmpty() && tipd::hasSelection (state))
    {
        const auto text = normalizeIntegerText (tipd::removeSelection (state).first);
        return { text, juce::jlimit (0, text.length(), state.selection.start) };
    }
    return { state.text, state.caret };
}

juce::String IntegerInputPolicy::sanitizeInitialText (const juce::String& text) const { return normalizeIntegerText (text); }

std::optional<ITextInputPolicy::EditResult> IntegerInputPolicy::handleTextInsertion (const EditState& state,
                                                                                     const juce::String& inserted) const
{
    return buildInsertionResult (state, inserted);
}

std::optional<ITextInputPolicy::EditResult> IntegerInputPolicy::handleKeyPress (const EditState& state,
                                                                                const juce::KeyPress& key) const
{
    if (! tipd::isDeletionKey (key))
        return std::nullopt;
    const auto text = normalizeIntegerText (tipd::applyDeletion (state, key).first);
    return EditResult { text, text.length() };
}

//==============================================================================
juce::String DecimalInputPolicy::keepDecimalChars (const juce::String& text, bool allowPoint) const
{
    juce::String kept;
    // Starting as taken makes the loop drop every point when none is allowed; otherwise the first
    // is kept, so "1.2.3" becomes "1.23".
    bool pointTaken = ! allowPoint;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (tipd::isDigit (c))
            kept += juce::String::charToString (c);
        else if (c == '.' && ! pointTaken)
        {
            kept += ".";
            pointTaken = true;
        }
    }
    return kept;
}

juce::String DecimalInputPolicy::normalizeDecimalText (const juce::String& text) const
{
    const auto kept = keepDecimalChars (text, true);
    // A lone point counts as no number, while ".5" and "5." pass as they are, so a fraction can be
    // typed step by step.
    return kept.isEmpty() || kept == "." ? juce::String ("0") : kept;
}

// In "12.5" with the caret at 1, pasting "3.4" loses its point and gives "1342.5" with the caret
// at 3, after the pasted digits.
ITextInputPolicy::EditResult DecimalInputPolicy::buildInsertionResult (const EditState& state,
                                                                       const juce::String& inserted) const
{
    // A replacement may not bring a second point even when the selection holds the first.
    const auto filtered = keepDecimalChars (inserted, ! state.text.containsChar ('.'));
    if (filtered.isNotEmpty())
    {
        auto [rest, position] = tipd::removeSelection (state);
        position = juce::jlimit (0, rest.length(), position);
        const auto text = normalizeDecimalText (rest.substring (0, position) + filtered + rest.substring (position));
        return { text, juce::jlimit (0, text.length(), position + filtered.length()) };
    }
    if (inserted.isEmpty() && tipd::hasSelection (state))
    {
        const auto text = normalizeDecimalText (tipd::removeSelection (state).first);
        return { text, juce::jlimit (0, text.length(), state.selection.start) };
    }
    return { state.text, state.caret };
}

juce::String DecimalInputPolicy::sanitizeInitialText (const juce::String& text) const { return normalizeDecimalText (text); }

std::optional<ITextInputPolicy::EditResult> DecimalInputPolicy::handleTextInsertion (const EditState& state,
                                                                                     const juce::String& inserted) const
{
    return buildInsertionResult (state, inserted);
}

std::optional<ITextInputPolicy::EditResult> DecimalInputPolicy::handleKeyPress (const EditState& state,
                                                                                const juce::KeyPress& key) const
{
    if (! tipd::isDeletionKey (key))
        return std::nullopt;
    // The caret stays at the deletion instead of jumping to the end: Backspace after the point of
    // "1.5" gives "15" with the caret at 1.
    const auto [rest, position] = tipd::applyDeletion (state, key);
    const auto text = normalizeDecimalText (rest);
    return EditResult { text, juce::jlimit (0, text.length(), position) };
}

//==============================================================================
namespace text_input_policy_detail
{
/** The sign and the number after it of a text whose first character may be "-". */
struct SignedText
{
    bool negative = false;
    juce::String body;
};

SignedText splitSign (const juce::String& text)
{
    if (text.startsWithChar ('-'))
        return { true, text.substring (1) };
    return { false, text };
}

/** The state of the number after the sign: positions move left by the sign's width. */
ITextInputPolicy::EditState bodyState (const ITextInputPolicy::EditState& state, int signWidth)
{
    ITextInputPolicy::EditState body;
    body.text = state.text.substring (signWidth);
    // A position before or just after the sign becomes 0, the start of the number: a selection 0
    // to 3 in "-12.5" turns into 0 to 2 in "12.5".
    body.selection.start = juce::jmax (0, state.selection.start - signWidth);
    body.selection.end = juce::jmax (0, state.selection.end - signWidth);
    body.caret = juce::jmax (0, state.caret - signWidth);
    return body;
}

/** The sign before the number, when there is one. */
ITextInputPolicy::EditResult joinSign (bool negative, const ITextInputPolicy::EditResult& number)
{
    if (! negative)
        return number;
    // The caret moves right by the one place that bodyState took off, so a caret in front of the
    // sign comes back behind it.
    return { "-" + number.text, number.caret + 1 };
}
} // namespace text_input_policy_detail

juce::String SignedDecimalInputPolicy::sanitizeInitialText (const juce::String& text) const
{
    // Leading spaces go first, since splitSign looks at the first character alone: " -5" keeps its
    // sign this way.
    const auto [negative, body] = tipd::splitSign (text.trimStart());
    const auto number = keepDecimalChars (body, true);
    if (number.isEmpty() || number == ".")
        return "0";
    return (negative ? "-" : "") + number;
}

// Decides the sign first, lets the decimal policy edit the number without it, then puts the sign
// back. Typing 7 over the first three characters of "-12.5" takes the sign along and gives "7.5"
// with the caret at 1.
std::optional<ITextInputPolicy::EditResult> SignedDecimalInputPolicy::handleTextInsertion (const EditState& state,
                                                                                           const juce::String& inserted) const
{
    const auto [hadSign, body] = tipd::splitSign (state.text);
    const int signWidth = hadSign ? 1 : 0;
    // A selection that starts at the sign replaces it.
    const bool selectionTakesSign = hadSign && tipd::hasSelection (state) && state.selection.start == 0;
    const bool typedSign = inserted.containsChar ('-');
    const bool negative = typedSign || (hadSign && ! selectionTakesSign);

    const auto numberState = tipd::bodyState (state, signWidth);
    const auto typedNumber = inserted.removeCharacters ("-");
    // Nothing of the insertion can be typed: the text stays, its sign with it.
    if (! typedSign && typedNumber.isNotEmpty()
        && keepDecimalChars (typedNumber, ! numberState.text.containsChar ('.')).isEmpty())
        return EditResult { state.text, state.caret };
    if (typedNumber.isEmpty())
    {
        // The insertion was empty, so this is a plain removal of the selection. With just the sign
        // of "-12" selected, the number has no selection left and "12" comes back.
        if (! typedSign)
            return tipd::joinSign (negative, DecimalInputPolicy::buildInsertionResult (numberState, typedNumber));
        // The sign alone: the selection goes, the digits stay, and a lone zero gives way to
        // the digits about to be typed.
        auto [rest, position] = tipd::removeSelection (numberState);
        // From "0" this gives "-" with the caret at 1, so a following 5 makes "-5"; keeping the
        // zero would give "-05" or "-50".
        if (rest == "0")
            rest = {};
        return tipd::joinSign (true, { rest, juce::jlimit (0, rest.length(), position) });
    }
    return tipd::joinSign (negative, DecimalInputPolicy::buildInsertionResult (numberState, typedNumber));
}

std::optional<ITextInputPolicy::EditResult> SignedDecimalInputPolicy::handleKeyPress (const EditState& state,
                                                                                      const juce::KeyPress& key) const
{
    if (! tipd::isDeletionKey (key))
        return std::nullopt;
    // The deletion runs on the whole text, so the sign goes like any other character: Backspace at
    // caret 1 of "-5" gives "5".
    const auto [rest, position] = tipd::applyDeletion (state, key);
    const auto [negative, body] = tipd::splitSign (rest);
    const int signWidth = negative ? 1 : 0;
    const auto number = keepDecimalChars (body, true);
    // A remaining sign bypasses normalizing: Backspace at the end of "-5" leaves "-" with the
    // caret at 1, where normalizing would put a 0 after the sign.
    if (negative)
        return EditResult { "-" + number, juce::jlimit (0, number.length() + 1, position) };
    const auto text = normalizeDecimalText (number);
    return EditResult { text, juce::jlimit (0, text.length(), position - signWidth) };
}

//==============================================================================
namespace text_input_policy_detail
{
constexpr int timecodeLength = 11; // HH:MM:SS:FF
constexpr int timecodeDigits = 8;
} // namespace text_input_policy_detail

juce::String TimecodeInputPolicy::extractDigits (const juce::String& text) const
{
    return text.retainCharacters ("0123456789");
}

// Overlong input loses its front, so the latest digits win; short input fills up from the left:
// "123" becomes "00000123", shown as 00:00:01:23.
juce::String TimecodeInputPolicy::normalizeDigits (const juce::String& digits) const
{
    if (digits.length() >= tipd::timecodeDigits)
        return digits.getLastCharacters (tipd::timecodeDigits);
    return digits.paddedLeft ('0', tipd::timecodeDigits);
}

juce::String TimecodeInputPolicy::formatDigits (const juce::String& digits) const
{
    const auto n = normalizeDigits (digits);
    return n.substring (0, 2) + ":" + n.substring (2, 4) + ":" + n.substring (4, 6) + ":" + n.substring (6, 8);
}

// Expects eight digits in current, as the handlers pass. Each typed digit pushes out the leftmost:
// "00000123" and 4 give "00001234". A paste of nine digits keeps its last eight.
juce::String TimecodeInputPolicy::shiftDigitsRightToLeft (const juce::String& current, const juce::String& typed) const
{
    auto digits = current;
    for (auto p = typed.getCharPointer(); ! p.isEmpty(); ++p)
        if (tipd::isDigit (*p))
            digits = digits.substring (1) + juce::String::charToString (*p);
    return normalizeDigits (digits);
}

// Undoes one typed digit: "00001234" becomes "00000123". The zero put in front keeps the length at
// eight.
juce::String TimecodeInputPolicy::shiftDigitsBackspace (const juce::String& current) const
{
    return normalizeDigits ("0" + current.dropLastCharacters (1));
}

bool TimecodeInputPolicy::isSeparatorPosition (int index) const { return index == 2 || index == 5 || index == 8; }

// Each count crosses one digit. From 9, just after the last separator, the step lands on 8 and
// goes on to 7, passing the separator and a digit together.
int TimecodeInputPolicy::moveCaretLeftByDigits (int caret, int count) const
{
    int p = juce::jlimit (0, tipd::timecodeLength, caret);
    for (int i = 0; i < count; ++i)
    {
        if (p <= 0)
            return 0;
        --p;
        if (isSeparatorPosition (p))
            --p;
    }
    return p;
}

int TimecodeInputPolicy::moveCaretRightByDigits (int caret, int count) const
{
    int p = juce::jlimit (0, tipd::timecodeLength, caret);
    for (int i = 0; i < count; ++i)
    {
        if (p >= tipd::timecodeLength)
            return tipd::timecodeLength;
        ++p;
        if (isSeparatorPosition (p))
            ++p;
    }
    return p;
}

std::optional<juce::juce_wchar> TimecodeInputPolicy::getDigitCharacterFromKeyPress (const juce::KeyPress& key) const
{
    const int code = key.getKeyCode();
    if (code >= '0' && code <= '9')
        return (juce::juce_wchar) code;
    for (int digit = 0; digit <= 9; ++digit)
        if (code == juce::KeyPress::numberPad0 + digit)
            return (juce::juce_wchar) ('0' + digit);
    return std::nullopt;
}

juce::String TimecodeInputPolicy::sanitizeInitialText (const juce::String& text) const
{
    return formatDigits (normalizeDigits (extractDigits (text)));
}

std::optional<ITextInputPolicy::EditResult> TimecodeInputPolicy::handleTextInsertion (const EditState& state,
                                                                                      const juce::String& inserted) const
{
    const auto current = normalizeDigits (extractDigits (state.text));
    const auto typed = extractDigits (inserted);
    if (typed.isEmpty())
        return EditResult { formatDigits (current), state.caret };
    // The caret stays beside the digit left of it, which moved left with the shift.
    return EditResult { formatDigits (shiftDigitsRightToLeft (current, typed)),
                        moveCaretLeftByDigits (state.caret, typed.length()) };
}

std::optional<ITextInputPolicy::EditResult> TimecodeInputPolicy::handleKeyPress (const EditState& state,
                                                                                 const juce::KeyPress& key) const
{
    const auto current = normalizeDigits (extractDigits (state.text));
    // Backspace and Delete do the same here: both drop the rightmost digit wherever the caret is,
    // and the caret moves right with the digits.
    if (tipd::isDeletionKey (key))
        return EditResult { formatDigits (shiftDigitsBackspace (current)), moveCaretRightByDigits (state.caret, 1) };

    if (const auto character = key.getTextCharacter(); character >= ' ')
    {
        if (tipd::isDigit (character))
            return std::nullopt; // typed through handleTextInsertion
        // A result with unchanged text uses up letters and punctuation; no result would let the
        // editor handle the key itself.
        return EditResult { formatDigits (current), state.caret };
    }
    // Reached by keys without a printable character, such as a keypad digit reported by its code
    // alone. Other keys, such as the arrows, go back to the editor.
    if (const auto digit = getDigitCharacterFromKeyPress (key))
        return EditResult { formatDigits (shiftDigitsRightToLeft (current, juce::String::charToString (*digit))),
                            moveCaretLeftByDigits (state.caret, 1) };
    return std::nullopt;
}
