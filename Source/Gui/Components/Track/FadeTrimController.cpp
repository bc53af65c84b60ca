#include "Gui/Components/Track/FadeTrimController.h"

#include "Model/Edit.h"

FadeTrimController::FadeTrimController (Edit& e) : edit (e) {}

bool FadeTrimController::updatePreview (const juce::String&, const juce::String&, FadeSide, int64_t)
{
    return false;
}
