// The project values the full refresh decides from, read from the data unit's project: each
// image's groups, links and circular crops, the route and the blank output name.
#include "DataUnitCommandSupport.h"
#include "TbqLockableObservable.h"
#include "TorxMainFrameSnapshot.h"
#include "TorxProjectStats.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Each test starts from a fresh data unit with row A loaded, changes the project if it needs to,
// and compares one snapshot with the values written.
class MainFrameSnapshotTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        m_Unit = MakeDataUnit();
        LoadRowA(*m_Unit);
    }

    TorxMainFrameSnapshot Take() { return TakeMainFrameSnapshot(m_Unit->GetProject(), m_Unit->GetStats()); }

    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(MainFrameSnapshotTest, ImagesOnTheirOwnValuesAndLinked)
{
    TorxProject& project = m_Unit->GetProject();
    {
        // Held only to the end of this block, so the snapshot below is taken after the write lock
        // is released.
        TbqUpdateLocker write(&project);
        for (auto& image : project.images)
        {
            image->ownLens = true;
            image->ownShift = true;
            image->ownShear = true;
        }
        // Every image is on its own lens here, so just entry 1 of circularFisheye may turn true.
        project.images[1]->lens.lensType = 2;
        project.images[2]->linkToPrevious = true;
        // One image without its own shear is enough for someOnProjectShear, while lens and shift
        // stay false because all four images have their own.
        project.images[3]->ownShear = false;
        // A name of nothing but a space and a tab must count as blank.
        project.outputSettings.outputFile = " \t";
        project.stitcher = 2;
        project.useExif = false;
        project.hdrSettings.method = 0;
    }
    const TorxMainFrameSnapshot snapshot = Take();
    EXPECT_EQ(snapshot.imageCount, 4);
    EXPECT_EQ(snapshot.circularFisheye, (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(snapshot.someOnProjectLens);
    EXPECT_FALSE(snapshot.someOnProjectShift);
    EXPECT_TRUE(snapshot.someOnProjectShear);
    EXPECT_TRUE(snapshot.someLinked);
    EXPECT_TRUE(snapshot.outputNameBlank);
    EXPECT_EQ(snapshot.stitcher, 2);
    EXPECT_FALSE(snapshot.useExif);
    EXPECT_EQ(snapshot.hdrMethod, 0);
}

TEST_F(MainFrameSnapshotTest, RowAAsLoaded)
{
    const TorxMainFrameSnapshot snapshot = Take();
    EXPECT_EQ(snapshot.imageCount, 4);
    EXPECT_FALSE(snapshot.someLinked);
    EXPECT_FALSE(snapshot.outputNameBlank);
    EXPECT_TRUE(snapshot.useExif);
    EXPECT_EQ(snapshot.hdrMethod, 1);
}
}
