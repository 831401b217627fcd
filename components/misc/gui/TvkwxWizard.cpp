#include "TvkwxWizard.h"

#include <wx/sizer.h>

// Sized like the wizard's page area; places only the page being shown. It lists the pages
// without being their containing sizer: the wizard puts the page it shows into a sizer of its
// own, and a window can be held by one sizer only.
class TvkWizardSizer : public wxSizer
{
public:
    explicit TvkWizardSizer(TvkwxWizard* owner) : m_Owner(owner) {}

    ~TvkWizardSizer() override
    {
        // Deleting an item would clear its window's containing sizer, which is the wizard's.
        for (wxSizerItem* item : GetChildren())
            if (item->IsWindow())
                item->DetachWindow();
    }

    wxSizerItem* Insert(size_t index, wxSizerItem* item) override
    {
        wxSizerItem* inserted = wxSizer::Insert(index, item);
        if (inserted->IsWindow())
            inserted->GetWindow()->SetContainingSizer(nullptr);
        return inserted;
    }

    wxSize CalcMin() override { return m_Owner->GetPageSize(); }

    void RecalcSizes() override
    {
        if (wxWizardPage* page = m_Owner->GetCurrentPage())
            page->SetSize(m_position.x, m_position.y, m_size.x, m_size.y, wxSIZE_AUTO);
    }

private:
    TvkwxWizard* m_Owner;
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
