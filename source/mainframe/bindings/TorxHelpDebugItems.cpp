// The debug commands of the Help menu.
#include "TorxHelpDebugItems.h"

#include "TorxTranslateUtf8.h"

#include <wx/menu.h>

#include <utility>

// Adds a separator and a fixed table of command ids with UTF-8 labels to the menu, translating
// each label as its item is appended.
void AppendDebugItems(wxMenu& helpMenu, bool debugOption)
{
    if (!debugOption)
        return;
    static constexpr std::pair<int, const char*> kItems[] = {
        {9853, "排错: 崩溃!"},
        {9855, "排错: Profile"},
        {9854, "排错: 内存状态"},
        {9856, "排错: 内存测试"},
    };
    helpMenu.AppendSeparator();
    for (const auto& [id, label] : kItems)
        helpMenu.Append(id, TranslateUtf8(label));
}
