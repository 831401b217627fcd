// The four help-text tables: their sizes and ends, the rows that differ from a plain copy, and
// ids that only name windows of the program.
#include "TorxHelpTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
struct TableCase
{
    const char* name;
    const TbqHelpTextRow* (*table)();
    size_t rows;
    int firstId;
    int lastId;
};

std::vector<TbqHelpTextRow> RowsOf(const TbqHelpTextRow* table)
{
    std::vector<TbqHelpTextRow> rows;
    for (const TbqHelpTextRow* row = table; row->id != 0; ++row)
        rows.push_back(*row);
    return rows;
}

std::string TextOf(const TbqHelpTextRow* table, int id)
{
    for (const TbqHelpTextRow& row : RowsOf(table))
    {
        if (row.id == id)
            return row.text;
    }
    return "(missing)";
}

class HelpTextTablesTest : public testing::TestWithParam<TableCase>
{
};

TEST_P(HelpTextTablesTest, HoldTheirRowsInOrderUpToTheEndRow)
{
    const TableCase& expected = GetParam();
    const std::vector<TbqHelpTextRow> rows = RowsOf(expected.table());
    ASSERT_EQ(rows.size(), expected.rows);
    EXPECT_EQ(rows.front().id, expected.firstId);
    EXPECT_EQ(rows.back().id, expected.lastId);
    std::set<int> ids;
    for (const TbqHelpTextRow& row : rows)
    {
        SCOPED_TRACE(row.id);
        // The program's own ids or wxWidgets' standard ones.
        EXPECT_TRUE(row.id >= 10000 || (row.id >= 5000 && row.id <= 5136));
        ASSERT_NE(row.text, nullptr);
        EXPECT_FALSE(std::string(row.text).empty());
        EXPECT_TRUE(ids.insert(row.id).second) << "repeated";
    }
    // The same table on every call.
    EXPECT_EQ(expected.table(), expected.table());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, HelpTextTablesTest,
    testing::Values(TableCase{"main", GetMainWindowHelpTexts, 184, 10314, 10419},
                    TableCase{"editor", GetPanoramaEditorHelpTexts, 25, 10207, 10002},
                    TableCase{"points", GetControlPointWindowHelpTexts, 3, 10001, 10004},
                    TableCase{"batch", GetBatchStitcherHelpTexts, 13, 5000, 10692}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

struct RowCase
{
    const TbqHelpTextRow* (*table)();
    int id;
    const char* text;
};

class HelpTextRowsTest : public testing::TestWithParam<RowCase>
{
};

TEST_P(HelpTextRowsTest, ReadAsTheWindowShowsThem)
{
    EXPECT_EQ(TextOf(GetParam().table(), GetParam().id), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HelpTextRowsTest,
    testing::Values(
        // Names the product.
        RowCase{GetMainWindowHelpTexts, 10622, "检查是否有更新的版本 Orvex Pro 是可用的"},
        // The second row of rotation tools reads like the first.
        RowCase{GetMainWindowHelpTexts, 10699, "逆时针旋转"},
        RowCase{GetMainWindowHelpTexts, 10700, "自动旋转(与全景图中图像的自转一样)"},
        RowCase{GetMainWindowHelpTexts, 10701, "顺时针旋转"},
        RowCase{GetMainWindowHelpTexts, 10041, "打印、剪切并粘贴全景图到'Philosphere'"},
        RowCase{GetMainWindowHelpTexts, 5015, "主帮助索引"},
        // The panorama editor's three field-of-view buttons each have their own text.
        RowCase{GetPanoramaEditorHelpTexts, 10211, "调整水平和垂直视角适合全景图"},
        RowCase{GetPanoramaEditorHelpTexts, 10212, "调整水平视角适合全景图"},
        RowCase{GetPanoramaEditorHelpTexts, 10213, "调整垂直视角适合全景图"},
        RowCase{GetControlPointWindowHelpTexts, 10003, "删除选择的控制点"},
        RowCase{GetBatchStitcherHelpTexts, 10258, "暂停当前的任务，或者在暂停后恢复"}));
}
