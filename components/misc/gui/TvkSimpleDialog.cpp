// TvkSimpleDialog: the dialog and its vertical layout of graphs.
#include "TvkSimpleDialog.h"

#include <wx/sizer.h>

// Gives the dialog an empty vertical sizer that AddGraph later fills; proportion 1 with wxEXPAND
// makes the graphs split the height and take the full width.
TvkSimpleDialog::TvkSimpleDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, 300),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog")
{
    m_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_sizer);
    m_sizer->SetSizeHints(this);
    Centre(wxBOTH);
    m_sizer->Fit(this);
}

TvkSimpleDialog::~TvkSimpleDialog() = default;

void TvkSimpleDialog::AddGraph(wxWindow* graph)
{
    m_sizer->Add(graph, 1, wxALL | wxEXPAND, 5);
}
