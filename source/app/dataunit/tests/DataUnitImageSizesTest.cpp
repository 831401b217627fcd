// The data unit's project follows the sizes its collection loads: a shot recorded at another
// size than its file is resized, control points and all, once the collection's posted change
// reaches the data unit.
#include "DataUnitTestSupport.h"
#include "TestPaths.h"
#include "TorxProject.h"

#include <wx/app.h>
#include <wx/init.h>

namespace
{
class DataUnitImageSizes : public DataUnitFixture
{
protected:
    // Posted changes need the pending-event machinery.
    wxInitializer m_Application;
};

TEST_F(DataUnitImageSizes, ASourceLoadedAtAnotherSizeResizesItsImageThroughThePostedChange)
{
    ASSERT_TRUE(wxTheApp);
    const auto unit = MakeDataUnit();
    TorxProjectBitmapCollection& bitmaps = unit->GetBitmaps();
    bitmaps.SetPreviewOptions(true, false, false);

    // IMG_100 recorded at half its size, IMG_101 at its own.
    TorxProject shots(false);
    for (const char* name : {"IMG_100.jpg", "IMG_101.jpg"})
    {
        TorxImage* image = shots.AppendImage();
        image->fileName.Set(wxString::FromUTF8(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/" + name));
        image->width = 1200;
        image->height = 900;
    }
    shots.images[0]->width = 600;
    shots.images[0]->height = 450;
    TorxControlPoint point;
    point.image1 = 0;
    point.image2 = 1;
    point.x1 = 300;
    point.y1 = 225;
    point.x2 = 100;
    point.y2 = 90;
    shots.AddControlPoint(&point);
    TorxProject& project = unit->GetProject();
    project = shots;
    // What resizing gives the control points, done directly.
    shots.ResizeImage(0, 1200, 900, true);

    bitmaps.LoadAllSourceImages(nullptr);
    {
        TbqReadLocker read(&project);
        EXPECT_EQ(project.images[0]->width, 600) << "resized before the posted change was handled";
    }
    wxTheApp->ProcessPendingEvents();

    TbqReadLocker read(&project);
    EXPECT_EQ(std::make_pair(project.images[0]->width, project.images[0]->height), std::make_pair(1200, 900));
    EXPECT_EQ(std::make_pair(project.images[1]->width, project.images[1]->height), std::make_pair(1200, 900));
    const TorxControlPoint& scaled = *project.controlPoints[0];
    const TorxControlPoint& expected = *shots.controlPoints[0];
    EXPECT_EQ(std::make_pair(scaled.x1, scaled.y1), std::make_pair(expected.x1, expected.y1));
    EXPECT_NE(std::make_pair(scaled.x1, scaled.y1), std::make_pair(300.0, 225.0)) << "the resized image's end stayed";
    EXPECT_EQ(std::make_pair(scaled.x2, scaled.y2), std::make_pair(100.0, 90.0)) << "the other image's end";
}
} // namespace
