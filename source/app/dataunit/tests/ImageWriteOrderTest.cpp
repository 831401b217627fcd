// Every edit of the data unit writes an image's fields inside the project's write bracket.
// Readers (the preview's warp workers among them) take the project and then an image; an
// image written alone takes its own lock and then, reacting, the project's: the two orders
// meet in a deadlock as soon as a reader is running.
#include "DataUnitCommandSupport.h"
#include "TorxImage.h"
#include "TorxProject.h"

#include <functional>
#include <string>

namespace
{
class ImageWriteOrderTest : public DataUnitFixture
{
protected:
    ImageWriteOrderTest() : unit(MakeDataUnit()), project(unit->GetProject())
    {
        for (int i = 0; i < 4; ++i)
        {
            TorxImage* image = project.AppendImage();
            image->fileName.Set(wxString::Format("image%d.jpg", i));
            image->width = 40;
            image->height = 30;
            image->rotation = i;
            image->linkToPrevious = i % 2 == 1;
            // Values each edit of the table below has to put back.
            image->ownLens = true;
            image->includeInStitch = false;
            image->exposureParams[0] = 1;
        }
        unit->GetUndoHandler().Clear(true);
    }

    ~ImageWriteOrderTest() override { StopWatching(); }

    // Heard on the writing thread, under the image's write lock: no other thread writes here,
    // so a write depth of the project's lock is this thread's bracket.
    static void OnImageWritten(void* self, const void*)
    {
        auto* test = static_cast<ImageWriteOrderTest*>(self);
        ++test->writes;
        if (test->project.GetLockCounts().writeDepth == 0)
            ++test->writesOutsideTheProject;
    }

    void Watch()
    {
        for (const auto& image : project.images)
        {
            image->AddListener(nullptr, &ImageWriteOrderTest::OnImageWritten, this);
            watched.push_back(image.get());
        }
    }

    void StopWatching()
    {
        for (TorxImage* image : watched)
            image->RemoveListener(nullptr, &ImageWriteOrderTest::OnImageWritten, this);
        watched.clear();
    }

    std::unique_ptr<TorxDataUnit> unit;
    TorxProject& project;
    std::vector<TorxImage*> watched;
    int writes = 0;
    int writesOutsideTheProject = 0;
};

TEST_F(ImageWriteOrderTest, EditsWriteImagesOnlyInsideTheProjectsBracket)
{
    struct Case
    {
        std::string name;
        std::function<void(TorxDataUnit&)> edit;
    };
    const Case cases[] = {
        {"rotate", [](TorxDataUnit& u) { u.RotatePanorama(90); }},
        {"default lens", [](TorxDataUnit& u) { u.RestoreDefaultLensSettings(); }},
        {"default stitch", [](TorxDataUnit& u) { u.RestoreDefaultStitchSettings(); }},
        {"reset exposure", [](TorxDataUnit& u) { u.ResetExposure(); }},
        {"unlink", [](TorxDataUnit& u) { u.UnlinkAllImages(); }},
        {"undo", [](TorxDataUnit& u) { u.GetUndoHandler().Undo(); }},
        {"redo", [](TorxDataUnit& u) { u.GetUndoHandler().Redo(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writes = 0;
        writesOutsideTheProject = 0;
        Watch();
        c.edit(*unit);
        StopWatching();
        EXPECT_GT(writes, 0) << "the edit wrote no image field; the case shows nothing";
        EXPECT_EQ(writesOutsideTheProject, 0);
    }
}
} // namespace
