// The rowA project stitched with its sources taken from a bitmap collection: the panorama of
// the files themselves, byte for byte; a cut shot ends the stitch with the reader's message
// and no panorama.
#include "FileTestSupport.h"
#include "TbqStitcherSettings.h"
#include "TbqTextEncoding.h"
#include "TestPaths.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxProjectFile.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
using Collection = TorxProjectBitmapCollection;

// A copy of the rowA example in its own folder, read, stitched at 600 x 300 into an 8-bit TIFF
// file named after the run.
struct RowACopy
{
    RowACopy()
    {
        const std::string rowA = std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/";
        for (const char* name : {"rowA.orp", "IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"})
            std::filesystem::copy_file(rowA + name, folder.Native(name));
    }

    // The panorama's name, or the failure's message after "failed: ".
    std::string Stitch(const std::string& name, bool fromCollection)
    {
        TorxProject project(false);
        const wxString path = folder.Path("rowA.orp");
        ReadProjectFile(ReadTextFileLines(path), kProjectFile, project, true, false, path);
        project.outputWidth = 600;
        project.outputHeight = 300;
        project.outputSettings.outputFile = wxString::FromUTF8(name);
        project.outputSettings.outputFileType = kOwnTypeTiff;
        Collection bitmaps;
        TbqStitcherSettings settings;
        settings.threadCount = 2;
        if (fromCollection)
        {
            bitmaps.SetPreviewOptions(true, false, false);
            bitmaps.SetNumThreads(2);
            bitmaps.SetProject(&project);
            bitmaps.Start();
            settings.bitmapCollection = &bitmaps;
            // As the data unit's commands do before they use the sources.
            try
            {
                bitmaps.LoadAllSourceImages(nullptr);
            }
            catch (const TvkException& error)
            {
                EXPECT_EQ(bitmaps.CountImagesNotLoaded(), 0);
                waitFailure = error.GetMessage().utf8_string();
            }
        }
        std::string outcome;
        try
        {
            outcome = settings.StitchProject(project, path, false, nullptr, nullptr).utf8_string();
        }
        catch (const TvkException& error)
        {
            outcome = "failed: " + error.GetMessage().utf8_string();
        }
        bitmaps.Detach();
        return outcome;
    }

    TemporaryFolder folder;
    // Why waiting for the collection's sources failed; empty when it did not.
    std::string waitFailure;
};

TEST(RowACollectionStitch, SourcesFromTheCollectionGiveThePanoramaOfTheFiles)
{
    RowACopy copy;
    const std::string files = copy.Stitch("files.tif", false);
    const std::string collected = copy.Stitch("collection.tif", true);
    EXPECT_EQ(copy.waitFailure, "");
    ASSERT_EQ(files, copy.folder.Native("files.tif"));
    ASSERT_EQ(collected, copy.folder.Native("collection.tif"));
    const std::string bytes = ReadBytes(files);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(ReadBytes(collected) == bytes) << "the panoramas differ";
}

TEST(RowACollectionStitch, ACutShotEndsTheStitchWithTheReadersMessageAndNoPanorama)
{
    RowACopy copy;
    const std::string shot = copy.folder.Native("IMG_102.jpg");
    WriteBytes(shot, ReadBytes(shot).substr(0, 200));
    std::string readerMessage;
    try
    {
        TvkMemBitmap direct;
        direct.LoadFromFile(wxString::FromUTF8(shot), false);
    }
    catch (const TvkException& error)
    {
        readerMessage = error.GetMessage().utf8_string();
    }
    ASSERT_FALSE(readerMessage.empty()) << "the reader accepts the cut shot";
    const auto before = copy.folder.Names();

    // The photo is named before the reader's reason.
    EXPECT_EQ(copy.Stitch("collection.tif", true), "failed: " + shot + ": " + readerMessage);
    EXPECT_EQ(copy.waitFailure, shot + ": " + readerMessage);
    EXPECT_EQ(copy.folder.Names(), before) << "the failed stitch left a file";
}
} // namespace
