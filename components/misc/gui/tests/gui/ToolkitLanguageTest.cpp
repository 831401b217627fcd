// wxWidgets' own texts in Chinese whatever the test's locale: its stock labels and the labels GTK
// draws on stock buttons (and on the native message box's).
#include "ChineseToolkitTexts.h"
#include "GuiTestMain.h"

#include <wx/stockitem.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
// A button whose label is wxWidgets' stock label is drawn by GTK with the label of its own stock
// item, which must read as wxWidgets' catalogue does (mnemonic marked with '_'), not in the
// language of the user's locale.
TEST(ToolkitLanguageTest, StockButtonsReadAsTheCatalogue)
{
    SKIP_WITHOUT_DISPLAY();
    std::optional<ScopedChineseToolkitTexts> chinese;
    USE_CHINESE_TOOLKIT_TEXTS(chinese);
    struct Stock
    {
        int id;
        const char* toolkitItem;
        const char* label;
        const char* drawn;
    };
    const Stock stocks[] = {
        {wxID_OK, "gtk-ok", "确认(&O)", "确认(_O)"},     {wxID_CANCEL, "gtk-cancel", "取消(&C)", "取消(_C)"},
        {wxID_YES, "gtk-yes", "是(&Y)", "是(_Y)"},       {wxID_NO, "gtk-no", "否(&N)", "否(_N)"},
        {wxID_SAVE, "gtk-save", "保存(&S)", "保存(_S)"}, {wxID_HELP, "gtk-help", "帮助(&H)", "帮助(_H)"},
        {wxID_CLOSE, "gtk-close", "关闭(&C)", "关闭(_C)"},
    };
    for (const Stock& stock : stocks)
    {
        SCOPED_TRACE(stock.toolkitItem);
        EXPECT_EQ(wxGetStockLabel(stock.id).utf8_string(), stock.label);
        EXPECT_EQ(wxGetStockGtkID(stock.id), std::string(stock.toolkitItem));
        EXPECT_EQ(ToolkitStockLabel(stock.toolkitItem).utf8_string(), stock.drawn);
    }
    EXPECT_EQ(ToolkitStockLabel("no-such-item"), wxString());
}
}
