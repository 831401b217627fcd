// The help book beside the program: every page in the archive as Python's zip reader lists
// it, and the book opened as the help viewer opens it, each page shown without an error.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "LogRecorder.h"
#include "OutsideProgram.h"

#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks the help book twice against this one list of pages. The first test reads the archive's
// listing through Python's zipfile and needs no display. The second loads the book into
// wxHtmlHelpController and displays page after page while a LogRecorder collects what is logged.
const std::vector<std::string> kPages = {
    "introduction.htm",      "quickstart.htm",          "troubleshooting.htm",     "main_projectassistant.htm",
    "main_images.htm",       "main_lens.htm",           "main_panoramaparams.htm", "main_crop.htm",
    "main_imageparams.htm",  "main_controlpoints.htm",  "main_optimizer.htm",      "main_preview.htm",
    "main_createpanorama.htm", "main_hdr.htm",          "main_projectsettings.htm", "tonemapdialog.htm",
    "fusedialog.htm",        "qtvrconverter.htm",       "philosphere.htm",         "stitcher.htm"};

TEST(HelpBookTest, ArchiveListsEveryPage)
{
    const oracle::Outcome listing =
        oracle::Execute({oracle::PythonPath(), "-m", "zipfile", "-l", std::string(ORVEX_HELP_BOOK)});
    ASSERT_EQ(listing.exitCode, 0) << listing.errorOutput;
    // A copy, because the two files added here belong to the archive but are not pages to display.
    std::vector<std::string> names = kPages;
    names.push_back("orvex.hhp");
    names.push_back("orvex.hhc");
    // The space after the name keeps a longer name from matching: "main_hdr.htm " is not found in
    // "main_hdr.html".
    for (const std::string& name : names)
        EXPECT_NE(listing.output.find(name + " "), std::string::npos) << name;
}

TEST(HelpBookTest, EveryPageShowsWithoutAnError)
{
    SKIP_WITHOUT_DISPLAY();
    // Handlers are shared by the whole process, so one is added only if no earlier test did;
    // wxFileSystem then owns it.
    if (!wxFileSystem::HasHandlerForPath("orvex.htb#zip:introduction.htm"))
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
    LogRecorder log;
    {
        wxHtmlHelpController help(wxHF_TOOLBAR | wxHF_CONTENTS | wxHF_BOOKMARKS | wxHF_PRINT | wxHF_MERGE_BOOKS);
        ASSERT_TRUE(help.AddBook(wxFileName(wxString::FromUTF8(ORVEX_HELP_BOOK))));
        for (const std::string& page : kPages)
        {
            EXPECT_TRUE(help.Display(wxString::FromUTF8(page))) << page;
            PumpPending();
        }
        ASSERT_NE(help.GetFrame(), nullptr);
        // Destroy only schedules the frame's deletion; the pump after it gives that its turn while
        // the controller still exists.
        help.GetFrame()->Destroy();
        PumpPending();
    }
    // front() is evaluated only when the expectation fails, and then there is a record.
    EXPECT_TRUE(log.records.empty()) << log.records.front();
}
}
