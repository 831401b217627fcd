// The recent-project submenu: every earlier item goes, at most ten paths are shown, '&' stays a
// character.
#include "PlainFrameFixture.h"
#include "TorxRecentMenu.h"

#include <wx/menu.h>

#include <memory>

namespace
{
// Checks how RebuildRecentMenu turns a list of paths into the items of one submenu. SetUp places
// that submenu between two ordinary items of a file menu and gives the bar to the frame; Paths
// supplies numbered names. The tests rebuild the submenu and read back its ids, labels and
// shortcut, except the last, whose own bar has the id on a plain item.
class RecentMenuTest : public PlainFrameFixture
{
protected:
    void SetUp() override
    {
        PlainFrameFixture::SetUp();
        if (IsSkipped())
            return;
        m_Bar = new wxMenuBar();
        auto* file = new wxMenu();
        file->Append(5000, "new");
        m_Recent = new wxMenu();
        file->Append(kRecentMenuItem, "recent", m_Recent);
        file->Append(5006, "exit");
        m_Bar->Append(file, "file");
        // The frame owns the bar from here, and the bar its menus, so the two members are borrowed
        // pointers.
        Frame().SetMenuBar(m_Bar);
    }

    static wxArrayString Paths(int count)
    {
        wxArrayString paths;
        for (int i = 0; i < count; ++i)
            paths.Add(wxString::Format("/home/u/pano %d.orp", i));
        return paths;
    }

    wxMenuBar* m_Bar = nullptr;
    wxMenu* m_Recent = nullptr;
};

TEST_F(RecentMenuTest, TwelveEntriesShowTheFirstTenInOrder)
{
    ASSERT_EQ(m_Bar->FindItem(kRecentMenuItem)->GetSubMenu(), m_Recent);
    RebuildRecentMenu(*m_Bar, Paths(12));

    ASSERT_EQ(m_Recent->GetMenuItemCount(), 10u);
    for (int i = 0; i < 10; ++i)
    {
        const wxMenuItem* item = m_Recent->FindItemByPosition(i);
        EXPECT_EQ(item->GetId(), 9900 + i);
        EXPECT_EQ(item->GetItemLabelText(), wxString::Format("/home/u/pano %d.orp", i));
        EXPECT_EQ(m_Bar->FindItem(9900 + i), item);
    }
    // Paths 10 and 11 would have taken these ids.
    EXPECT_EQ(m_Bar->FindItem(9910), nullptr);
    EXPECT_EQ(m_Bar->FindItem(9911), nullptr);
}

TEST_F(RecentMenuTest, EveryEarlierItemGoesWhateverItsId)
{
    // Left over from a longer list, and not within the ten kept ids.
    for (int id = 9900; id < 9912; ++id)
        m_Recent->Append(id, "old");
    // A separator carries none of the ids above, so clearing by id alone would leave it behind.
    m_Recent->AppendSeparator();

    const wxArrayString paths = Paths(2);
    RebuildRecentMenu(*m_Bar, paths);

    ASSERT_EQ(m_Recent->GetMenuItemCount(), 2u);
    EXPECT_EQ(m_Recent->FindItemByPosition(0)->GetId(), 9900);
    EXPECT_EQ(m_Recent->FindItemByPosition(1)->GetId(), 9901);
    for (int id = 9902; id < 9912; ++id)
        EXPECT_EQ(m_Bar->FindItem(id), nullptr) << id;

    // An empty list must still clear the two items of the previous rebuild.
    RebuildRecentMenu(*m_Bar, wxArrayString());
    EXPECT_EQ(m_Recent->GetMenuItemCount(), 0u);
    // The rest of the menu stays.
    EXPECT_NE(m_Bar->FindItem(5000), nullptr);
    EXPECT_NE(m_Bar->FindItem(5006), nullptr);
}

TEST_F(RecentMenuTest, AmpersandsStayCharacters)
{
    wxArrayString paths;
    paths.Add("/home/u/R&D/a&&b.orp");
    paths.Add("/home/u/&x.orp");
    RebuildRecentMenu(*m_Bar, paths);

    // The menu reads a single '&' as a mnemonic mark, so each one is doubled: "a&&b" becomes
    // "a&&&&b", and the label text turns it back.
    EXPECT_EQ(m_Recent->FindItemByPosition(0)->GetItemLabel(), "/home/u/R&&D/a&&&&b.orp");
    EXPECT_EQ(m_Recent->FindItemByPosition(0)->GetItemLabelText(), "/home/u/R&D/a&&b.orp");
    EXPECT_EQ(m_Recent->FindItemByPosition(1)->GetItemLabelText(), "/home/u/&x.orp");
}

TEST_F(RecentMenuTest, ATabInANameNeverBecomesAShortcut)
{
    wxArrayString paths;
    paths.Add("/home/u/x\tCtrl+S.orp");
    RebuildRecentMenu(*m_Bar, paths);

    const wxMenuItem* item = m_Recent->FindItemByPosition(0);
    // wxWidgets takes what follows a tab in a label as the shortcut, so the tab becomes a space.
    EXPECT_EQ(item->GetItemLabel(), "/home/u/x Ctrl+S.orp");
    // GetAccel returns a new object that the caller must delete, hence the unique_ptr.
    EXPECT_EQ(std::unique_ptr<wxAcceleratorEntry>(item->GetAccel()), nullptr);
}

TEST_F(RecentMenuTest, MenuBarWithoutTheSubmenuIsLeftAlone)
{
    wxMenuBar bar;
    auto* file = new wxMenu();
    // The id is found here, but the item has no submenu to fill.
    file->Append(kRecentMenuItem, "plain item");
    bar.Append(file, "file");
    RebuildRecentMenu(bar, Paths(3));
    EXPECT_EQ(file->GetMenuItemCount(), 1u);
    EXPECT_EQ(bar.FindItem(9900), nullptr);
}
}
