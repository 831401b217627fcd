// The templates submenu the data unit fills from the template folder.
#include "DataUnitTestSupport.h"
#include "GuiTestMain.h"
#include "TbqConfig.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
class TemplateMenuTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Unit = MakeDataUnit();
        m_Unit->GetConfig().SetValue("TemplateDir", m_Folder.Path("templates"));
    }

    void WriteTemplate(const std::string& name)
    {
        std::filesystem::create_directories(m_Folder.Native("templates"));
        WriteBytes(m_Folder.Native("templates/" + name), "");
    }

    // Each item as "id label", a separator as "---".
    static std::vector<std::string> Items(const wxMenu& menu)
    {
        std::vector<std::string> items;
        for (const wxMenuItem* item : menu.GetMenuItems())
        {
            items.push_back(item->IsSeparator()
                                ? std::string("---")
                                : std::to_string(item->GetId()) + " " + item->GetItemLabel().utf8_string());
        }
        return items;
    }

    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(TemplateMenuTest, TemplatesThenTheOtherItem)
{
    struct Case
    {
        std::vector<std::string> files;
        int otherId;
        std::vector<std::string> items;
    };
    const std::string other = "10689 其它...\tCtrl+T";
    const Case cases[] = {
        // No template folder at all, and one without templates: no separator before the other item.
        {{}, 10689, {other}},
        {{"notes.txt"}, 10689, {other}},
        {{"b.orp", "a.orp", "notes.txt"}, 10689, {"9800 a", "9801 b", "---", other}},
        {{"b.orp", "a.orp"}, 0, {"9800 a", "9801 b"}},
        {{"b.orp"}, -1, {"9800 b"}},
        // A '&' of a file name is not a mnemonic.
        {{"R&D.orp", "x.y.orp"}, 10689, {"9800 R&&D", "9801 x.y", "---", other}},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(m_Folder.Native("templates"));
        for (const std::string& file : c.files)
            WriteTemplate(file);
        wxMenu menu;
        // Whatever the menu held goes.
        menu.Append(10689, "---");
        menu.AppendSeparator();
        m_Unit->BuildTemplateMenu(&menu, 9800, c.otherId);
        EXPECT_EQ(Items(menu), c.items) << c.files.size() << " " << c.otherId;
    }
}

TEST_F(TemplateMenuTest, AtMostFiftyTemplatesAreListed)
{
    for (int i = 0; i < 52; ++i)
        WriteTemplate(wxString::Format("t%02d.orp", i).utf8_string());
    wxMenu menu;
    m_Unit->BuildTemplateMenu(&menu, 9800, 10689);
    const std::vector<std::string> items = Items(menu);
    ASSERT_EQ(items.size(), 52u);
    EXPECT_EQ(items[0], "9800 t00");
    EXPECT_EQ(items[49], "9849 t49");
    EXPECT_EQ(items[50], "---");
    EXPECT_EQ(items[51], "10689 其它...\tCtrl+T");
    // The items' ids lead back to the paths in menu order.
    ASSERT_GE(m_Unit->GetTemplateFiles().size(), 50u);
    EXPECT_EQ(m_Unit->GetTemplateFiles()[49], m_Folder.Path("templates/t49.orp"));
}
}
