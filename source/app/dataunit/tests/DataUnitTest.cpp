// The data unit itself: construction, the modified flag, undo snapshots, the selection, the
// callback lists and the image sizes that follow the loaded source bitmaps.
#include "DataUnitRecorders.h"
#include "DataUnitTestSupport.h"
#include "TorxProject.h"

#include <map>
#include <utility>

namespace
{
// Checks a data unit built by the fixture, and the callback list and SyncImageSizes on their own,
// by comparing recorded calls, flags and sizes with written-out expectations. AddImage and Point
// fill a project, FakeSources plays the loaded bitmaps and notes which images were asked for, and
// recorders turn notifications into lines of text. Recorders are attached after the setup, so
// their lists hold just what the tested step causes. The table tests build a new unit, list or
// project per case, so no case sees another's state.
std::string U8(const wxString& text)
{
    return text.utf8_string();
}

// The count is read after the append, so image 0 is named /photos/1.jpg and image 1 /photos/2.jpg.
// Appending also sets the modified flag of a data unit's project, so a test of that flag has to
// clear it afterwards.
void AddImage(TorxProject& project, int width, int height)
{
    TorxImage* image = project.AppendImage();
    image->fileName.Set(wxString::Format("/photos/%d.jpg", project.GetImageCount()));
    image->width = width;
    image->height = height;
}

// The point joins images 0 and 1, so the project needs two images before it is added.
TorxControlPoint Point(int x1, int y1, int x2, int y2)
{
    TorxControlPoint point;
    point.image1 = 0;
    point.image2 = 1;
    point.x1 = x1;
    point.y1 = y1;
    point.x2 = x2;
    point.y2 = y2;
    return point;
}

// Source bitmaps of chosen sizes; the rest are not loaded.
class FakeSources : public TorxSourceBitmapQuery
{
public:
    TvkMemBitmap GetSourceBitmap(int imageIndex) override
    {
        // Noted before the lookup, so images without a bitmap are listed as well; the range tests
        // rely on that.
        asked.push_back(imageIndex);
        TvkMemBitmap bitmap;
        const auto found = sizes.find(imageIndex);
        // An index missing from the map gives back the default bitmap, which stands for an image
        // that is not loaded.
        if (found != sizes.end())
            bitmap.SetSizeAndFormat(found->second.first, found->second.second, 3, vkpf8BitInt, false);
        return bitmap;
    }

    std::map<int, std::pair<int, int>> sizes;
    std::vector<int> asked;
};

// The listener's data pointer is the vector itself. It stores the event codes, not a number,
// though the test below asks just whether there were any.
void CountEvent(void* events, int event, int, int)
{
    static_cast<std::vector<int>*>(events)->push_back(event);
}
} // namespace

class DataUnitTest : public DataUnitFixture
{
};

TEST_F(DataUnitTest, StartsWithAnAttachedCollectionAndASavedEmptyProject)
{
    // The presenter has to exist before the unit, or messages shown by the constructor would go
    // unrecorded.
    ScriptedPresenter presenter;
    const auto unit = MakeDataUnit();
    // Without the Panorama Tools library the start shows nothing.
    EXPECT_TRUE(presenter.messages.empty());
    // The fixture names a library file that does not exist, so this holds on a machine with the
    // library installed too; the field of view limit is then -1.
    EXPECT_FALSE(unit->IsPano12Available());
    EXPECT_EQ(unit->GetPano12MaxFisheyeFov(), -1);

    TorxProjectBitmapCollection& bitmaps = unit->GetBitmaps();
    EXPECT_EQ(bitmaps.GetProject(), &unit->GetProject());
    EXPECT_TRUE(bitmaps.IsStarted());
    EXPECT_TRUE(bitmaps.HasObserver(unit.get(), TorxDataUnit::OnBitmapCollectionChanged, true));
    int width = 0, height = 0;
    bitmaps.GetScaledBox(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(500, 500));

    EXPECT_FALSE(unit->IsModified());
    EXPECT_EQ(unit->GetImageCount(), 0);
    // The empty project is itself the first undo entry, so one recorded command brings the count
    // to 2.
    EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 1);
    EXPECT_EQ(U8(unit->GetTitleText()), "未命名");
    EXPECT_TRUE(unit->GetProjectFileName().empty());
}

