// The grid tables that bracket batches of changes.
#include "TvkwxImprovedGridTable.h"

namespace
{
const char* const kTypeName = "TvkwxImprovedGridTable";
}

bool TvkwxImprovedGridTable::CanGetValueAs(int, int, const wxString& typeName)
{
    return typeName == kTypeName;
}

TvkwxImprovedGridTable* AsImprovedGridTable(wxGridTableBase* table)
{
    if (!table || !table->CanGetValueAs(-1, -1, kTypeName))
        return nullptr;
    // A foreign table that claims the name is not trusted with a blind cast.
    return dynamic_cast<TvkwxImprovedGridTable*>(table);
}
