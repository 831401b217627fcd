// A notebook whose pages are addressed by window id and can be hidden without being destroyed.
#include "TvkExtNotebook.h"

wxIMPLEMENT_DYNAMIC_CLASS(TvkExtNotebook, wxNotebook);

TvkExtNotebook::TvkExtNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style, const wxString& name)
    : wxNotebook(parent, id, position, size, style, name)
{
}

TvkExtNotebook::~TvkExtNotebook()
{
    m_Pages.clear();
    m_PageIndexById.clear();
}

bool TvkExtNotebook::AddPage(wxWindow* page, const wxString& text, bool select, int imageId)
{
    if (!page)
        return false;
    // The lists come first: selecting the new page sends events whose handlers may ask for it.
    const auto previous = m_PageIndexById.find(page->GetId());
    const int previousIndex = previous == m_PageIndexById.end() ? -1 : previous->second;
    m_Pages.push_back(Page{page, text, imageId, true});
    m_PageIndexById[page->GetId()] = static_cast<int>(m_Pages.size()) - 1;
    if (wxNotebook::AddPage(page, text, select, imageId))
        return true;
    // The notebook refused the page: the lists must still match what it holds.
    m_Pages.pop_back();
    if (previousIndex < 0)
        m_PageIndexById.erase(page->GetId());
    else
        m_PageIndexById[page->GetId()] = previousIndex;
    return false;
}

void TvkExtNotebook::ShowPage(wxWindowID id, bool show)
{
    const auto found = m_PageIndexById.find(id);
    if (found == m_PageIndexById.end())
        return;
    Page& page = m_Pages[found->second];
    if (page.visible == show)
        return;
    const int position = GetVisiblePosition(found->second);
    if (show)
    {
        page.visible = true;
        wxNotebook::InsertPage(position, page.window, page.label, false, page.imageId);
        return;
    }
    if (wxNotebook::GetSelection() == position)
    {
        if (position != 0)
            wxNotebook::SetSelection(0);
        else if (GetPageCount() > 1)
            wxNotebook::SetSelection(1);
    }
    wxNotebook::RemovePage(position);
    page.visible = false;
}

bool TvkExtNotebook::SelectPage(wxWindowID id)
{
    const auto found = m_PageIndexById.find(id);
    if (found == m_PageIndexById.end() || !m_Pages[found->second].visible)
        return false;
    wxNotebook::SetSelection(GetVisiblePosition(found->second));
    return true;
}

wxWindowID TvkExtNotebook::GetSelectedPageId() const
{
    const int selection = wxNotebook::GetSelection();
    if (selection < 0)
        return -1;
    const int index = GetPageIndexAt(selection);
    return index < 0 ? -1 : m_Pages[index].window->GetId();
}

int TvkExtNotebook::GetVisiblePosition(int pageIndex) const
{
    if (pageIndex < 0)
        return -1;
    int count = 0;
    for (int i = 0; i < pageIndex && i < static_cast<int>(m_Pages.size()); ++i)
        count += m_Pages[i].visible ? 1 : 0;
    return count;
}

int TvkExtNotebook::GetPageIndexAt(int position) const
{
    if (position < 0)
        return -1;
    for (int i = 0; i < static_cast<int>(m_Pages.size()); ++i)
        if (m_Pages[i].visible && position-- == 0)
            return i;
    return -1;
}
