// The context menu of one image in the image grids.
#include "TorxImageParamsPopupMenu.h"

#include "TbqMenuUtilities.h"
#include "TorxDataUnit.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TvkTranslation.h"

#include <wx/window.h>

wxBEGIN_EVENT_TABLE(TorxImageParamsPopupMenu, wxMenu)
    EVT_MENU(wxID_ANY, TorxImageParamsPopupMenu::OnCommand)
wxEND_EVENT_TABLE()

void TorxImageParamsPopupMenu::Popup(wxWindow* window, int image)
{
    m_Window = window;
    Fill(image);
    window->PopupMenu(this);
}

void TorxImageParamsPopupMenu::Fill(int image)
{
    ClearMenu(this);
    m_Image = image;
    bool ownValues = false;
    {
        TorxProject& project = m_DataUnit.GetProject();
        TbqReadLocker lock(&project);
        if (project.IsImageIndex(image))
        {
            // The database changes only what the image owns; the shared lens has its own item.
            const TorxImage& entry = *project.images[static_cast<size_t>(image)];
            ownValues = entry.ownLens || entry.ownShift || entry.ownShear;
        }
    }
    Append(kImageParamsMenuLensDatabase, TranslateText(wxString::FromUTF8("镜头数据库...")));
    Enable(kImageParamsMenuLensDatabase, ownValues);
}

void TorxImageParamsPopupMenu::OnCommand(wxCommandEvent& event)
{
    if (event.GetId() == kImageParamsMenuLensDatabase && m_Image >= 0)
        m_DataUnit.ShowLensDatabase(m_Window, m_Image);
}
