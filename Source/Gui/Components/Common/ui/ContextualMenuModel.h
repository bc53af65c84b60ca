#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A right-click or selector menu as plain data, built by the view that owns it and shown
// by ContextualMenuBuilder. Any thread (plain data).

struct ContextualMenuModel
{
    struct Item
    {
        enum Kind : int
        {
            item = 0,      ///< a choosable entry returning its id
            separator = 1, ///< a divider line
            submenu = 2    ///< a titled submenu of children
        };

        int kind = item;
        int id = 0;                  ///< returned when chosen (kind item); providers number from 1
        juce::String text;           ///< the entry's or the submenu's title
        bool enabled = true;         ///< for items and submenus
        std::vector<Item> children;  ///< the submenu's entries, nested to any depth
    };

    std::vector<Item> items;
};