// A batch unit's project is never shown nor loaded: its collection has nothing to load and
// no file to watch.
TEST_F(DataUnitTest, OnlyAUnitWithWindowsStartsItsCollectionAndWatchesFiles)
{
    for (const bool batchMode : {false, true})
    {
        SCOPED_TRACE(batchMode ? "batch" : "windows");
        // Built directly because MakeDataUnit passes false for the batch mode.
        TorxDataUnit unit(batchMode, Services());
        TorxProjectBitmapCollection& bitmaps = unit.GetBitmaps();
        EXPECT_EQ(bitmaps.GetProject(), &unit.GetProject());
        EXPECT_EQ(bitmaps.IsStarted(), !batchMode);
        EXPECT_EQ(bitmaps.GetCheckFileTimestamps(), !batchMode);
    }
}

TEST_F(DataUnitTest, ThumbnailSizeReachesTheCollection)
{
    const auto unit = MakeDataUnit();
    unit->SetThumbnailSize(120, 90);
    int width = 0, height = 0;
    unit->GetBitmaps().GetThumbnailBox(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(120, 90));
}

TEST_F(DataUnitTest, ProjectChangesSetTheModifiedFlagOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(TorxProject&)> change;
        // Also decides the expected notifications: one "state 0" when true, none when false.
        bool modified;
    };
    const Case cases[] = {
        {"computed exposure value",
         [](TorxProject& p) { p.images[0]->SetDouble(&p.images[0]->statisticsValue, 11.5); }, false},
        {"exposure value known",
         [](TorxProject& p) { p.images[0]->SetBool(&p.images[0]->statisticsValueSet, true); }, false},
        {"image orientation", [](TorxProject& p) { p.images[0]->SetDouble(&p.images[0]->yaw, 20); }, true},
        {"two image values",
         [](TorxProject& p) {
             p.images[0]->SetDouble(&p.images[0]->yaw, 20);
             // The flag is already set by the yaw, so this second change must not notify again.
             p.images[0]->SetDouble(&p.images[0]->pitch, 5);
         },
         true},
        {"project value", [](TorxProject& p) { p.SetInt(&p.outputWidth, 1234); }, true},
        {"image appended", [](TorxProject& p) { p.AppendImage(); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto unit = MakeDataUnit();
        AddImage(unit->GetProject(), 40, 30);
        // AddImage has just set the flag. Cleared here, before the recorder listens, it shows the
        // effect of the case's change alone.
        unit->SetModified(false);
        CallbackRecorder recorder;
        recorder.Listen(unit->GetProjectStateCallbacks(), "state");

        c.change(unit->GetProject());

        EXPECT_EQ(unit->IsModified(), c.modified);
        EXPECT_EQ(recorder.calls, c.modified ? std::vector<std::string>{"state 0"} : std::vector<std::string>{});
    }
}

TEST_F(DataUnitTest, SetModifiedNotifiesOnlyAChange)
{
    const auto unit = MakeDataUnit();
    CallbackRecorder recorder;
    recorder.Listen(unit->GetProjectStateCallbacks(), "state");
    // The flag starts false, so this call and the second true change nothing. False to true and
    // true to false remain: two notifications out of four calls.
    unit->SetModified(false);
    unit->SetModified(true);
    unit->SetModified(true);
    unit->SetModified(false);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"state 0", "state 0"}));
}

