// The Help menu gets its debug commands only when the option "__DEBUG" is on.
#include "DataUnitTestSupport.h"
#include "GuiTestMain.h"
#include "MenuRows.h"
#include "TbqConfig.h"
#include "TorxHelpDebugItems.h"

#include <wx/menu.h>

namespace
{
class HelpDebugItemsTest : public DataUnitFixture
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

TEST_F(HelpDebugItemsTest, TheOptionAddsASeparatorAndFourCommands)
{
    struct Case
    {
        const char* what;
        TbqConfigValues options;
        std::vector<MenuRow> appended;
    };
    // The rows are compared in order, so the ids stand as the menu shows them, 9855 ahead of 9854,
    // and not sorted by number.
    const std::vector<Case> cases = {
        {"option on",
         {{"__DEBUG", TbqVariant(true)}},
         {{wxID_SEPARATOR, ""},
          {9853, "排错: 崩溃!"},
          {9855, "排错: Profile"},
          {9854, "排错: 内存状态"},
          {9856, "排错: 内存测试"}}},
        {"option off", {{"__DEBUG", TbqVariant(false)}}, {}},
        {"option absent", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TorxDataUnit> unit = MakeDataUnitOver(c.options);
        wxMenu help;
        // The About entry stands in for a menu already filled: the debug rows must come after it,
        // and with the option off or absent it must remain alone, without a dangling separator.
        help.Append(5014, "About");
        // The absent case takes this same path, so it also pins that an unset option reads as
        // false.
        AppendDebugItems(help, unit->GetConfig().GetValue("__DEBUG").AsBool());
        std::vector<MenuRow> expected{{5014, "About"}};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(Rows(help), expected);
    }
}
}
