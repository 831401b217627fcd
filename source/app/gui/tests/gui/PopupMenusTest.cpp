// The four context menus: their items in order with ids, labels and kinds, a new menu on
// every call, and the check item that starts unticked.
#include "GuiTestMain.h"
#include "TorxPopupMenus.h"

#include <wx/menu.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The table at the end pairs each menu factory with the items its menu must hold, and one
// parameterised test builds the menu and compares it with them position by position. An item's
// place in its list is therefore part of what is checked.
struct Item
{
    int id;
    const char* label;
    wxItemKind kind;
};

// Only the kind is compared for a separator; the test moves on before it reads the id and label.
constexpr Item kSeparator = {wxID_SEPARATOR, "", wxITEM_SEPARATOR};

struct MenuCase
{
    const char* name;
    // The caller owns the returned menu, so the test puts it in a unique_ptr.
    wxMenu* (*create)();
    std::vector<Item> items;
};

class PopupMenusTest : public testing::TestWithParam<MenuCase>
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

TEST_P(PopupMenusTest, HoldTheirItemsInOrder)
{
    const MenuCase& expected = GetParam();
    const std::unique_ptr<wxMenu> menu(expected.create());
    // Made while the first menu is still alive: a freed one could have its address reused, and the
    // comparison would prove nothing.
    const std::unique_ptr<wxMenu> second(expected.create());
    EXPECT_NE(menu.get(), second.get());
    EXPECT_EQ(menu->GetTitle(), "");
    // Separators count too, so imageList needs 6. A mismatch ends the test here, before the loop
    // can ask for a position the menu lacks and dereference null.
    ASSERT_EQ(menu->GetMenuItemCount(), expected.items.size());
    for (size_t i = 0; i < expected.items.size(); ++i)
    {
        SCOPED_TRACE(i);
        const wxMenuItem* item = menu->FindItemByPosition(i);
        EXPECT_EQ(item->GetKind(), expected.items[i].kind);
        if (item->IsSeparator())
            continue;
        EXPECT_EQ(item->GetId(), expected.items[i].id);
        // GetItemLabel keeps mnemonics and accelerators, so an added "&" or shortcut fails here.
        EXPECT_EQ(item->GetItemLabel().utf8_string(), expected.items[i].label);
        EXPECT_EQ(item->GetHelp(), "");
        EXPECT_TRUE(item->IsEnabled());
        // The checked state is defined only for checkable items; in this table that is 10064
        // alone.
        if (item->IsCheckable())
        {
            EXPECT_FALSE(item->IsChecked());
        }
        EXPECT_EQ(item->GetSubMenu(), nullptr);
    }
}

// The closing lambda turns each row's name into the test's suffix, as in
// HoldTheirItemsInOrder/imageList, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Factories, PopupMenusTest,
    testing::Values(MenuCase{"imageList",
                             CreateImageListPopupMenu,
                             {{10036, "移除", wxITEM_NORMAL},
                              {10037, "替换...", wxITEM_NORMAL},
                              {10714, "打开包含的文件夹", wxITEM_NORMAL},
                              kSeparator,
                              {10711, "上移", wxITEM_NORMAL},
                              {10712, "下移", wxITEM_NORMAL}}},
                    MenuCase{"outputSize",
                             CreateOutputSizePopupMenu,
                             {{10236, "最大尺寸(不丢失细节)", wxITEM_NORMAL},
                              {10237, "适用打印 (4 百万像素)", wxITEM_NORMAL},
                              {10238, "适用网络 (0.5 百万像素)", wxITEM_NORMAL}}},
                    MenuCase{"removeProject", CreateRemoveProjectPopupMenu, {{10659, "移除选定的方案", wxITEM_NORMAL}}},
                    MenuCase{"batchJob",
                             CreateBatchJobPopupMenu,
                             {{10076, "打开方案", wxITEM_NORMAL},
                              {10690, "移除选定的方案", wxITEM_NORMAL},
                              {10331, "标记为已完成", wxITEM_NORMAL},
                              {10334, "标记为未完成", wxITEM_NORMAL},
                              {10064, "完成时删除方案", wxITEM_CHECK}}}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });
}
