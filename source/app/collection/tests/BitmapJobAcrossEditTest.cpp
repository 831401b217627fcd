// A job of the bitmap pool that runs across an edit and its undo: when it ends, its slot wants
// the stamp it was chosen for again, and what it files must be that stamp's bitmap.
#include "BitmapCollectionInternals.h"
#include "BitmapUpdateFixture.h"
#include "TorxBitmapCollectionThreadPool.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace
{
using Collection = TorxProjectBitmapCollection;

// What a job decides of the bitmap a slot shows.
struct Shown
{
    int width = 0;
    int height = 0;
    wxString failure;
    double yaw = 0;

    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
    return out << shown.width << " x " << shown.height << ", yaw " << shown.yaw << ", failure \""
               << shown.failure.utf8_string() << "\"";
}

std::optional<Shown> ShownBy(UpdateFixture& f, const TvkpbcRequestKey& key)
{
    TvkMemBitmap bitmap;
    if (!f.bitmaps.GetBitmap(key.type, key.image, key.collection, bitmap))
        return std::nullopt;
    Shown shown{bitmap.GetWidth(), bitmap.GetHeight(), TvkpbcCollectionInternals(f.bitmaps).FailureShownBy(key), 0.0};
    double pitch = 0, roll = 0;
    int x = 0, y = 0;
    if (key.type == Collection::Warped)
        f.bitmaps.GetPanoCollectionInfo(key.image, key.collection, shown.yaw, pitch, roll, x, y);
    return shown;
}

Shown ShownOf(const TorxBitmapJobResult& result, int type)
{
    return {result.bitmap.GetWidth(), result.bitmap.GetHeight(), result.failure,
            type == Collection::Warped ? result.info.yaw : 0.0};
}

TorxBitmapJob JobFor(UpdateFixture& f, const TvkpbcRequestKey& key)
{
    return {key.type, key.image, key.collection, f.Wanted(key.type, key.image, key.collection)};
}

// Image 0's source or scaled bitmap, as a job would have filed it for the 500 x 500 box.
void FileInput(UpdateFixture& f, int type)
{
    TvkMemBitmap bitmap;
    const bool source = type == Collection::Source;
    bitmap.SetSizeAndFormat(source ? 1200 : 500, source ? 900 : 375, 3, vkpf8BitInt, false);
    bitmap.FillRect(0.25f, 0.5f, 0.75f, 1, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), true, false);
    f.bitmaps.StoreJobResult(JobFor(f, {type, 0, -1}), bitmap);
}

// As the GUI edits an image: under the project's write lock.
void TurnImage0(UpdateFixture& f, double degrees)
{
    TbqUpdateLocker write(&f.project);
    TorxImage& image = *f.project.images[0];
    image.SetDouble(&image.yaw, image.yaw + degrees);
}

void InsertImage1(UpdateFixture& f)
{
    f.project.InsertImage(1)->fileName.Set("/shots/IMG_999.JPG");
}

// A swap, too, is told after the write lock is let go, and leaves the image count as it was.
void SwapImages0And1Untold(UpdateFixture& f)
{
    f.project.SuspendStructureNotifications();
    f.project.SwapImages(0, 1);
}

void SwapBackAndTell(UpdateFixture& f)
{
    f.project.SwapImages(0, 1);
    f.project.ResumeStructureNotifications();
}

struct JobAcrossEditCase
{
    const char* what;
    TvkpbcRequestKey slot;
    // The type of image 0's bitmap the job reads; -1 none.
    int input;
    std::function<void(UpdateFixture&)> edit;
    std::function<void(UpdateFixture&)> undo;
};

std::vector<JobAcrossEditCase> JobAcrossEditCases()
{
    return {
        {"scaled box 500 x 500, 400 x 500, 500 x 500",
         {Collection::Scaled, 0, -1},
         Collection::Source,
         [](UpdateFixture& f) { f.bitmaps.SetBitmapSize(Collection::Scaled, -1, 400, 500); },
         [](UpdateFixture& f) { f.bitmaps.SetBitmapSize(Collection::Scaled, -1, 500, 500); }},
        {"thumbnail box 80 x 80, 60 x 80, 80 x 80",
         {Collection::Thumbnail, 0, -1},
         Collection::Scaled,
         [](UpdateFixture& f) { f.bitmaps.SetBitmapSize(Collection::Thumbnail, -1, 60, 80); },
         [](UpdateFixture& f) { f.bitmaps.SetBitmapSize(Collection::Thumbnail, -1, 80, 80); }},
        {"image 0 turned by 1.5 degrees and back",
         {Collection::Warped, 0, 1},
         Collection::Scaled,
         [](UpdateFixture& f) { TurnImage0(f, 1.5); },
         [](UpdateFixture& f) { TurnImage0(f, -1.5); }},
        {"an image inserted before image 1 and removed",
         {Collection::Source, 1, -1},
         -1,
         InsertImage1,
         [](UpdateFixture& f) { f.project.RemoveImage(1); }},
        // The project tells of an insertion after letting go of its write lock; a job may read
        // the moved images before the collection hears of it.
        {"an image inserted before image 1 and removed, both told only at the end",
         {Collection::Source, 1, -1},
         -1,
         [](UpdateFixture& f) {
             f.project.SuspendStructureNotifications();
             InsertImage1(f);
         },
         [](UpdateFixture& f) {
             f.project.RemoveImage(1);
             f.project.ResumeStructureNotifications();
         }},
        {"images 0 and 1 swapped and swapped back, both told only at the end",
         {Collection::Source, 0, -1},
         -1,
         SwapImages0And1Untold,
         SwapBackAndTell},
        {"images 0 and 1 swapped and swapped back under a warp, both told only at the end",
         {Collection::Warped, 0, 1},
         Collection::Scaled,
         SwapImages0And1Untold,
         SwapBackAndTell},
    };
}

TEST(BitmapJobAcrossEdit, WhatItFilesIsTheBitmapOfItsStampAndTheSlotIsFilledLater)
{
    for (const JobAcrossEditCase& c : JobAcrossEditCases())
    {
        SCOPED_TRACE(c.what);
        UpdateFixture f;
        if (c.input >= 0)
            FileInput(f, c.input);
        TorxBitmapCollectionThreadPool pool(f.bitmaps); // no workers: the jobs run here
        const TorxBitmapJob job = JobFor(f, c.slot);
        ASSERT_TRUE(f.bitmaps.GetSlot(c.slot)->HasOpenRequest());
        c.edit(f);
        const std::optional<TorxBitmapJobResult> made = pool.MakeJobResult(job, nullptr);
        c.undo(f);
        ASSERT_EQ(JobFor(f, c.slot).stamp, job.stamp) << "the undo wants the job's stamp again";
        const std::optional<TorxBitmapJobResult> now = pool.MakeJobResult(job, nullptr);
        ASSERT_TRUE(now) << "a job chosen now makes the stamp's bitmap";
        if (made)
            pool.FileJobResult(job, *made);
        if (const std::optional<Shown> filed = ShownBy(f, c.slot))
        {
            EXPECT_EQ(*filed, ShownOf(*now, c.slot.type)) << "shown as the stamp's bitmap";
            continue;
        }
        // Nothing filed: the request is still open, and a later job fills it.
        pool.FileJobResult(job, *now);
        EXPECT_FALSE(f.bitmaps.GetSlot(c.slot)->HasOpenRequest());
    }
}
}
