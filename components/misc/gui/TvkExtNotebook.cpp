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
    m_Pages.push_back(Page{page, page->GetId(), text, imageId, true});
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
    const int index = found->second;
    if (m_Pages[index].visible == show)
        return;
    if (show)
    {
        Page& page = m_Pages[index];
        page.visible = true;
        wxNotebook::InsertPage(GetVisiblePosition(index), page.window, page.label, false, page.imageId);
        return;
    }
    const int position = GetVisiblePosition(index);
    if (wxNotebook::GetSelection() == position)
    {
        if (position != 0)
            wxNotebook::SetSelection(0);
        else if (GetPageCount() > 1)
            wxNotebook::SetSelection(1);
        // The page-change handlers may have hidden, shown or added pages: the page may be
        // gone from the notebook already, or stand elsewhere, and the list may have grown.
        if (!m_Pages[index].visible)
            return;
    }
    // DoRemovePage marks the page hidden.
    wxNotebook::RemovePage(GetVisiblePosition(index));
}

bool TvkExtNotebook::DeletePage(size_t position)
{
    const int index = GetPageIndexAt(static_cast<int>(position));
    if (!wxNotebook::DeletePage(position))
        return false;
    if (index >= 0)
    {
        // The window is gone: the entry keeps its page index but can be neither shown nor
        // addressed any more.
        m_Pages[index].window = nullptr;
        const auto found = m_PageIndexById.find(m_Pages[index].id);
        if (found != m_PageIndexById.end() && found->second == index)
            m_PageIndexById.erase(found);
    }
    return true;
}

wxWindow* TvkExtNotebook::DoRemovePage(size_t position)
{
    const int index = GetPageIndexAt(static_cast<int>(position));
    wxWindow* removed = wxNotebook::DoRemovePage(position);
    if (removed && index >= 0)
        m_Pages[index].visible = false;
    return removed;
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
