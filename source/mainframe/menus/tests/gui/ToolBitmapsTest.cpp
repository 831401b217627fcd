// The tools' pictures: the program's own first, then a file beside the program for the known tool names.
#include "FileTestSupport.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "TbqProgramInfo.h"
#include "TorxToolBitmaps.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/toolbar.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// Names that LoadToolBitmap must answer with a 24 by 24 picture when called without explicit
// sources. Matching is exact: another case or a missing extension is refused, as
// OtherNamesHaveNoPicture checks.
const char* const kToolIconNames[] = {
    "file_new.png", "file_open.png", "file_applytemplate.png", "file_save.png", "edit_undo.png", "edit_redo.png",
    "tools_options.png", "view_zoomin.png", "view_zoomout.png", "panoeditor_mode_editimage.png", "tools_cptable.png",
    "tools_cpassistant.png", "tools_numericaltransform.png", "help_contexthelp.png", "rotatecounterclockwise.png",
    "rotateclockwise.png", "image_add.png", "image_remove.png", "image_replace.png", "image_moveup.png",
    "image_movedown.png", "image_sort.png", "image_reverseorder.png", "image_correct.png", "autorotate.png",
    "fillyaw.png", "lensdb.png", "linkimages.png", "previous.png", "next.png", "autojump.png", "autoaddcp.png",
    "linkscrollbars.png", "autocontrast.png"};

class ToolBitmapsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // Handlers are registered for the whole process and wxImage takes ownership of them, so
        // one is added only if no earlier test or start-up code did. Without it WritePng could not
        // save.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
    }

    // A PNG file of the size in the test folder.
    void WritePng(const std::string& name, int size)
    {
        // The tests tell pictures apart by size alone: the sizes used for files, such as 7 or 9,
        // differ from the 24 of the program's own, so the size of a loaded bitmap shows where it
        // came from.
        wxImage image(size, size);
        ASSERT_TRUE(image.SaveFile(m_Folder.Path(name), wxBITMAP_TYPE_PNG));
    }

    // Only the folder: nothing of the program's own.
    TorxToolBitmapSources FolderOnly() const { return {nullptr, m_Folder.Path()}; }

    TemporaryFolder m_Folder;
};

TEST_F(ToolBitmapsTest, EveryToolNameHasAPictureOfTheProgram)
{
    for (const char* name : kToolIconNames)
    {
        const wxBitmap bitmap = LoadToolBitmap(name);
        EXPECT_TRUE(bitmap.IsOk()) << name;
        EXPECT_EQ(bitmap.GetSize(), wxSize(24, 24)) << name;
    }
    // The drag cursor goes through the same loader under its full relative name; "dragcursor.xpm"
    // alone is expected to find nothing. Only an upper bound of 32 is set on its size.
    const wxBitmap cursor = LoadToolBitmap("images/xpm/dragcursor.xpm");
    ASSERT_TRUE(cursor.IsOk());
    EXPECT_LE(cursor.GetWidth(), 32);
    EXPECT_LE(cursor.GetHeight(), 32);
}

TEST_F(ToolBitmapsTest, OtherNamesHaveNoPicture)
{
    // Both files really exist in the folder, so a refusal below shows that the name decides and
    // not whether a file can be found.
    WritePng("other.png", 7);
    WritePng("FILE_NEW.PNG", 7);
    for (const char* name : {"", "other.png", "file_new", "FILE_NEW.PNG", "images/xpm/other.xpm", "dragcursor.xpm",
                             "../file_new.png", "icon.png"})
    {
        EXPECT_FALSE(LoadToolBitmap(name).IsOk()) << name;
        EXPECT_FALSE(LoadToolBitmap(name, FolderOnly()).IsOk()) << name;
    }
}

TEST_F(ToolBitmapsTest, AFileOfAToolNameStandsInForAMissingPicture)
{
    WritePng("file_new.png", 7);
    WritePng("next.png", 9);
    WriteBytes(m_Folder.Native("lensdb.png"), "not a picture");
    struct Case
    {
        const char* name;
        wxSize size;
    };
    // wxDefaultSize marks a name that must give no picture. "lensdb.png" has a file whose bytes
    // are no image, and "autojump.png" has no file at all; both must end in an invalid bitmap.
    for (const Case& c : {Case{"file_new.png", wxSize(7, 7)}, Case{"next.png", wxSize(9, 9)},
                          Case{"lensdb.png", wxDefaultSize}, Case{"autojump.png", wxDefaultSize}})
    {
        const wxBitmap bitmap = LoadToolBitmap(c.name, FolderOnly());
        EXPECT_EQ(bitmap.IsOk(), c.size != wxDefaultSize) << c.name;
        if (bitmap.IsOk())
        {
            EXPECT_EQ(bitmap.GetSize(), c.size) << c.name;
        }
    }
}

