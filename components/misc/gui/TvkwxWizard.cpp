#include "TvkwxWizard.h"

#include <wx/sizer.h>

#include <memory>

// Sized like the wizard's page area; places only the page being shown. It lists the pages
// without being their containing sizer: the wizard puts the page it shows into a sizer of its
// own, and a window can be held by one sizer only.
class TvkWizardSizer : public wxSizer
{
public:
    explicit TvkWizardSizer(TvkwxWizard* owner) : m_Owner(owner), m_Self(std::make_shared<TvkWizardSizer*>(this)) {}

    ~TvkWizardSizer() override
    {
        *m_Self = nullptr;
        for (wxSizerItem* item : GetChildren())
            ForgetWindow(item);
    }

    wxSizerItem* Insert(size_t index, wxSizerItem* item) override
    {
        wxSizerItem* inserted = wxSizer::Insert(index, item);
        if (wxWindow* page = inserted->GetWindow())
        {
            page->SetContainingSizer(nullptr);
            // Not being the page's containing sizer, this sizer is not told when the page goes:
            // it drops the page's item itself, for as long as it exists.
            page->Bind(wxEVT_DESTROY, [self = m_Self, page](wxWindowDestroyEvent& event) {
                event.Skip();
                if (*self && event.GetWindow() == page)
                    (*self)->Forget(page);
            });
        }
        return inserted;
    }

    wxSize CalcMin() override { return m_Owner->GetPageSize(); }

    void RecalcSizes() override
    {
        if (wxWizardPage* page = m_Owner->GetCurrentPage())
            page->SetSize(m_position.x, m_position.y, m_size.x, m_size.y, wxSIZE_AUTO);
    }

private:
    // Deleting an item would clear its window's containing sizer, which is the wizard's.
    static void ForgetWindow(wxSizerItem* item)
    {
        if (item->IsWindow())
            item->DetachWindow();
    }

    void Forget(wxWindow* page)
    {
        wxSizerItemList& items = GetChildren();
        for (size_t index = 0; index < items.size(); ++index)
            if (items[index]->GetWindow() == page)
            {
                ForgetWindow(items[index]);
                Detach(static_cast<int>(index));
                return;
            }
    }

    TvkwxWizard* m_Owner;
    // Read by the pages' destroy handlers, which may outlive this sizer.
    std::shared_ptr<TvkWizardSizer*> m_Self;
};

wxIMPLEMENT_DYNAMIC_CLASS(TvkwxWizard, wxWizard);

TvkwxWizard::TvkwxWizard() = default;

TvkwxWizard::~TvkwxWizard()
{
    // The pages stay: they are the wizard's children.
    delete m_PageAreaSizer;
}

bool TvkwxWizard::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxBitmapBundle& bitmap,
                         const wxPoint& position, long style)
{
    m_PageAreaSizer = new TvkWizardSizer(this);
    return wxWizard::Create(parent, id, title, bitmap, position, style);
}

wxSizer* TvkwxWizard::GetPageAreaSizer() const
{
    return m_PageAreaSizer;
}
