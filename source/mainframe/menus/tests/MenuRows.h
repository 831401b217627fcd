// A menu read back as rows of id and label, for comparing a whole menu in one expectation.
#pragma once

#include <wx/menu.h>

#include <ostream>
#include <string>
#include <vector>

// An item of a menu: its id and label, or a separator.
struct MenuRow
{
    int id;
    std::string label;
    bool operator==(const MenuRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MenuRow& row)
{
    return out << row.id << " \"" << row.label << "\"";
}

inline std::vector<MenuRow> Rows(const wxMenu& menu)
{
    std::vector<MenuRow> rows;
    for (const wxMenuItem* item : menu.GetMenuItems())
        rows.push_back({item->IsSeparator() ? wxID_SEPARATOR : item->GetId(), item->GetItemLabel().utf8_string()});
    return rows;
}
