// The image count reaches the tab bars and the image choices, with the busy counter raised
// while it runs.
#include "MvkwxTabBarObserver.h"
#include "PlainFrameFixture.h"
#include "TbqLockableObservable.h"
#include "TbqodChoiceLink.h"
#include "TorxImageCountControls.h"
#include "TvkwxTabBar.h"

#include <wx/choice.h>

#include <stdexcept>
#include <vector>

namespace
{
// Records the busy counter whenever a bar tells it of a new selection.
class BusyRecorder : public MvkwxTabBarObserver
{
public:
    explicit BusyRecorder(const int& counter) : m_Counter(counter) {}
    void OnTabSelected(TvkwxTabBar*) override { seen.push_back(m_Counter); }
    wxString GetTabLabel(TvkwxTabBar*, int index, bool&) override { return wxString::Format("%d", index); }
    std::vector<int> seen;

private:
    const int& m_Counter;
};

// A choice whose items cannot be added.
class FailingChoice : public wxChoice
{
public:
    using wxChoice::wxChoice;

protected:
    int DoInsertItems(const wxArrayStringsAdapter&, unsigned int, void**, wxClientDataType) override
    {
        throw std::runtime_error("no room");
    }
};

class ImageCountControlsTest : public PlainFrameFixture
{
protected:
    void SetUp() override
    {
        PlainFrameFixture::SetUp();
        if (IsSkipped())
            return;
        for (int id : kImageTabBarIds)
        {
            auto* bar = new TvkwxTabBar(m_Panel, id);
            bar->SetObserver(&m_Recorder);
            m_Bars.push_back(bar);
        }
    }

    void TearDown() override
    {
        for (TvkwxTabBar* bar : m_Bars)
            bar->SetObserver(nullptr);
        PlainFrameFixture::TearDown();
    }

    int m_Busy = 0;
    int m_LastCount = 0;
    BusyRecorder m_Recorder{m_Busy};
    std::vector<TvkwxTabBar*> m_Bars;
};

TEST_F(ImageCountControlsTest, NewCountReachesBarsAndChoicesWhileBusy)
{
    auto* anchor = new wxChoice(m_Panel, 10140);
    auto* colourAnchor = new wxChoice(m_Panel, 10130);

    SetImageCount(Frame(), 4, m_LastCount, m_Busy);

    EXPECT_EQ(m_LastCount, 4);
    EXPECT_EQ(m_Busy, 0);
    for (TvkwxTabBar* bar : m_Bars)
    {
        EXPECT_EQ(bar->GetLayout().tabCount, 4);
        EXPECT_EQ(bar->GetSelection(), 0);
    }
    // Each bar selected its first tab and told the observer, inside the raised counter.
    EXPECT_EQ(m_Recorder.seen, std::vector<int>(m_Bars.size(), 1));
    for (wxChoice* choice : {anchor, colourAnchor})
    {
        ASSERT_EQ(choice->GetCount(), 4u);
        EXPECT_EQ(choice->GetString(3), wxString::FromUTF8("图像 3"));
    }
}

TEST_F(ImageCountControlsTest, UnchangedCountLeavesTheBarsButStillFillsTheChoices)
{
    SetImageCount(Frame(), 3, m_LastCount, m_Busy);
    // Something else changed one bar since: the same count must not set it back.
    m_Bars[0]->SetTabCount(1);
    auto* anchor = new wxChoice(m_Panel, 10140);

    SetImageCount(Frame(), 3, m_LastCount, m_Busy);

    EXPECT_EQ(m_Bars[0]->GetLayout().tabCount, 1);
    EXPECT_EQ(m_Bars[1]->GetLayout().tabCount, 3);
    EXPECT_EQ(anchor->GetCount(), 3u);
    EXPECT_EQ(m_Busy, 0);
}

struct AnchorRecord : TbqLockableObservable
{
    int anchor = 0;
};

TEST_F(ImageCountControlsTest, ColourAnchorShowsTheProjectsImageOnceItIsListed)
{
    AnchorRecord record;
    record.anchor = 3;
    auto* colourAnchor = new wxChoice(m_Panel, kColourReferenceChoiceId);
    colourAnchor->Append("a");
    colourAnchor->Append("b");
    TbqodControlLinkList links;
    AddControlLink(links, new TbqodChoiceLink(colourAnchor, &record, &record.anchor));
    // Image 3 is not listed yet: nothing is selected.
    ASSERT_EQ(colourAnchor->GetSelection(), wxNOT_FOUND);

    SetImageCount(Frame(), 5, m_LastCount, m_Busy, &links);

    ASSERT_EQ(colourAnchor->GetCount(), 5u);
    EXPECT_EQ(colourAnchor->GetSelection(), 3) << "the choice hides the project's anchor image";
    DeleteControlLinks(links);
}

TEST_F(ImageCountControlsTest, BusyCounterIsLoweredWhenAChoiceFails)
{
    new FailingChoice(m_Panel, 10130);
    EXPECT_THROW(SetImageCount(Frame(), 2, m_LastCount, m_Busy), std::runtime_error);
    EXPECT_EQ(m_Busy, 0);
    EXPECT_EQ(m_Bars[2]->GetLayout().tabCount, 2);
}
}