TEST_F(DataUnitTest, UndoEmptiesTheSelectionBeforeTheProjectReturns)
{
    const auto unit = MakeDataUnit();
    TorxProject& project = unit->GetProject();
    AddImage(project, 40, 30);
    unit->GetUndoHandler().Add("one", 0, false);
    AddImage(project, 40, 30);
    unit->GetUndoHandler().Add("two", 0, false);
    // The project has no control points, so these indexes refer to nothing; the test looks at how
    // many are selected, not at which.
    unit->GetControlPointSelection().selectedControlPoints = {3, 4};
    unit->SetModified(false);

    CallbackRecorder recorder;
    // Evaluated inside each callback, so the recorded lines show what a listener would find at
    // that moment, not the state after the undo is complete.
    recorder.describeState = [&] {
        return std::to_string(unit->GetControlPointSelection().selectedControlPoints.size()) + " selected, " +
               std::to_string(project.GetImageCount()) + " images";
    };
    recorder.Listen(unit->GetControlPointSelection().selectionCallbacks, "selection");
    recorder.Listen(unit->GetUndoStateCallbacks(), "undo");

    unit->GetUndoHandler().Undo();

    // The first selection call still sees both selected points, the second an empty selection, and
    // both still see the old project with 2 images. The undo call comes once the project is back
    // to 1 image, so no listener meets a selection that belongs to the other project.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"selection 0 2 selected, 2 images",
                                                        "selection 1 0 selected, 2 images",
                                                        "undo 0 0 selected, 1 images"}));
    // The flag was cleared before the undo, so it is the undo that set it.
    EXPECT_TRUE(unit->IsModified());
    unit->GetUndoHandler().Redo();
    EXPECT_EQ(project.GetImageCount(), 2);
}

TEST_F(DataUnitTest, DeleteControlPointsEmptiesTheSelectionFirst)
{
    const auto unit = MakeDataUnit();
    TorxProject& project = unit->GetProject();
    AddImage(project, 40, 30);
    AddImage(project, 40, 30);
    for (int i = 0; i < 3; ++i)
    {
        // The coordinates equal the index, which identifies the point that survives the deletion.
        const TorxControlPoint point = Point(i, i, i, i);
        project.AddControlPoint(&point);
    }
    unit->GetControlPointSelection().selectedControlPoints = {0, 2};
    CallbackRecorder recorder;
    recorder.describeState = [&] { return std::to_string(project.controlPoints.size()) + " points"; };
    recorder.Listen(unit->GetControlPointSelection().selectionCallbacks, "selection");

    // Removing index 0 moves point 2 down to index 1, so taking the indexes one by one in rising
    // order would miss it. The survivor with x1 equal to 1 shows that both are read as positions
    // before the deletion.
    unit->DeleteControlPoints({0, 2});

    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"selection 0 3 points", "selection 1 3 points"}));
    ASSERT_EQ(project.controlPoints.size(), 1u);
    EXPECT_EQ(project.controlPoints[0]->x1, 1);
    EXPECT_TRUE(unit->GetControlPointSelection().selectedControlPoints.empty());
}

struct ListEntry
{
    std::string name;
    std::vector<std::string>* calls;
    TorxCallbackList* list;
    // Added to the list by this entry's first call.
    ListEntry* adds;
};

void RecordListEntry(void* data, int what)
{
    auto& entry = *static_cast<ListEntry*>(data);
    entry.calls->push_back(entry.name + " " + std::to_string(what));
    // The exchange clears the field before the call, so the second Notify does not add the same
    // entry again.
    if (entry.adds)
        entry.list->Add(RecordListEntry, std::exchange(entry.adds, nullptr));
}

TEST(CallbackList, CallsEveryEntryInOrderAlsoThoseAddedMeanwhile)
{
    TorxCallbackList list;
    std::vector<std::string> calls;
    ListEntry late{"late", &calls, &list, nullptr};
    ListEntry adder{"adder", &calls, &list, &late};
    ListEntry plain{"plain", &calls, &list, nullptr};
    list.Add(RecordListEntry, &adder);
    list.Add(RecordListEntry, &plain);
    // Registered twice on purpose: a duplicate is kept and called twice, and the single Remove
    // further down takes out both.
    list.Add(RecordListEntry, &plain);
    list.Notify(7);
    // The entry added by the first callback is still reached in the same notification, after those
    // already on the list.
    EXPECT_EQ(calls, (std::vector<std::string>{"adder 7", "plain 7", "plain 7", "late 7"}));

    calls.clear();
    list.Remove(RecordListEntry, &plain);
    list.Notify(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"adder 1", "late 1"}));
}

