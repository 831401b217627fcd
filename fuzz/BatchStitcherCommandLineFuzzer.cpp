// Hostile handed-over command lines through the batch stitcher's splitting, switch rule and
// file checks, over a small tree of projects, a batch list and a folder, and through the same
// checks of a sender, which must refuse no line the batch stitcher takes. '@' in the input
// stands for the tree's folder, so that the checks reach files that exist.
#include "QuietBatchHost.h"
#include "TorxBatchCommandLine.h"
#include "TorxBatchList.h"
#include "TorxBatchStitcherController.h"
#include "TorxDataUnit.h"
#include "TvkException.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace
{
struct Fixture
{
    Fixture()
    {
        char pattern[] = "/tmp/orvex-fuzz-batch-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        for (const char* name : {"a.orp", "b c.orp", "全景.ORP"})
            std::ofstream(folder + "/" + name) << "";
        mkdir((folder + "/folder.orp").c_str(), 0700);
        TorxBatchQueue listed;
        TorxBatchQueue::Item job(new TorxBatchListItem);
        job->fileName = wxString::FromUTF8(folder + "/a.orp");
        listed.Insert(0, job);
        SaveBatchList(listed, wxString::FromUTF8(folder + "/list.orxbatch"));
        dataUnit = std::make_unique<TorxDataUnit>(false);
        controller = std::make_unique<TorxBatchStitcherController>(host, *dataUnit);
        // Switched off: nothing queued ever runs.
        controller->SetActive(false, false);
    }
    ~Fixture()
    {
        // The data unit writes its settings into the folder as it goes.
        controller.reset();
        dataUnit.reset();
        std::filesystem::remove_all(folder);
    }

    wxInitializer application;
    std::string folder;
    QuietBatchHost host;
    std::unique_ptr<TorxDataUnit> dataUnit;
    std::unique_ptr<TorxBatchStitcherController> controller;
};

// Made on the first input, never at load; taken down at exit so that the toolkit is shut
// down and the leak check at exit sees only what the inputs left behind.
Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& fixture = TheFixture();
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
        text += data[i] == '@' ? fixture.folder : std::string(1, static_cast<char>(data[i]));
    const wxString line = wxString::FromUTF8(text);
    wxString refused;
    try
    {
        fixture.controller->HandleCommandLineText(line);
    }
    catch (const TvkException& failure)
    {
        refused = failure.GetMessage();
    }
    fixture.controller->RemoveAllJobs();
    // A sender refuses what the batch stitcher would refuse, with its words; only a list that
    // cannot be read is left to the batch stitcher.
    try
    {
        CheckBatchCommandLine(line);
    }
    catch (const TvkException& failure)
    {
        if (failure.GetMessage() != refused)
            std::abort();
    }
    return 0;
}
