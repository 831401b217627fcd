// The context menu of one image in the image grids: its lens from the lens database, offered
// only for an image with values of its own.
#pragma once

#include <wx/menu.h>

class TorxDataUnit;

enum
{
    kImageParamsMenuLensDatabase = 10000,
};

class TorxImageParamsPopupMenu : public wxMenu
{
public:
    explicit TorxImageParamsPopupMenu(TorxDataUnit& dataUnit) : m_DataUnit(dataUnit) {}

    // Remembers the window and the image, fills the menu and shows it at the mouse.
    void Popup(wxWindow* window, int image);
    void Fill(int image);

    wxWindow* GetWindow() const { return m_Window; }
    int GetImage() const { return m_Image; }

private:
    void OnCommand(wxCommandEvent& event);

    TorxDataUnit& m_DataUnit;
    wxWindow* m_Window = nullptr;
    int m_Image = -1;

    wxDECLARE_EVENT_TABLE();
};
