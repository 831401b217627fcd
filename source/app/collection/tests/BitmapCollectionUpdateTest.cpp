// The collection's update: which stamps each kind of change renews, and which it leaves alone.
#include "BitmapUpdateFixture.h"
#include "TorxBitmapCollectionThreadPool.h"
#include "TorxBitmapStamps.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
using Collection = TorxProjectBitmapCollection;

// Per kind (source, scaled, thumbnail, warped 0, warped 1), the images whose stamp changed.
using ChangedImages = std::vector<std::vector<int>>;

// Both tables are indexed by kind, then by image, and must have the same shape. The images come
// out in ascending order, so a result can be compared directly with a written list such as {1}.
ChangedImages Compare(const std::vector<std::vector<std::uint32_t>>& before,
                      const std::vector<std::vector<std::uint32_t>>& after)
{
    ChangedImages changed(before.size());
    for (std::size_t kind = 0; kind < before.size(); ++kind)
        for (int i = 0; i < kImages; ++i)
            if (before[kind][i] != after[kind][i])
                changed[kind].push_back(i);
    return changed;
}

// One change made to a fresh fixture, and the stamps it must renew. Kinds with an empty list must
// keep theirs.
struct ChangeCase
{
    const char* what;
    std::function<void(UpdateFixture&)> change;
    ChangedImages expected;
};

// Calls the collection's handler directly instead of going through the project. The field must be
// written first, and the key is the address of that field in this fixture's own project.
void ChangeField(UpdateFixture& f, const void* key)
{
    Collection::OnProjectFieldChanged(&f.bitmaps, key);
}

