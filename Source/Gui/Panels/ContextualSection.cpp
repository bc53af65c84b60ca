/*
 * Stacks the shot panel, the aux bus list and the scrolling inspector, and divides the panel's
 * height among them. A height reported by the list or the inspector leads to relayout(), which
 * asks both for their preferred heights again and passes them to the static computeLayout(). That
 * function does arithmetic only, and resized() applies its result.
 */
#include "Gui/Panels/ContextualSection.h"

// The inspector takes its gesture input from the automation controller, so that member must stay
// declared before it; it is then also destroyed after it.
ContextualSection::ContextualSection (Edit& edit, IRuntimeGraphActions& graphActions,
                                      PluginEditorWindowsManager& pluginEditors, IModalPanelHost& modalPanels,
                                      SelectionManager& selection, IAutomationGestureInput& gestureInput,
                                      IAutomationValueProvider& valueProvider, const PluginCatalog* catalog)
    : shotContextPanel (edit),
      auxBusFamilyList (edit, graphActions, pluginEditors, modalPanels, gestureInput, valueProvider, catalog),
      automationController (
          std::make_unique<ContextualSectionAutomationController> (edit, selection, gestureInput, valueProvider)),
      inspector (edit, graphActions, pluginEditors, modalPanels, selection, automationController->getGestureInput(),
                 catalog)
{
    addAndMakeVisible (shotContextPanel);
    addAndMakeVisible (auxBusFamilyList);
    viewport.setViewedComponent (&inspector, false);
    // A vertical bar when needed, never a horizontal one, and no scrolling without a bar.
    viewport.setScrollBarsShown (true, false, false, false);
    auxBusFamilyList.onPreferredHeightChanged = [this] { relayout(); };
    inspector.onLayoutChanged = [this] { relayout(); };
    addAndMakeVisible (viewport);
}

ContextualSection::~ContextualSection() = default;

// Calls resized() directly, because the panel's own bounds have not changed and JUCE would not
// call it.
void ContextualSection::relayout()
{
    resized();
    repaint();
}

// Each part takes at most what the ones above leave, so no height goes negative. For 900 px with
// 286 and 700 asked: shot 126, aux 286 at 134, viewport 472 at 428, inspector 700 high, which
// scrolls. At 130 px the shot takes 126, the gap 4 and the rest get 0.
ContextualSection::Layout ContextualSection::computeLayout (int w, int h, int auxPreferred, int inspectorPreferred)
{
    Layout layout;
    const int shotHeight = std::min (h, 126);
    layout.shot = {0, 0, w, shotHeight};

    int rest = h - shotHeight;
    const int gap = std::min (rest, 8);
    const int auxHeight = std::min (rest - gap, auxPreferred);
    layout.aux = {0, shotHeight + gap, w, auxHeight};

    rest -= gap + auxHeight;
    const int gap2 = std::min (rest, 8);
    layout.viewport = {0, shotHeight + gap + auxHeight + gap2, w, rest - gap2};
    // At least as high as the viewport, higher when its content needs it: then it scrolls.
    layout.inspectorHeight = std::max (rest - gap2, inspectorPreferred);
    return layout;
}

void ContextualSection::resized()
{
    const auto layout = computeLayout (getWidth(), getHeight(), auxBusFamilyList.getPreferredHeightForWidth (getWidth()),
                                       inspector.getPreferredHeightForWidth (getWidth()));
    shotContextPanel.setBounds (layout.shot);
    auxBusFamilyList.setBounds (layout.aux);
    viewport.setBounds (layout.viewport);
    // Sized here because the viewport positions its content but does not size it.
    inspector.setSize (getWidth(), layout.inspectorHeight);
}
