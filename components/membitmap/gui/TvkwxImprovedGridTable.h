// The base of the program's grid tables: lets the grid bracket a batch of cell changes.
#pragma once

#include <wx/grid.h>

class TvkwxImprovedGridTable : public wxGridTableBase
{
public:
    // The run-time test that a table is one of these: true exactly for the type name
    // "TvkwxImprovedGridTable".
    bool CanGetValueAs(int row, int col, const wxString& typeName) override;

    // Before and after a batch of stores: a table locks its data first and afterwards
    // releases it, notifies and records one undo step.
    virtual void BeginEdit() {}
    virtual void EndEdit() {}
};

// The table as one of the program's grid tables, or null.
TvkwxImprovedGridTable* AsImprovedGridTable(wxGridTableBase* table);
