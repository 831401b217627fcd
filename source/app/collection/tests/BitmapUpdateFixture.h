// A collection of three images with every slot wanted, no pool and a file clock of the test's:
// the tests of the update and of the jobs change it step by step.
#pragma once

#include "FakeFileClock.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr std::int64_t kNow = 13390000000000000;
inline constexpr int kImages = 3;

// Images 0 and 2 show the same file.
inline wxString FileOf(int image)
{
    return image == 1 ? "/shots/IMG_101.JPG" : "/shots/IMG_100.JPG";
}

struct UpdateFixture
{
    UpdateFixture() : project(false), clock(std::make_shared<FakeFileClock>()), bitmaps(TvkpbcPoolMakers{})
    {
        bitmaps.SetFileClock(clock);
        clock->SetNow(kNow);
        for (int i = 0; i < kImages; ++i)
        {
            TorxImage* image = project.AppendImage();
            image->fileName.Set(FileOf(i));
            image->width = 1200;
            image->height = 900;
            image->yaw = 30.0 * i;
            // Known to nobody yet: the statistics set the flag once they agree.
            image->statisticsValue = 0.5 * i;
            clock->SetFileTime(FileOf(i), kNow - 100 * FakeFileClock::kSecond);
        }
        bitmaps.SetPreviewOptions(true, true, true);
        bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Scaled, -1, 500, 500);
        bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Thumbnail, -1, 80, 80);
        bitmaps.SetPanoCollectionCount(2);
        bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Warped, 0, 600, 300);
        bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Warped, 1, 600, 300);
        // The editor's collection shows the whole panorama.
        bitmaps.SetPanoCollectionUncropped(0, true);
        bitmaps.SetProject(&project);
        bitmaps.UpdateCanvasSizes(-1);
        bitmaps.Update(-1, true);
    }
    ~UpdateFixture() { bitmaps.Detach(); }

    std::uint32_t Wanted(int type, int image, int collection = -1)
    {
        const TvkpbcSlot* slot = bitmaps.GetSlot({type, image, collection});
        return slot && slot->wanted ? slot->wantedStamp : 0;
    }

    // Every slot's wanted stamp: source, scaled, thumbnail, then warped of collections 0 and 1.
    std::vector<std::vector<std::uint32_t>> Stamps()
    {
        std::vector<std::vector<std::uint32_t>> stamps(5, std::vector<std::uint32_t>(kImages));
        for (int i = 0; i < kImages; ++i)
        {
            for (int type = 0; type < 3; ++type)
                stamps[type][i] = Wanted(type, i);
            for (int c = 0; c < 2; ++c)
                stamps[3 + c][i] = Wanted(TorxProjectBitmapCollection::Warped, i, c);
        }
        return stamps;
    }

    TorxProject project;
    std::shared_ptr<FakeFileClock> clock;
    TorxProjectBitmapCollection bitmaps;
};