struct RemovingEntry
{
    std::string name;
    std::vector<std::string>* calls;
    TorxCallbackList* list;
    // Taken off the list by this entry's first call; a window that closes on a
    // notification does this with itself or with a window it owns.
    RemovingEntry* removes;
};

// The call is recorded before the removal, so an entry that removes itself still shows up in the
// first round. Clearing the field first limits the removal to one call.
void RecordAndRemove(void* data, int what)
{
    auto& entry = *static_cast<RemovingEntry*>(data);
    entry.calls->push_back(entry.name + " " + std::to_string(what));
    if (RemovingEntry* removed = std::exchange(entry.removes, nullptr))
        entry.list->Remove(RecordAndRemove, removed);
}

TEST(CallbackList, EntriesRemovedDuringANotificationSkipNoOtherEntry)
{
    struct Case
    {
        const char* name;
        // Both are positions in the entries array, 0 for a up to 3 for d, which is also the order
        // of the calls.
        int remover;
        int removed;
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    // When b removes itself, c moves into its place, and a loop that simply stepped on would skip
    // c; the first round must still list it. When b removes c, which has not been called yet, c
    // must be left out at once: a, b, d.
    const Case cases[] = {
        {"itself", 1, 1, {"a 0", "b 0", "c 0", "d 0"}, {"a 1", "c 1", "d 1"}},
        {"an earlier entry", 2, 0, {"a 0", "b 0", "c 0", "d 0"}, {"b 1", "c 1", "d 1"}},
        {"a later entry", 1, 2, {"a 0", "b 0", "d 0"}, {"a 1", "b 1", "d 1"}},
        {"the entry before itself", 1, 0, {"a 0", "b 0", "c 0", "d 0"}, {"b 1", "c 1", "d 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxCallbackList list;
        std::vector<std::string> calls;
        RemovingEntry entries[] = {{"a", &calls, &list, nullptr},
                                   {"b", &calls, &list, nullptr},
                                   {"c", &calls, &list, nullptr},
                                   {"d", &calls, &list, nullptr}};
        entries[c.remover].removes = &entries[c.removed];
        for (RemovingEntry& entry : entries)
            list.Add(RecordAndRemove, &entry);

        list.Notify(0);
        EXPECT_EQ(calls, c.first);
        calls.clear();
        list.Notify(1);
        EXPECT_EQ(calls, c.second);
    }
}

// Changes the project once every bitmap was fetched and before it is looked at again, as
// another thread could between the locks.
class ChangingSources : public FakeSources
{
public:
    ChangingSources(TorxProject& project, int lastImage) : m_Project(project), m_LastImage(lastImage) {}

    TvkMemBitmap GetSourceBitmap(int imageIndex) override
    {
        TvkMemBitmap bitmap = FakeSources::GetSourceBitmap(imageIndex);
        // The bitmap is already fetched when the change runs, so it belongs to the project as it
        // was before. The exchange empties the function, so a later query cannot apply the change
        // twice.
        if (imageIndex == m_LastImage && change)
            std::exchange(change, nullptr)(m_Project);
        return bitmap;
    }

    std::function<void(TorxProject&)> change;

private:
    TorxProject& m_Project;
    int m_LastImage;
};

TEST(SyncImageSizes, ImagesMovedOrRemovedMeanwhileKeepTheirOwnBitmaps)
{
    struct Case
    {
        const char* name;
        std::function<void(TorxProject&)> change;
        bool resized;
        std::vector<std::pair<int, int>> sizes;
    };
    // Bitmap 0 is 100 by 50 and belongs to the first image. With that image removed, the 40 by 30
    // one moves to index 0 and must not take that size. With one inserted in front, the owner
    // stands at index 1 and is resized there, while the new image keeps 40 by 0.
    const Case cases[] = {
        {"first image removed", [](TorxProject& p) { p.RemoveImage(0); }, false, {{40, 30}}},
        {"image inserted in front", [](TorxProject& p) { p.InsertImage(0)->width = 40; }, true,
         {{40, 0}, {100, 50}, {40, 30}}},
        {"image appended", [](TorxProject& p) { p.AppendImage(); }, true, {{100, 50}, {40, 30}, {0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(true);
        AddImage(project, 40, 30);
        AddImage(project, 40, 30);
        ChangingSources sources(project, 1);
        // Image 0 was loaded at another size; image 1 at its own.
        sources.sizes = {{0, {100, 50}}, {1, {40, 30}}};
        sources.change = c.change;

        EXPECT_EQ(TorxDataUnit::SyncImageSizes(project, sources, 0, 2), c.resized);

        std::vector<std::pair<int, int>> sizes;
        for (const auto& image : project.images)
            sizes.emplace_back(image->width, image->height);
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST(SyncImageSizes, ResizesOnlyImagesWhoseLoadedBitmapDiffers)
{
    struct Case
    {
        const char* name;
        std::map<int, std::pair<int, int>> loaded;
        // The end is exclusive: 0 and 2 cover both images, 0 and 1 just the first.
        int first, end;
        bool resized;
        std::vector<int> asked;
        std::pair<int, int> sizeOfImage1;
    };
    // The range is cut to the images there are: -5 to 2 asks for 0 and 1, 1 to 50 asks for 1, and
    // 2 to 1 asks for none. A bitmap that is missing or of equal size changes nothing.
    const Case cases[] = {
        {"same size", {{1, {40, 30}}}, 0, 2, false, {0, 1}, {40, 30}},
        {"not loaded", {}, 0, 2, false, {0, 1}, {40, 30}},
        {"half the size", {{1, {20, 15}}}, 0, 2, true, {0, 1}, {20, 15}},
        {"outside the range", {{1, {20, 15}}}, 0, 1, false, {0}, {40, 30}},
        {"range past the last image", {{1, {20, 15}}}, 1, 50, true, {1}, {20, 15}},
        {"negative first image", {{1, {20, 15}}}, -5, 2, true, {0, 1}, {20, 15}},
        {"empty range", {{1, {20, 15}}}, 2, 1, false, {}, {40, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(true);
        AddImage(project, 40, 30);
        AddImage(project, 40, 30);
        // The second end lies at the far corner of image 1, at 40, 30. When the bitmap turns out
        // 20 by 15, both coordinates are halved to 20, 15.
        const TorxControlPoint point = Point(8, 6, 40, 30);
        project.AddControlPoint(&point);
        std::vector<int> events;
        // Attached after the images and the point were added, so the list stays empty unless
        // SyncImageSizes changes the project.
        project.AddStructureListener(&events, CountEvent);
        FakeSources sources;
        sources.sizes = c.loaded;

        EXPECT_EQ(TorxDataUnit::SyncImageSizes(project, sources, c.first, c.end), c.resized);

        EXPECT_EQ(sources.asked, c.asked);
        EXPECT_EQ(std::make_pair(project.images[1]->width, project.images[1]->height), c.sizeOfImage1);
        EXPECT_EQ(events.empty(), !c.resized);
        // The control points of the resized image follow it; the other image's stay.
        const TorxControlPoint& moved = *project.controlPoints[0];
        EXPECT_EQ(std::make_pair(moved.x1, moved.y1), std::make_pair(8.0, 6.0));
        EXPECT_EQ(std::make_pair(moved.x2, moved.y2),
                  c.resized ? std::make_pair(20.0, 15.0) : std::make_pair(40.0, 30.0));
        // The vector is destroyed before the project, which would otherwise be left with a pointer
        // to it.
        project.RemoveStructureListener(&events, CountEvent);
    }
}
