// The main window's id table typed from the design (source/mainframe/tests/data/mainframe_ids.tsv): one row per
// menu item, tool, bar and page control with its id, kind, label, parent and position.
#pragma once

#include "TestPaths.h"

#include <wx/string.h>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// One row of the table; a tab inside a label is written there as "\t", a line feed as "\n".
struct IdRow
{
    std::string id, kind, label, parent, position;
    bool operator==(const IdRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const IdRow& row)
{
    return out << row.id << " " << row.kind << " \"" << row.label << "\" in " << row.parent << " at " << row.position;
}

inline std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    if (!line.empty() && line.back() == '\t')
        cells.emplace_back();
    return cells;
}

inline std::vector<IdRow> ReadIdTable()
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/source/mainframe/tests/data/mainframe_ids.tsv");
    EXPECT_TRUE(in.good());
    std::vector<IdRow> rows;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "id\tkind\tlabel\tparent\tposition");
    while (std::getline(in, line))
    {
        const std::vector<std::string> cells = SplitTabs(line);
        EXPECT_EQ(cells.size(), 5u) << line;
        if (cells.size() == 5)
            rows.push_back({cells[0], cells[1], cells[2], cells[3], cells[4]});
    }
    return rows;
}

// A label as the table writes it.
inline std::string Escaped(const wxString& label)
{
    std::string escaped;
    for (char c : label.utf8_string())
    {
        if (c == '\t')
            escaped += "\\t";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}