std::vector<ChangeCase> ChangeCases()
{
    const std::vector<int> all{0, 1, 2};
    const std::vector<int> none;
    // Stamps build on one another: scaled on source, thumbnails and warps on scaled. So a new
    // scaled box renews four kinds, while a new thumbnail box stops at the thumbnails. The fixture
    // starts with a 500 x 500 scaled box and with collection 0 uncropped, which is why setting
    // these again changes nothing.
    return {
        {"thumbnail box",
         [](UpdateFixture& f) { f.bitmaps.SetBitmapSize(Collection::Thumbnail, -1, 100, 100); },
         {none, none, all, none, none}},
        {"scaled box",
         [](UpdateFixture& f) { f.bitmaps.SetBitmapSize(Collection::Scaled, -1, 400, 400); },
         {none, all, all, all, all}},
        {"the same scaled box again: nothing",
         [](UpdateFixture& f) { f.bitmaps.SetBitmapSize(Collection::Scaled, -1, 500, 500); },
         {none, none, none, none, none}},
        {"box of collection 1: its canvas and warps",
         [](UpdateFixture& f) { f.bitmaps.SetBitmapSize(Collection::Warped, 1, 200, 100); },
         {none, none, none, none, all}},
        {"collection 1 shown uncropped",
         [](UpdateFixture& f) { f.bitmaps.SetPanoCollectionUncropped(1, true); },
         {none, none, none, none, all}},
        {"collection 0 shown uncropped again: nothing",
         [](UpdateFixture& f) { f.bitmaps.SetPanoCollectionUncropped(0, true); },
         {none, none, none, none, none}},
        {"thumbnails no longer kept",
         [](UpdateFixture& f) { f.bitmaps.SetPreviewOptions(true, true, false); },
         {none, none, all, none, none}},
        {"yaw of image 1",
         [](UpdateFixture& f) {
             // The direct write tells nobody, so the event for image 1 is passed by hand. Yaw
             // enters the warps of both collections but no earlier kind.
             f.project.images[1]->yaw = 10;
             Collection::OnProjectStructureEvent(&f.bitmaps, 4, 1, -1);
         },
         {none, none, none, {1}, {1}}},
        {"panorama field of view",
         [](UpdateFixture& f) {
             // The field of view belongs to the whole panorama, so the warps of all images are
             // renewed in both collections.
             f.project.outputSettings.hfov = 200;
             ChangeField(f, &f.project.outputSettings.hfov);
         },
         {none, none, none, all, all}},
        {"output crop: the uncropped collection keeps its stamps",
         [](UpdateFixture& f) {
             // Collection 0 is shown uncropped, so the crop enters the warps of collection 1
             // alone.
             f.project.outputSettings.cropLeft = 0.1;
             ChangeField(f, &f.project.outputSettings.cropLeft);
         },
         {none, none, none, none, all}},
        {"vignetting",
         [](UpdateFixture& f) {
             // Lens and exposure corrections enter at the warp; the source, scaled and thumbnail
             // stamps do not depend on them.
             f.project.vignettingParams = {1, 0.1, 0, 0};
             ChangeField(f, &f.project.vignettingParams);
         },
         {none, none, none, all, all}},
        {"exposure correction: only an image with a known exposure value",
         [](UpdateFixture& f) {
             // Image 2 alone gets a known value, so switching the correction on leaves the warps
             // of images 0 and 1 as they were.
             f.project.images[2]->statisticsValueSet = true;
             f.project.exposureCorrection = true;
             ChangeField(f, &f.project.exposureCorrection);
         },
         {none, none, none, {2}, {2}}},
        {"exposure correction under HDR: nothing",
         [](UpdateFixture& f) {
             // The same writes as in the case before, but with HDR on the exposure value does not
             // enter the warps, so image 2 keeps its stamps too.
             f.project.hdrSettings.enabled = true;
             f.project.images[2]->statisticsValueSet = true;
             f.project.exposureCorrection = true;
             ChangeField(f, &f.project.exposureCorrection);
         },
         {none, none, none, none, none}},
        {"output file: nothing",
         [](UpdateFixture& f) {
             f.project.outputSettings.outputFile = "/out/pano.jpg";
             ChangeField(f, &f.project.outputSettings.outputFile);
         },
         {none, none, none, none, none}},
        {"file rewritten in place: both images showing it",
         [](UpdateFixture& f) { f.bitmaps.InvalidateFile(FileOf(0)); },
         {{0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}}},
        {"file rewritten on disk: nothing until the table learns the new time",
         [](UpdateFixture& f) {
             // The clock now reports a time 10 seconds before kNow instead of 100, but an update
             // works from the times already in the table, so the stamps stand.
             f.clock->SetFileTime(FileOf(1), kNow - 10 * FakeFileClock::kSecond);
             f.bitmaps.Update(-1, false);
         },
         {none, none, none, none, none}},
    };
}
}

TEST(BitmapCollectionUpdate, EachChangeRenewsExactlyTheStampsItsInputsEnter)
{
    for (const ChangeCase& c : ChangeCases())
    {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so that no change adds to the one before.
        UpdateFixture f;
        const auto before = f.Stamps();
        c.change(f);
        // Equality checks both directions: a stamp that failed to change and one renewed without
        // need both fail.
        EXPECT_EQ(Compare(before, f.Stamps()), c.expected);
    }
}

TEST(BitmapCollectionUpdate, StampsFollowTheirInputs)
{
    UpdateFixture f;
    // One file, one time: one source, scaled and thumbnail stamp for both images.
    for (int type = 0; type < 3; ++type)
        EXPECT_EQ(f.Wanted(type, 0), f.Wanted(type, 2)) << type;
    // Images 0 and 2 show the same file and share the earlier stamps; the warp is where they part.
    EXPECT_NE(f.Wanted(Collection::Warped, 0, 1), f.Wanted(Collection::Warped, 2, 1)) << "other yaw";
    EXPECT_EQ(f.Wanted(Collection::Source, 1), SourceStamp(FileOf(1), kNow - 100 * FakeFileClock::kSecond, 0));
    // Follows the chain by hand: the source stamp and the 500 x 500 box give the scaled stamp,
    // which with the 80 x 80 box gives the thumbnail stamp.
    EXPECT_EQ(f.Wanted(Collection::Thumbnail, 1), ThumbnailStamp(ScaledStamp(f.Wanted(Collection::Source, 1), 500, 500), 80, 80));
    int width = 0;
    int height = 0;
    f.bitmaps.GetPanoCollectionCanvasSize(1, width, height);
    // Equal angles in both directions give a square canvas.
    EXPECT_EQ(std::pair(width, height), std::pair(300, 300)) << "100 x 100 degrees of rectilinear panorama";
}

