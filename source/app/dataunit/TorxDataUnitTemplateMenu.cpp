// The templates submenu: one item per template file of the template folder.
#include "TorxDataUnit.h"

#include "TbqMenuUtilities.h"
#include "TorxTranslateUtf8.h"

#include <wx/filename.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstddef>

namespace
{
// More would not fit on a screen; the other item still reaches every template.
constexpr std::size_t kMaxTemplateItems = 50;
}

void TorxDataUnit::BuildTemplateMenu(wxMenu* menu, int firstId, int otherId)
{
    ClearMenu(menu);
    ListTemplateFiles();
    const std::size_t shown = std::min(m_TemplateFiles.size(), kMaxTemplateItems);
    for (std::size_t i = 0; i < shown; ++i)
    {
        menu->Append(firstId + static_cast<int>(i), LiteralMenuLabel(wxFileName(m_TemplateFiles[i]).GetName()));
    }
    if (otherId <= 0)
        return;
    if (shown > 0)
        menu->AppendSeparator();
    menu->Append(otherId, TranslateUtf8("其它...\tCtrl+T"));
}
