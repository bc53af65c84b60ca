/*
 * Lets a test steer a curve editor through public fields and read back what the editor asked for
 * as text. Each override adds an entry to one shared log and then answers from a field, so the
 * entries keep the order of the calls. Mutating calls change none of the other fields: a test that
 * needs the model to look different after an edit has to set that itself. The two formatters keep
 * entries short enough to compare with literals.
 */
#pragma once

#include "Gui/Components/Common/ui/CurveEditorAdapter.h"
#include "Gui/Components/Common/ui/CurveEditorRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A curve editor adapter that records every call and answers as a test sets it up.
// Message thread (the test thread).

namespace curvetest
{
// The stream's default of six significant digits hides float noise: 0.1f widened to double is
// still written as "0.1". Differences past the sixth digit do not show in the log.
inline std::string number (double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The dash keeps the word count of an entry constant: "moveSegment s 500 - 0.25" against
// "moveSegment s 500 1500 0.25".
inline std::string optionalSample (std::optional<int64_t> sample)
{
    return sample.has_value() ? std::to_string (*sample) : std::string ("-");
}

// The overrides answer through the comma operator: record() runs first, its void result is
// dropped, and the field on the right is returned. A field changed between two calls therefore
// takes effect at the next one.
class RecordingAdapter : public CurveEditorAdapter
{
public:
    bool enabled = true;
    std::vector<Series> series;
    std::optional<juce::Rectangle<float>> handle;
    std::optional<PreviewOperation> operation;
    // 1/36 suits a curve with 36 usable pixels of height: 18 px make 0.5.
    float unitsPerPixel = 1.0f / 36.0f;
    bool allowDelete = true;
    bool allowInsert = true;
    bool allowMove = true;
    bool allowSegment = true;
    bool allowPreview = true;
    // Answers beginPreview() alone, so a test can refuse the start of a preview while
    // commitPreview() still follows `changes`.
    bool beginResult = true;
    bool changes = true; ///< what the mutating calls answer
    // Returned for whatever series id is asked, and the id is not logged.
    std::optional<std::vector<CurveEditorHitTest::Point>> previewPoints;

    /** Every call, in order. */
    mutable std::vector<std::string> log;

    /** The calls that change the model or the preview session, in order. */
    std::vector<std::string> edits() const
    {
        std::vector<std::string> result;
        // A name must open the entry and be followed by a space or end it. "canMovePoint s 1 2
        // 0.5" is left out because "movePoint" is not at its start, while "commitPreview", logged
        // without arguments, is kept by the equality test. A new mutating call has to be added to
        // this list by name.
        for (const auto& call : log)
            for (const char* name : {"deletePoint", "insertPoint", "movePoint", "moveSegment", "beginPreview",
                                     "updatePreview", "commitPreview", "cancelPreview"})
                if (call.rfind (std::string (name) + " ", 0) == 0 || call == name)
                    result.push_back (call);
        return result;
    }

    bool isEditingEnabled() const override { return record ("isEditingEnabled"), enabled; }
    std::vector<Series> getVisibleSeries() const override { return record ("getVisibleSeries"), series; }

    bool canDeletePoint (const juce::String& id, int64_t sample) const override
    {
        return record ("canDeletePoint " + id.toStdString() + " " + std::to_string (sample)), allowDelete;
    }
    bool deletePoint (const juce::String& id, int64_t sample) override
    {
        return record ("deletePoint " + id.toStdString() + " " + std::to_string (sample)), changes;
    }
    bool canInsertPoint (const juce::String& id, int64_t sample, float value) const override
    {
        return record ("canInsertPoint " + id.toStdString() + " " + std::to_string (sample) + " " + number (value)),
               allowInsert;
    }
    bool insertPoint (const juce::String& id, int64_t sample, float value) override
    {
        return record ("insertPoint " + id.toStdString() + " " + std::to_string (sample) + " " + number (value)),
               changes;
    }
    bool canMovePoint (const juce::String& id, int64_t from, int64_t to, float value) const override
    {
        return record ("canMovePoint " + id.toStdString() + " " + std::to_string (from) + " " + std::to_string (to) +
                       " " + number (value)),
               allowMove;
    }
    bool movePoint (const juce::String& id, int64_t from, int64_t to, float value) override
    {
        return record ("movePoint " + id.toStdString() + " " + std::to_string (from) + " " + std::to_string (to) + " " +
                       number (value)),
               changes;
    }
    bool canMoveSegment (const juce::String& id, int64_t start, std::optional<int64_t> end, float delta) const override
    {
        return record ("canMoveSegment " + id.toStdString() + " " + std::to_string (start) + " " +
                       optionalSample (end) + " " + number (delta)),
               allowSegment;
    }
    bool moveSegment (const juce::String& id, int64_t start, std::optional<int64_t> end, float delta) override
    {
        return record ("moveSegment " + id.toStdString() + " " + std::to_string (start) + " " + optionalSample (end) +
                       " " + number (delta)),
               changes;
    }

    std::optional<juce::Rectangle<float>> getPreviewHandle() const override
    {
        return record ("getPreviewHandle"), handle;
    }
    std::optional<PreviewOperation> getPreviewOperation() const override
    {
        return record ("getPreviewOperation"), operation;
    }
    float getPreviewNormalizedUnitsPerPixel (const PreviewOperation&) const override
    {
        return record ("getPreviewNormalizedUnitsPerPixel"), unitsPerPixel;
    }
    bool canStartPreview (const PreviewOperation&) const override { return record ("canStartPreview"), allowPreview; }
    bool beginPreview (const PreviewOperation& op) override
    {
        return record ("beginPreview " + std::to_string (op.startSample) + " " + std::to_string (op.endSample)),
               beginResult;
    }
    void updatePreview (const PreviewState& state) override { record ("updatePreview " + number (state.valueOffset)); }
    bool commitPreview() override { return record ("commitPreview"), changes; }
    void cancelPreview() override { record ("cancelPreview"); }
    std::optional<std::vector<CurveEditorHitTest::Point>> getPreviewRenderPoints (const juce::String&) const override
    {
        return record ("getPreviewRenderPoints"), previewPoints;
    }

private:
    // Const, with a mutable log, because the const queries have to be recorded too.
    void record (std::string call) const { log.push_back (std::move (call)); }
};

/** Distinct colours, so that a probe tells the curve, the markers and the handle apart. */
inline CurveEditorRenderer::Style probeStyle()
{
    // The values are positional and must follow the field order of Style. The marker radius is 0,
    // so a test that probes for markers has to raise it.
    return {juce::Colour (0xffff0000), juce::Colour (0xff0000ff), juce::Colour (0xff0000ff), 1.5f, 0.0f,
            juce::Colour (0xffffff00), juce::Colour (0xff00ff00), juce::Colour (0xff00ff00)};
}
} // namespace curvetest