TEST(BitmapCollectionUpdate, MissingFileStillHasASourceStamp)
{
    UpdateFixture f;
    f.project.images[1]->fileName.Set("/nowhere/gone.jpg");
    Collection::OnProjectStructureEvent(&f.bitmaps, 4, 1, -1);
    // A file that cannot be found counts as having time 0. The slot still wants a stamp, unlike a
    // slot that wants nothing, for which Wanted gives 0.
    EXPECT_EQ(f.Wanted(Collection::Source, 1), SourceStamp("/nowhere/gone.jpg", 0, 0));
}

TEST(BitmapCollectionUpdate, NothingWantedPurgesEveryBitmap)
{
    UpdateFixture f;
    TvkMemBitmap bitmap;
    bitmap.CreatePlaceholder(8, 8);
    f.bitmaps.StoreJobResult({Collection::Thumbnail, 1, -1, f.Wanted(Collection::Thumbnail, 1)}, bitmap);
    TvkMemBitmap shown;
    // Shows that the bitmap was there, so that its absence at the end is the work of the update.
    ASSERT_TRUE(f.bitmaps.GetBitmap(Collection::Thumbnail, 1, -1, shown));
    // The warped slots go with their collections and the other three kinds are switched off by the
    // options, so after the update no slot wants anything.
    f.bitmaps.SetPanoCollectionCount(0);
    f.bitmaps.SetPreviewOptions(false, false, false);
    f.bitmaps.Update(-1, false);
    for (int type = 0; type < 3; ++type)
        for (int i = 0; i < kImages; ++i)
        {
            EXPECT_EQ(f.Wanted(type, i), 0u);
            EXPECT_FALSE(f.bitmaps.GetBitmap(type, i, -1, shown));
        }
}

TEST(BitmapCollectionUpdate, RewrittenFileDropsItsOldPixelsAtOnce)
{
    UpdateFixture f;
    TvkMemBitmap bitmap;
    bitmap.CreatePlaceholder(8, 8);
    // Read before the rewrite, because both the stored result and the comparison below need the
    // stamp from before it.
    const std::uint32_t old = f.Wanted(Collection::Source, 1);
    f.bitmaps.StoreJobResult({Collection::Source, 1, -1, old}, bitmap);
    TvkMemBitmap shown;
    ASSERT_TRUE(f.bitmaps.GetBitmap(Collection::Source, 1, -1, shown));
    // Same name, same time: only the rewrite tells the new contents apart.
    f.bitmaps.InvalidateFile(FileOf(1));
    EXPECT_NE(f.Wanted(Collection::Source, 1), old);
    // An ordinary change of stamp leaves the old bitmap on show until the new one arrives. A
    // rewritten file must not, since those pixels are no longer the file's.
    EXPECT_FALSE(f.bitmaps.GetBitmap(Collection::Source, 1, -1, shown));
    // The recorded time has not moved, so the new stamp comes from the invalidation and not from
    // the clock.
    EXPECT_EQ(f.bitmaps.GetCachedFileTime(FileOf(1)), kNow - 100 * FakeFileClock::kSecond);
}

