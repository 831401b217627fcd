// The submenu of recently opened projects.
#include "TorxRecentMenu.h"

#include "TbqMenuUtilities.h"

#include <wx/menu.h>

#include <algorithm>

void RebuildRecentMenu(wxMenuBar& menuBar, const wxArrayString& recentFiles)
{
    wxMenuItem* parent = menuBar.FindItem(kRecentMenuItem);
    if (parent == nullptr || parent->GetSubMenu() == nullptr)
        return;
    wxMenu* menu = parent->GetSubMenu();
    // The submenu holds nothing but the list, so every earlier entry goes, whatever its id.
    ClearMenu(menu);
    const int shown = std::min(static_cast<int>(recentFiles.size()), kMaxRecentProjectItems);
    for (int i = 0; i < shown; ++i)
    {
        menu->Append(kFirstRecentProjectItem + i, LiteralMenuLabel(recentFiles[i]));
    }
}
