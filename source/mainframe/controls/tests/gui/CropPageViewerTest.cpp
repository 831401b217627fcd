// The crop page's viewer and size texts follow the image shown: its crop in pixels, the circle
// for a circular fisheye, nothing for an index without an image.
#include "PlainFrameFixture.h"
#include "TbqLockableObservable.h"
#include "TbqodTextCtrlLink.h"
#include "TorxCropPageViewer.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TvkBitmapScrollBox.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <iterator>
#include <vector>

namespace
{
// The lens type of circular fisheyes in project files.
constexpr int kCircularLens = 2;

// Gives each test a project of three images: index 0 with a rectangular crop, 1 a circular
// fisheye, 2 without crop settings.
class CropPageViewerTest : public PlainFrameFixture
{
protected:
    void SetUp() override
    {
        PlainFrameFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // again here.
        if (IsSkipped())
            return;
        TorxImage* framed = m_Project.AppendImage();
        framed->width = 1000;
        framed->height = 600;
        framed->crop.enabled = true;
        // The expected rectangle scales both axes by the 1000-pixel width: left 0.1 and right 0.9
        // give x 100 and width 800, top 0.05 and bottom 0.55 give y 50 and height 500.
        framed->crop.left = 0.1;
        framed->crop.right = 0.9;
        framed->crop.top = 0.05;
        framed->crop.bottom = 0.55;
        TorxImage* fisheye = m_Project.AppendImage();
        fisheye->width = 1200;
        fisheye->height = 800;
        fisheye->lens.lensType = kCircularLens;
        // Scaled by the width of 1200 this is a radius of 360 pixels, a 720-pixel square about the
        // centre (600, 400), hence its corner at (240, 40).
        fisheye->crop.radius = 0.3;
        TorxImage* uncropped = m_Project.AppendImage();
        uncropped->width = 640;
        uncropped->height = 480;
    }

    TorxProject m_Project{false};
};

struct CropCase
{
    int image;
    const char* width;
    const char* height;
    int mode;
    wxRect rectangle; // checked when a rectangle is shown
};

// The indices -1 and 3 lie just outside the three images. Images 0 and 1 come up twice, so that
// each is also reached from another state.
TEST_F(CropPageViewerTest, ViewerAndTextsFollowTheImageShown)
{
    auto* viewer = new TvkBitmapScrollBox(m_Panel, kCropViewerId, wxDefaultPosition, wxSize(200, 150));
    // The starting texts differ from the first row's 800 and 500, so an update that writes nothing
    // fails at once.
    auto* widthText = new wxStaticText(m_Panel, kCropWidthTextId, "1200");
    auto* heightText = new wxStaticText(m_Panel, kCropHeightTextId, "135");
    // In order: each row starts from what the one before left.
    const std::vector<CropCase> cases = {
        {0, "800", "500", kCropViewerRectangle, wxRect(100, 50, 800, 500)},
        {-1, "", "", kCropViewerNoRectangle, wxRect()},
        {1, "720", "720", kCropViewerCircle, wxRect(240, 40, 720, 720)},
        {3, "", "", kCropViewerNoRectangle, wxRect()},
        {2, "640", "480", kCropViewerRectangle, wxRect(0, 0, 640, 480)},
        {1, "720", "720", kCropViewerCircle, wxRect(240, 40, 720, 720)},
        {0, "800", "500", kCropViewerRectangle, wxRect(100, 50, 800, 500)},
    };
    for (const CropCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "image " << c.image);
        RefreshCropPage(Frame(), m_Project, c.image);
        EXPECT_EQ(widthText->GetLabel(), c.width);
        EXPECT_EQ(heightText->GetLabel(), c.height);
        EXPECT_EQ(viewer->GetRectangleMode(), c.mode);
        // Without an image only the mode changes and no new rectangle is set, so there is none to
        // compare.
        if (c.mode != kCropViewerNoRectangle)
        {
            EXPECT_EQ(viewer->GetRectangle(), c.rectangle);
        }
    }
}

TEST_F(CropPageViewerTest, TextsAreWrittenWithoutAViewer)
{
    auto* widthText = new wxStaticText(m_Panel, kCropWidthTextId, "1200");
    auto* heightText = new wxStaticText(m_Panel, kCropHeightTextId, "135");
    RefreshCropPage(Frame(), m_Project, 0);
    EXPECT_EQ(widthText->GetLabel(), "800");
    EXPECT_EQ(heightText->GetLabel(), "500");
    RefreshCropPage(Frame(), m_Project, 7);
    EXPECT_EQ(widthText->GetLabel(), "");
    EXPECT_EQ(heightText->GetLabel(), "");
}

// Values the crop page's links read: changed without telling anyone, as a new image shown is.
struct EdgeRecord : TbqLockableObservable
{
    // One value for each id in kCropLinkIds, in the same order.
    int edges[5] = {};
};

TEST_F(CropPageViewerTest, LinkedControlsShowTheirValuesAgain)
{
    EdgeRecord record;
    TbqodControlLinkList links;
    std::vector<wxTextCtrl*> texts;
    for (size_t i = 0; i < std::size(kCropLinkIds); ++i)
    {
        texts.push_back(
            new wxTextCtrl(m_Panel, kCropLinkIds[i], "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER));
        AddControlLink(links, new TbqodTextCtrlLink(texts.back(), &record, &record.edges[i]));
    }
    // Plain writes that notify nobody: the boxes can show these values only once RefreshCropPage
    // updates the links.
    for (int i = 0; i < 5; ++i)
        record.edges[i] = 10 + i;

    // A valid index and one without an image: the links must be refreshed before the early return
    // for the latter.
    for (int image : {0, 7})
    {
        SCOPED_TRACE(image);
        RefreshCropPage(Frame(), m_Project, image, &links);
        for (size_t i = 0; i < texts.size(); ++i)
        {
            EXPECT_EQ(texts[i]->GetValue(), wxString::Format("%d", record.edges[i])) << kCropLinkIds[i];
        }
        // Makes the first box out of date again, 10 against 20, so the pass for image 7 cannot
        // succeed on what image 0 left behind.
        record.edges[0] = 20;
    }
    // The links point into record, so they go while it still exists.
    DeleteControlLinks(links);
}
}