// A load that read the old contents and finishes after the rewrite was invalidated: its stamp
// is no longer the slot's, and what it read must not be shown as the file's pixels.
TEST(BitmapCollectionUpdate, LoadFinishingAfterTheRewriteShowsNothingOld)
{
    UpdateFixture f;
    TorxBitmapCollectionThreadPool pool(f.bitmaps); // no workers: the job runs here
    // The job takes its stamp before the invalidation, as a load already under way would have
    // done.
    const TorxBitmapJob job{Collection::Source, 1, -1, f.Wanted(Collection::Source, 1)};
    f.bitmaps.InvalidateFile(FileOf(1));
    ASSERT_NE(f.Wanted(Collection::Source, 1), job.stamp);
    // Runs the whole job on this thread, from reading to filing. StoreJobResult can show a result
    // in its own slot even when another stamp is wanted there, so the outdated load has to be
    // tested along this path.
    pool.DoJob(job, nullptr);
    const TvkpbcSlot* slot = f.bitmaps.GetSlot({Collection::Source, 1, -1});
    ASSERT_NE(slot, nullptr);
    // The slot may show nothing or something else, but not the stamp of the outdated job.
    EXPECT_FALSE(slot->present && slot->presentStamp == job.stamp);
    TvkMemBitmap shown;
    EXPECT_FALSE(f.bitmaps.GetBitmap(Collection::Source, 1, -1, shown));
}

// Matches the object and the function together, and counts instead of searching, so that a double
// registration would show up as 2.
int CountStructureListeners(const TorxProject& project, Collection& bitmaps)
{
    const std::vector<TorxProject::StructureListener> entries = project.structureListeners.GetEntries();
    return static_cast<int>(std::count(entries.begin(), entries.end(),
                                       TorxProject::StructureListener{&bitmaps, &Collection::OnProjectStructureEvent}));
}

// SetProject registers the collection with the project, which tells its listeners with its
// write lock held; the update reads under it and opens requests for what changed.
TEST(BitmapCollectionUpdate, ProjectNotificationsUpdateThroughTheListeners)
{
    UpdateFixture f;
    EXPECT_EQ(CountStructureListeners(f.project, f.bitmaps), 1);
    TvkMemBitmap bitmap;
    bitmap.CreatePlaceholder(8, 8);
    // Fills the warps of collection 1, which closes their requests. Requests found open further
    // down must therefore come from the notification.
    for (int i = 0; i < kImages; ++i)
        f.bitmaps.StoreJobResult({Collection::Warped, i, 1, f.Wanted(Collection::Warped, i, 1)}, bitmap);
    const auto before = f.Stamps();
    // Goes through the project's own setter, so the collection hears of it as a registered
    // listener and not by a direct call as in ChangeField.
    f.project.SetDouble(&f.project.outputSettings.hfov, 150);
    EXPECT_EQ(Compare(before, f.Stamps()), (ChangedImages{{}, {}, {}, {0, 1, 2}, {0, 1, 2}}));
    for (int i = 0; i < kImages; ++i)
        EXPECT_TRUE(f.bitmaps.GetSlot({Collection::Warped, i, 1})->HasOpenRequest()) << i;
    TorxImage* added = f.project.AppendImage();
    added->fileName.Set(FileOf(1));
    // The file name is set after the image was appended, so the project is asked to tell its
    // listeners again. kImages is the index of the new image.
    f.project.NotifyStructureChanged(4, kImages, -1);
    // The new image shows the same file as image 1, so both want one source stamp. No bitmap for
    // it is cached yet, which leaves the request open.
    EXPECT_EQ(f.Wanted(Collection::Source, kImages), f.Wanted(Collection::Source, 1));
    EXPECT_TRUE(f.bitmaps.GetSlot({Collection::Source, kImages, -1})->HasOpenRequest());

    // A project let go of is no longer heard: the listeners move with the project.
    TorxProject other(false);
    f.bitmaps.SetProject(&other);
    EXPECT_EQ(CountStructureListeners(f.project, f.bitmaps), 0);
    EXPECT_EQ(CountStructureListeners(other, f.bitmaps), 1);
    EXPECT_EQ(f.bitmaps.GetNumImages(), 0);
    other.AppendImage()->fileName.Set(FileOf(0));
    other.NotifyStructureChanged(1, 0, -1);
    EXPECT_EQ(f.bitmaps.GetNumImages(), 1);
    // The same file at the same time gives the same source stamp as in the first project: the
    // stamp does not depend on which project asks.
    EXPECT_EQ(f.Wanted(Collection::Source, 0), before[0][0]);
    // The second project was declared after the fixture and is destroyed before it, so the
    // collection has to let go of it here.
    f.bitmaps.SetProject(nullptr);
    EXPECT_EQ(CountStructureListeners(other, f.bitmaps), 0);
}

