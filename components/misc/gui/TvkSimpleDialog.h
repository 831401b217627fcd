// TvkSimpleDialog: a resizable dialog that stacks one or more graphs.
#pragma once

#include <wx/dialog.h>

class wxBoxSizer;

class TvkSimpleDialog : public wxDialog
{
public:
    explicit TvkSimpleDialog(wxWindow* parent);
    ~TvkSimpleDialog() override;

    // graph is a child of this dialog; it takes an equal share of the height.
    void AddGraph(wxWindow* graph);

private:
    wxBoxSizer* m_sizer = nullptr; // owned by the dialog through the toolkit
};
