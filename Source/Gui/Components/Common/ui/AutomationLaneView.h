#pragma once

#include "Automation/Automation.h"

#include <vector>

/** What the automation lane renderer reads of one lane: its points, ascending by sample.
    The automation overlay fills it. Message thread (a plain value). */
struct AutomationLaneView
{
    std::vector<Automation::Point> points; ///< the lane's points, ascending by sample
};