// However a change reaches the collection, the stamps it leaves are those a full recomputation
// gives: a stamp that stays while its bitmap's inputs changed shows an old preview as current.
TEST(BitmapCollectionUpdate, EveryNotificationLeavesTheStampsAFullUpdateGives)
{
    // No expected list is needed, since a full update provides the stamps to compare with.
    struct Case
    {
        const char* what;
        std::function<void(UpdateFixture&)> change;
    };
    const std::vector<Case> cases{
        {"HDR switched on: the camera exposure no longer corrects image 2",
         [](UpdateFixture& f) {
             f.project.hdrSettings.enabled = true;
             ChangeField(f, &f.project.hdrSettings.enabled);
         }},
        {"HDR switched off: the camera exposure corrects image 2 again",
         [](UpdateFixture& f) {
             f.project.hdrSettings.enabled = true;
             // Settles the stamps with HDR on, so that the case tests nothing but switching it
             // off.
             f.bitmaps.Update(-1, true);
             f.project.hdrSettings.enabled = false;
             ChangeField(f, &f.project.hdrSettings.enabled);
         }},
        {"exposure correction switched off",
         [](UpdateFixture& f) {
             f.project.exposureCorrection = false;
             ChangeField(f, &f.project.exposureCorrection);
         }},
        {"HDR exposure offset",
         [](UpdateFixture& f) {
             f.project.hdrSettings.displayExposure = 0.5;
             ChangeField(f, &f.project.hdrSettings.displayExposure);
         }},
        {"white balance red",
         [](UpdateFixture& f) {
             f.project.wbExposure[0] = 0.25;
             // The key is the address of the single array element, not of the whole array.
             ChangeField(f, &f.project.wbExposure[0]);
         }},
        {"camera curve",
         [](UpdateFixture& f) {
             f.project.cameraCurveParams = {-5, 0, 0, 0, 0};
             ChangeField(f, &f.project.cameraCurveParams);
         }},
        {"projection",
         [](UpdateFixture& f) {
             f.project.outputSettings.projection = 1;
             ChangeField(f, &f.project.outputSettings.projection);
         }},
        {"crop bottom",
         [](UpdateFixture& f) {
             f.project.outputSettings.cropBottom = 0.5;
             ChangeField(f, &f.project.outputSettings.cropBottom);
         }},
        {"exposure values from the statistics",
         [](UpdateFixture& f) {
             f.project.images[2]->statisticsValue = -1.5;
             // The event names no image, yet the stamps of image 2 must follow its new value.
             Collection::OnProjectStructureEvent(&f.bitmaps, 4, -1, -1);
         }},
        {"flare of image 1",
         [](UpdateFixture& f) {
             f.project.images[1]->exposureParams[2] = 0.01;
             Collection::OnProjectStructureEvent(&f.bitmaps, 4, 1, -1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UpdateFixture f;
        f.project.exposureCorrection = true;
        f.project.images[2]->statisticsValueSet = true;
        // Brings the exposure settings just written into the stamps. Without it the final update
        // would also pick them up, and a difference could not be put down to the change under
        // test.
        f.bitmaps.Update(-1, true);
        c.change(f);
        // A copy taken before the full update, which would otherwise hide a stamp the notification
        // had missed.
        const auto notified = f.Stamps();
        // The canvas sizes come first because the warps depend on them; a field of view,
        // projection or crop may have changed the canvas.
        f.bitmaps.UpdateCanvasSizes(-1);
        f.bitmaps.Update(-1, true);
        EXPECT_EQ(notified, f.Stamps());
    }
}
