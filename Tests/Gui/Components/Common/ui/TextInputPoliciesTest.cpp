/*
 * Checks the rules that turn typed, pasted or preset text into what a number or timecode field may
 * hold. Each table row is one independent step: stateOf and keyOf build the editor state and the
 * key, runTable hands them to the insertion or the key handler, and the returned text and caret
 * are compared. No editor is involved, so a policy that returns no result simply shows that it
 * leaves the key to others. Separate tables cover the sanitising of initial text, whose rules
 * differ in places from those for typing.
 */
#include "Gui/Components/Common/ui/TextInputPolicies.h"

#include <gtest/gtest.h>

namespace text_input_policies_test
{
/** One step of a policy table: the editor state, what arrives, what the editor must show. */
struct PolicyCase
{
    const char* text;
    // Offsets into the text. Equal start and end mean no selection, and the caret is given
    // separately, so a row must keep the two consistent itself.
    int selectionStart, selectionEnd, caret;
    const char* inserted;  ///< null: the key below arrives instead
    int keyCode;           ///< used when inserted is null
    bool expectResult;
    const char* expectedText;
    // Ignored, like the expected text, in rows that expect no result.
    int expectedCaret;
};

ITextInputPolicy::EditState stateOf (const PolicyCase& c)
{
    ITextInputPolicy::EditState state;
    state.text = c.text;
    state.selection.start = c.selectionStart;
    state.selection.end = c.selectionEnd;
    state.caret = c.caret;
    return state;
}

juce::KeyPress keyOf (int code)
{
    // Character keys carry their character, as the framework's key events do.
    const auto character = code >= ' ' && code < 127 ? (juce::juce_wchar) code : (juce::juce_wchar) 0;
    // Keys outside printable ASCII, such as the arrows and the number pad, go out with character
    // 0, so a policy has to recognise them by key code.
    return juce::KeyPress (code, juce::ModifierKeys(), character);
}

// Runs every row against the same const policy; nothing carries over from one row to the next,
// since each builds its own state.
void runTable (const ITextInputPolicy& policy, const std::vector<PolicyCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " | " + (c.inserted != nullptr ? juce::String ("insert '") + c.inserted + "'"
                                                                               : "key " + juce::String (c.keyCode)));
        const auto result = c.inserted != nullptr ? policy.handleTextInsertion (stateOf (c), c.inserted)
                                                  : policy.handleKeyPress (stateOf (c), keyOf (c.keyCode));
        // A mismatch here returns from this helper only: the remaining rows are skipped, but the
        // calling test continues. Mismatched text or caret below is reported and the loop goes on.
        ASSERT_EQ (result.has_value(), c.expectResult);
        if (! result)
            continue;
        EXPECT_EQ (result->text, juce::String (c.expectedText));
        EXPECT_EQ (result->caret, c.expectedCaret);
    }
}

const int backspace = juce::KeyPress::backspaceKey;
const int del = juce::KeyPress::deleteKey;

TEST (IntegerInputPolicy, EditsFollowTheTable)
{
    const IntegerInputPolicy min0 (0), min1 (1);
    // An edit is made on the raw text first and read as a number afterwards. With "5" and the
    // caret at 1, pasting "1,234" keeps the digits 1234, gives 51234 and puts the caret at the
    // end, 5. An insertion without any digit leaves both text and caret alone.
    runTable (min0, {
                        { "0", 0, 0, 0, "7", 0, true, "7", 1 },         // the lone zero is replaced, not prefixed
                        { "0", 0, 0, 1, "7", 0, true, "7", 1 },
                        { "10", 0, 0, 1, "5", 0, true, "150", 3 },      // inserted at the caret, caret to the end
                        { "12", 0, 0, 1, "a", 0, true, "12", 1 },       // a letter changes nothing
                        { "5", 0, 0, 1, "1,234", 0, true, "51234", 5 }, // digits of a paste, comma dropped
                        { "123", 0, 3, 3, "9", 0, true, "9", 1 },       // replaces the selection
                        { "123", 1, 2, 2, "", 0, true, "13", 1 },       // an empty insertion cuts the selection
                        { "123", 0, 3, 3, "", 0, true, "0", 0 },
                        { "007", 0, 0, 3, "", 0, true, "007", 3 },      // nothing to do: unchanged
                        { "5", 0, 0, 1, nullptr, backspace, true, "0", 1 },
                        { "123", 0, 0, 0, nullptr, backspace, true, "123", 3 }, // nothing removed, still a result
                        { "123", 0, 0, 0, nullptr, del, true, "23", 2 },
                        { "123", 0, 0, 3, nullptr, del, true, "123", 3 },
                        { "123", 1, 3, 3, nullptr, del, true, "1", 1 },
                        { "123", 0, 0, 1, nullptr, juce::KeyPress::leftKey, false, "", 0 },
                    });
    // With a minimum of 1 the fallback is 1 instead of 0, both when the last digit is deleted and
    // when a typed 0 would go below the minimum.
    runTable (min1, { { "5", 0, 0, 1, nullptr, backspace, true, "1", 1 }, { "1", 0, 1, 1, "0", 0, true, "1", 1 } });
}