TEST_F(ToolBitmapsTest, TheProgramsOwnPictureWinsOverAFile)
{
    WritePng("file_new.png", 7);
    TorxToolBitmapSources sources = FolderOnly();
    // The callback returns false for a name it does not have and otherwise fills the bitmap and
    // returns true. Its 5 by 5 picture competes with the 7 by 7 file, so the size shows which
    // source was asked first.
    sources.embedded = [](const wxString& name, wxBitmap& bitmap) {
        if (name != "file_new.png")
            return false;
        bitmap = wxBitmap(wxImage(5, 5));
        return true;
    };
    EXPECT_EQ(LoadToolBitmap("file_new.png", sources).GetSize(), wxSize(5, 5));
}

// The folder is the running program's, never the working folder.
TEST_F(ToolBitmapsTest, FilesAreReadBesideTheProgramNotInTheWorkingFolder)
{
    std::filesystem::create_directories(m_Folder.Native("work"));
    std::filesystem::create_directories(m_Folder.Native("bin"));
    // The decoy: a valid 7 by 7 picture in the working folder, which a lookup by relative path
    // would find.
    wxImage(7, 7).SaveFile(m_Folder.Path("work/file_new.png"), wxBITMAP_TYPE_PNG);
    // The program path and the working folder belong to the whole process, and both are put back
    // at the end. The checks in between are EXPECTs, so a failed one still reaches the restoring
    // lines.
    const wxString savedProgram = GetProgramPath();
    const std::filesystem::path savedWorking = std::filesystem::current_path();
    std::filesystem::current_path(m_Folder.Native("work"));

    // With no program path the folder is empty, and an empty folder must not be read as the
    // current one, where the decoy lies.
    SetProgramPath(wxString());
    EXPECT_TRUE(ProgramToolBitmapSources().folder.empty());
    EXPECT_FALSE(LoadToolBitmap("file_new.png", {nullptr, ProgramToolBitmapSources().folder}).IsOk());
    SetProgramPath(m_Folder.Path("bin/orvex"));
    EXPECT_EQ(ProgramToolBitmapSources().folder, m_Folder.Path("bin"));
    // "bin" holds no picture yet, so a bitmap found here could only be the decoy. Once the 8 by 8
    // file is saved there, the same call has to return that one.
    EXPECT_FALSE(LoadToolBitmap("file_new.png", {nullptr, ProgramToolBitmapSources().folder}).IsOk());
    wxImage(8, 8).SaveFile(m_Folder.Path("bin/file_new.png"), wxBITMAP_TYPE_PNG);
    EXPECT_EQ(LoadToolBitmap("file_new.png", {nullptr, ProgramToolBitmapSources().folder}).GetSize(), wxSize(8, 8));

    std::filesystem::current_path(savedWorking);
    SetProgramPath(savedProgram);
}

// A tool whose picture is missing is still added, without a picture.
TEST_F(ToolBitmapsTest, AToolWithoutAPictureIsStillAdded)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tools");
    wxToolBar* bar = frame->CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, 10002, "toolbar");
    bar->SetToolBitmapSize(wxSize(24, 24));
    bar->AddTool(10042, "a", LoadToolBitmap("missing.png", FolderOnly()), wxNullBitmap, wxITEM_NORMAL, "", "", nullptr);
    bar->AddTool(10043, "b", LoadToolBitmap("file_new.png"), wxNullBitmap, wxITEM_NORMAL, "", "", nullptr);
    bar->Realize();
    frame->Show();
    // Runs the pending events while the frame is shown, so the toolbar is handled with a tool that
    // has no valid bitmap.
    PumpPending();
    EXPECT_EQ(bar->GetToolsCount(), 2u);
    EXPECT_FALSE(bar->FindById(10042)->GetNormalBitmap().IsOk());
    // Destroy on a top-level window only queues its deletion, hence the second round of events.
    // The toolbar goes with its parent frame.
    frame->Destroy();
    PumpPending();
}
}