TEST (IntegerInputPolicy, SanitisesToAValidNumberNeverBelowTheMinimumNorOverflowing)
{
    // A negative minimum is raised to 0, so this policy sanitises empty text to "0" and reports 0
    // as its minimum.
    const IntegerInputPolicy min0 (0), min1 (1), fromNegative (-3);
    const struct
    {
        // A reference to one of the policies above, which therefore have to outlive the table.
        const IntegerInputPolicy& policy;
        const char* in;
        const char* out;
    } cases[] = {
        { min0, "007", "7" },
        { min0, "", "0" },
        { min0, "-5", "5" },
        { min0, "12a3", "123" },
        { min1, "", "1" },
        { min1, "0", "1" },
        { fromNegative, "", "0" },
        { min0, "2147483647", "2147483647" },
        // Read in 64 bits and clamped: a long run of digits never wraps into a small or negative number.
        { min0, "2147483648", "2147483647" },
        { min0, "99999999999999999999", "2147483647" },
        { min0, "00000000000000000000000042", "42" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.policy.sanitizeInitialText (c.in), juce::String (c.out)) << c.in;
    EXPECT_EQ (fromNegative.getMinimum(), 0);

    // Typed digits go through the same reading.
    ITextInputPolicy::EditState state { "9999999999", { 0, 0 }, 10 };
    // The state already holds ten nines; the eleventh makes 99999999999, which is clamped to the
    // largest 32-bit int.
    const auto typed = min0.handleTextInsertion (state, "9");
    ASSERT_TRUE (typed.has_value());
    EXPECT_EQ (typed->text, "2147483647");
}

TEST (DecimalInputPolicy, EditsFollowTheTable)
{
    const DecimalInputPolicy policy;
    // Unlike the integer policy, this one edits text without normalising it: backspace on "1.5"
    // leaves "1." with its trailing point, and the caret stays at the place of the edit. Pasting
    // "x2.3.4" after "1" drops the x, keeps the first point and drops the second, giving "12.34"
    // with the caret after the five characters.
    runTable (policy, {
                          { "1.5", 0, 0, 3, ".", 0, true, "1.5", 3 },     // a second point is refused
                          { "1.5", 0, 3, 3, "2.5", 0, true, "25", 2 },    // the point counted before the replacement
                          { "15", 0, 0, 1, ".", 0, true, "1.5", 2 },
                          { "1", 0, 0, 1, "x2.3.4", 0, true, "12.34", 5 },
                          { "1.5", 0, 0, 3, "a", 0, true, "1.5", 3 },
                          { "1.5", 0, 3, 3, "", 0, true, "0", 0 },        // cutting everything leaves 0
                          { "1.5", 0, 0, 0, nullptr, backspace, true, "1.5", 0 },
                          { "1.5", 0, 0, 3, nullptr, backspace, true, "1.", 2 },
                          { "1.5", 0, 0, 1, nullptr, del, true, "15", 1 },
                          { "1.5", 1, 3, 3, nullptr, del, true, "1", 1 },
                          { "5", 0, 0, 1, nullptr, backspace, true, "0", 0 },
                          { "1.5", 0, 0, 1, nullptr, juce::KeyPress::rightKey, false, "", 0 },
                      });
    // The first point is kept and later ones are dropped, so "a1b.2.3" becomes "1.23". Leading
    // zeros and a leading or trailing point stay as they are, but text without a single digit
    // becomes "0".
    const struct
    {
        const char* in;
        const char* out;
    } sanitised[] = { { ".", "0" }, { "", "0" }, { "a1b.2.3", "1.23" }, { "007.50", "007.50" }, { ".5", ".5" }, { "5.", "5." } };
    for (const auto& c : sanitised)
        EXPECT_EQ (policy.sanitizeInitialText (c.in), juce::String (c.out)) << c.in;
}

TEST (IntegerInputPolicy, AMaximumLimitsTypedAndSetText)
{
    const IntegerInputPolicy count (0, 256);
    EXPECT_EQ (count.getMaximum(), 256);
    EXPECT_EQ (IntegerInputPolicy (5, 2).getMaximum(), 5) << "never below the minimum";
    // The limit is applied to the finished number, not to the typed digit: "25" and "7" make 257,
    // which becomes 256 with the caret at the end.
    runTable (count, {
                         { "25", 0, 0, 2, "7", 0, true, "256", 3 },
                         { "1", 0, 1, 1, "99999999", 0, true, "256", 3 },
                         { "1", 0, 1, 1, "255", 0, true, "255", 3 },
                     });
    EXPECT_EQ (count.sanitizeInitialText ("1000"), "256");
    EXPECT_EQ (count.sanitizeInitialText ("256"), "256");
}

TEST (SignedDecimalInputPolicy, ASignLeadsTheNumberAndSurvivesTyping)
{
    const SignedDecimalInputPolicy policy;
    // The sign is handled apart from the digits. A minus typed inside "12" at caret 1 moves to the
    // front and pushes the caret to 2. Whether an old sign survives depends on the selection:
    // replacing only the 5 of "-5" gives "-7", while replacing both characters gives "7". A lone
    // "-" is accepted as a number still being typed.
    runTable (policy, {
                          { "-10.0", 0, 5, 5, "-", 0, true, "-", 1 },        // typing over everything starts with the sign
                          { "-", 0, 0, 1, "1", 0, true, "-1", 2 },
                          { "-12", 0, 0, 3, ".", 0, true, "-12.", 4 },
                          { "-12.", 0, 0, 4, "5", 0, true, "-12.5", 5 },
                          { "12", 0, 0, 1, "-", 0, true, "-12", 2 },          // a minus anywhere makes it negative
                          { "0", 0, 0, 1, "-", 0, true, "-", 1 },             // the lone zero gives way
                          { "-5", 0, 2, 2, "7", 0, true, "7", 1 },            // a selection over the sign replaces it
                          { "-5", 1, 2, 2, "7", 0, true, "-7", 2 },
                          { "-1.5", 0, 0, 4, ".", 0, true, "-1.5", 4 },       // a second point is refused
                          { "-10.0", 0, 5, 5, "x", 0, true, "-10.0", 5 },     // a refused key keeps the sign
                          { "-10.0", 0, 5, 5, "", 0, true, "0", 0 },          // cutting everything leaves 0
                          { "-1", 0, 0, 2, nullptr, backspace, true, "-", 1 },
                          { "-", 0, 0, 1, nullptr, backspace, true, "0", 0 },
                          { "-5", 0, 0, 1, nullptr, backspace, true, "5", 0 },
                          { "-5", 0, 0, 1, nullptr, juce::KeyPress::leftKey, false, "", 0 },
                      });
    // Sanitising is stricter than typing: a lone "-" becomes "0" here. Only a minus ahead of the
    // digits counts as a sign, so "1-2" becomes "12", and a space before the sign does not hide
    // it.
    const struct
    {
        const char* in;
        const char* out;
    } sanitised[] = { { "-10.0", "-10.0" }, { "-", "0" }, { "", "0" }, { "--5", "-5" }, { "1-2", "12" }, { " -3.5", "-3.5" } };
    for (const auto& c : sanitised)
        EXPECT_EQ (policy.sanitizeInitialText (c.in), juce::String (c.out)) << c.in;
}

TEST (TimecodeInputPolicy, DigitsShiftInFromTheRightAndTheCaretFollows)
{
    const TimecodeInputPolicy policy;
    // The mask holds eight digits in eleven characters. An inserted digit enters at the right and
    // pushes the others left, wherever the caret is, and the caret steps one digit left: from 9 it
    // lands on 7, because 8 is a separator. Backspace and delete both drop the rightmost digit and
    // fill a zero in at the left, moving the caret one digit right, from 1 over the separator to
    // 3. A main-row digit key is declined, while a number pad digit is entered by the policy
    // itself.
    runTable (policy, {
                          { "00:00:00:00", 0, 0, 11, "1", 0, true, "00:00:00:01", 10 },
                          { "00:00:00:01", 0, 0, 10, "2", 0, true, "00:00:00:12", 9 },
                          { "00:00:00:12", 0, 0, 9, "3", 0, true, "00:00:01:23", 7 },
                          { "00:00:00:00", 0, 11, 11, "5", 0, true, "00:00:00:05", 10 }, // a selection is not replaced
                          { "00:00:00:00", 0, 0, 11, "a1b2", 0, true, "00:00:00:12", 9 },
                          { "00:00:00:00", 0, 0, 11, "1234567890", 0, true, "34:56:78:90", 0 }, // the last eight
                          { "00:00:00:12", 0, 0, 9, "xy", 0, true, "00:00:00:12", 9 },
                          { "12:34:56:78", 0, 0, 11, nullptr, backspace, true, "01:23:45:67", 11 },
                          { "12:34:56:78", 0, 0, 1, nullptr, backspace, true, "01:23:45:67", 3 },
                          { "12:34:56:78", 0, 0, 1, nullptr, del, true, "01:23:45:67", 3 },
                          { "00:00:00:12", 0, 0, 11, nullptr, 'x', true, "00:00:00:12", 11 }, // swallowed
                          { "00:00:00:12", 0, 0, 11, nullptr, '4', false, "", 0 },           // typed by the editor
                          { "00:00:00:12", 0, 0, 11, nullptr, juce::KeyPress::numberPad4, true, "00:00:01:24", 10 },
                          { "00:00:00:12", 0, 0, 11, nullptr, juce::KeyPress::leftKey, false, "", 0 },
                          { "00:00:00:12", 0, 0, 11, nullptr, juce::KeyPress::homeKey, false, "", 0 },
                      });
}

TEST (TimecodeInputPolicy, MaskHelpers)
{
    const TimecodeInputPolicy policy;
    // Separators are dropped, not read as fields: the digits 1234 fill the mask from the right.
    EXPECT_EQ (policy.sanitizeInitialText ("1:2:3:4"), "00:00:12:34");
    EXPECT_EQ (policy.sanitizeInitialText (""), "00:00:00:00");
    EXPECT_EQ (policy.sanitizeInitialText ("99:99:99:99"), "99:99:99:99"); // no range limit

    // Entry i is the caret after i + 1 digit steps from the far end. Eight steps cross the whole
    // mask, and the ninth entry repeats the limit to show that the caret stops there.
    const int leftSteps[] = { 10, 9, 7, 6, 4, 3, 1, 0, 0 };
    const int rightSteps[] = { 1, 3, 4, 6, 7, 9, 10, 11, 11 };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (policy.moveCaretLeftByDigits (11, i + 1), leftSteps[i]) << i;
        EXPECT_EQ (policy.moveCaretRightByDigits (0, i + 1), rightSteps[i]) << i;
    }
    EXPECT_EQ (policy.moveCaretLeftByDigits (40, 1), 10); // clamped first
    EXPECT_EQ (policy.moveCaretRightByDigits (-4, 1), 1);
    for (int index = 0; index < 11; ++index)
        EXPECT_EQ (policy.isSeparatorPosition (index), index == 2 || index == 5 || index == 8) << index;
}
} // namespace text_input_policies_test
