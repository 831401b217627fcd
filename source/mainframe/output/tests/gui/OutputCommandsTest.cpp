// The main window's output side over a copy of rowA: the output texts, labels and choices for
// each project state, the view-output menu and its commands, the exposure choice and selection,
// the size presets, the batch hand-over, the create command with its progress window and script
// view, the output file's drag, and pictures of the pages it fills.
#include "MainFrameTestSupport.h"
#include "ModalDialogs.h"
#include "PosixProcess.h"
#include "Screenshot.h"
#include "TbqBatchStitcherLink.h"
#include "TbqConfig.h"
#include "TbqFileDropTarget.h"
#include "TbqProgressWindow.h"
#include "TbqUndoHandler.h"
#include "TbqodControlLinkList.h"
#include "ThrownMessage.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"
#include "TvkwxStaticHtml.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataobj.h>
#include <wx/menu.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Drives the main window through its commands and reads the results back from labels, choices,
// menus and files by window id. A test opens the frame, changes the project, pumps the pending
// events so that queued refreshes run, and then compares; reading before the pump can still show
// the old text. Commands go through Press and Choose, which give back the message the command
// ended with, empty when it went through. Whatever would leave the process or wait for a user is
// replaced by a hook or a scripted answer: popup menus, drags, the batch sender, dialogs and
// outside programs. Tables of cases run in order within one window, so rows reset what an earlier
// row left behind.
const char kNoFile[] = "输出文件不存在! 请首先创建全景图。";

// A window that is not found gives the text "(missing)" instead of a null dereference, so a wrong
// id shows up as a readable mismatch.
std::string Label(wxWindow* frame, int id)
{
    wxWindow* window = frame->FindWindow(id);
    return window ? window->GetLabel().utf8_string() : "(missing)";
}

// The id must belong to an existing wxChoice, because neither the lookup nor the cast is checked
// here.
std::vector<std::string> ChoiceItems(wxWindow* frame, int id)
{
    std::vector<std::string> items;
    for (const wxString& item : static_cast<wxChoice*>(frame->FindWindow(id))->GetStrings())
        items.push_back(item.utf8_string());
    return items;
}

// The menu's items as id and text, in order.
std::vector<std::pair<int, std::string>> MenuItems(const wxMenu& menu)
{
    std::vector<std::pair<int, std::string>> items;
    // GetItemLabelText drops mnemonic marks and accelerators, so the tests compare the text as a
    // user reads it, with an escaped ampersand back as a single one.
    for (const wxMenuItem* item : menu.GetMenuItems())
        items.emplace_back(item->GetId(), item->GetItemLabelText().utf8_string());
    return items;
}

// A file that cannot be opened reads as an empty string. The polling tests rely on this: they can
// ask for a record before the program that writes it has started.
std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteExecutable(const std::string& path, const std::string& text)
{
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before it is made executable and run.
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

class OutputCommandsTest : public MainFrameFixture
{
protected:
    // The project belongs to m_Unit; tests change it through this reference and then look at the
    // window for the effect.
    TorxProject& Project() { return m_Unit->GetProject(); }
    std::string InRowA(const std::string& name) const { return RowAFolder() + "/" + name; }

    // Gives back what the command ended with: an empty string when it went through, otherwise a
    // message, or "cancelled" for a stitch that was stopped.
    std::string Press(int id) { return SendCommand(wxEVT_BUTTON, id); }
    std::string Choose(int id) { return SendCommand(wxEVT_MENU, id); }

    // rowA as saved, with its outputs' texts refreshed.
    void ReopenRowA()
    {
        // Loading the project from its file again drops the changes of the previous case, so the
        // rows of a table do not build on each other.
        m_Unit->OpenProject(wxString::FromUTF8(InRowA("rowA.orp")), false);
        PumpPending();
    }

    int SelectedPage()
    {
        return static_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId))->GetSelectedPageId();
    }
};

// The rows a state fills: panorama, layers, blend planes, HDR panorama, HDR blend planes, HDR
// layers, the layer note and the extension.
struct TextsCase
{
    const char* name;
    // Applied to a freshly reopened project; the refreshes it queues are pumped before the labels
    // are read.
    std::function<void(TorxProject&)> change;
    // Expected label text by window id. A label that a row leaves out is not compared in that row.
    std::map<int, std::string> texts;
    // Whether window 10735 is visible; it is hidden in the row where the stored name is nothing
    // but blanks.
    bool nameNoteShown;
};

TEST_F(OutputCommandsTest, OutputTextsFollowTheProjectState)
{
    OpenFrame();
    // A new window shows the open project's names before anything changes.
    EXPECT_EQ(Label(m_Frame.get(), 10425), "另存为 rowA-panorama.jpg");
    EXPECT_EQ(Label(m_Frame.get(), 10557), ".jpg");
    // Builds a change for a table row. The inner lambda copies both values because it runs after
    // this call has returned. HDR layers are chosen for either method, which gives the fusion row
    // its point: the output is selected and its label must still be empty.
    const auto hdr = [](bool enabled, int method) {
        return [enabled, method](TorxProject& p) {
            p.SetBool(&p.hdrSettings.outputHdrLayers, true);
            p.SetInt(&p.hdrSettings.method, method);
            p.SetBool(&p.hdrSettings.enabled, enabled);
        };
    };
    // Four images give the numbers 0000 to 0003, and the label names just the first and the last.
    const std::string layers = "rowA-panorama0000.jpg ... rowA-panorama0003.jpg";
    const TextsCase cases[] = {
        {"as saved: the blended panorama alone",
         [](TorxProject&) {},
         {{10425, "另存为 rowA-panorama.jpg"}, {10433, ""}, {10434, ""}, {10424, ""}, {10423, ""}, {10422, ""},
          {10307, ""}, {10557, ".jpg"}},
         true},
        {"layers as separate files, first and last named",
         [](TorxProject& p) {
             p.SetBool(&p.hdrSettings.outputLayers, true);
             p.SetInt(&p.outputLayerMode, 2);
         },
         {{10425, "另存为 rowA-panorama.jpg"}, {10433, "另存为 " + layers}, {10307, "图层将被另存为 " + layers}},
         true},
        {"one image stitched: a single layer name",
         [](TorxProject& p) {
             p.SetBool(&p.hdrSettings.outputLayers, true);
             p.SetInt(&p.outputLayerMode, 1);
             {
                 TbqUpdateLocker lock(&p);
                 // Images 1 to 3 leave the stitch and image 0 stays, so the range 0000 ... 0003
                 // shrinks to the single name 0000.
                 for (int i = 1; i < 4; ++i)
                     p.images[i]->SetBool(&p.images[i]->includeInStitch, false);
             }
             p.NotifyStructureChanged(4, -1, -1);
         },
         {{10433, "另存为 rowA-panorama0000.jpg"}, {10307, "图层将被另存为 rowA-panorama0000.jpg"}},
         true},
        {"layered document: every output is a layer of the one file",
         [](TorxProject& p) {
             p.SetBool(&p.hdrSettings.outputLayers, true);
             p.SetBool(&p.hdrSettings.outputBlendPlanes, true);
             p.SetInt(&p.outputLayerMode, 2);
             // The file type turns plain file names into layers of one document: panorama, layers
             // and blend planes then name the same .psd, and the note about separate layer files
             // (10307) becomes empty.
             p.SetInt(&p.outputSettings.outputFileType, kOwnTypePsd);
         },
         {{10425, "图层在 rowA-panorama.psd"}, {10433, "图层在 rowA-panorama.psd"},
          {10434, "图层在 rowA-panorama.psd"}, {10307, ""}, {10557, ".psd"}},
         true},
        {"true HDR: HDR names beside the tone-mapped panorama",
         hdr(true, kTrueHdr),
         {{10424, "另存为 rowA-panorama_hdr.hdr"},
          {10422, "另存为 rowA-panorama_layer_0.hdr ... rowA-panorama_layer_3.hdr"},
          {10425, "另存为 rowA-panorama.jpg"},
          {10557, "(扩展名被自动添加)"}},
         true},
        {"HDR layers of one Photoshop file: each chosen HDR output names that file",
         [&](TorxProject& p) {
             {
                 // 16 bits, layered: the one layout that keeps the HDR outputs in a single file.
                 TbqUpdateLocker lock(&p);
                 p.hdrSettings.psdParams.depth = 1;
                 p.hdrSettings.psdParams.layout = 0;
             }
             p.SetInt(&p.hdrSettings.fileFormat, kHdrFormatPsd);
             // The first call builds the change and the second applies it at once. It also chooses
             // the HDR layers but not the HDR blend planes, so 10423 stays empty while 10424 and
             // 10422 name the one file.
             hdr(true, kTrueHdr)(p);
         },
         {{10424, "图层在 rowA-panorama_hdr.psd"}, {10422, "图层在 rowA-panorama_hdr.psd"}, {10423, ""}},
         true},
        {"blend planes: one per exposure level, not per image",
         [](TorxProject& p) { p.SetBool(&p.hdrSettings.outputBlendPlanes, true); },
         {{10434, "另存为 rowA-panorama_b_0.jpg"}, {10425, "另存为 rowA-panorama.jpg"}},
         true},
        {"fusion: the HDR texts stay empty though chosen",
         hdr(true, kFusion),
         {{10424, ""}, {10422, ""}, {10425, "另存为 rowA-panorama.jpg"}, {10557, "(扩展名被自动添加)"}},
         true},
        {"no name stored: the project's name, the note hidden",
         [](TorxProject& p) { p.SetString(&p.outputSettings.outputFile, "  "); },
         {{10425, "另存为 rowA.jpg"}, {10557, ".jpg"}},
         false},
    };
    for (const TextsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReopenRowA();
        // Project() is asked for after the reopening, so the change lands on the project just
        // loaded.
        c.change(Project());
        PumpPending();
        // The id is streamed into the failure text, since several labels in a row can expect the
        // same string.
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ(Label(m_Frame.get(), id), text) << id;
        EXPECT_EQ(m_Frame->FindWindow(10735)->IsShown(), c.nameNoteShown);
    }
}

TEST_F(OutputCommandsTest, HdrSwitchRelabelsTheOutputRowAndDropsThePanoramaToolsRoute)
{
    OpenFrame();
    struct Case
    {
        bool hdr;
        std::string outputLabel;
        std::string formatLabel;
        std::vector<std::string> routes;
    };
    const std::string own = "Orvex";
    const std::string warped = "Orvex (但使用全景图工具扭曲)";
    // The HDR row comes first, so the second row also shows that the dropped third route returns
    // once HDR is switched off.
    const Case cases[] = {
        {true, "输出文件前缀:", "LDR 文件格式:", {own, warped}},
        {false, "输出文件:", "文件格式:", {own, warped, "全景图工具 (Weftmaker / Nona / PTMender)"}},
    };
    {
        TbqUpdateLocker lock(&Project());
        // Route 1 is the second entry in both lists, so the selection must survive the list being
        // refilled with two and then three entries.
        Project().SetIntUnlocked(&Project().stitcher, 1);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hdr);
        Project().SetBool(&Project().hdrSettings.enabled, c.hdr);
        PumpPending();
        EXPECT_EQ(Label(m_Frame.get(), 10427), c.outputLabel);
        EXPECT_EQ(Label(m_Frame.get(), 10428), c.formatLabel);
        EXPECT_EQ(ChoiceItems(m_Frame.get(), 10181), c.routes);
        EXPECT_EQ(static_cast<wxChoice*>(m_Frame->FindWindow(10181))->GetSelection(), 1) << "the project's route";
    }
}

// A switch thrown on another thread reaches the labels on the window's own, and a window closed
// before that turn comes takes the queued refresh with it.
TEST_F(OutputCommandsTest, HdrSwitchFromAnotherThreadRefreshesOnTheWindowsThread)
{
    OpenFrame();
    const auto switchElsewhere = [&](bool hdr) {
        // The thread is joined at once, so the setting has already changed when this returns,
        // while the window's own thread has had no chance to handle events in between.
        std::thread([&] { Project().SetBool(&Project().hdrSettings.enabled, hdr); }).join();
    };
    switchElsewhere(true);
    EXPECT_EQ(Label(m_Frame.get(), 10427), "输出文件:") << "nothing touched from the other thread";
    // The label changes during this pump, on the thread that owns the window, and not during the
    // switch itself.
    PumpPending();
    EXPECT_EQ(Label(m_Frame.get(), 10427), "输出文件前缀:");
    EXPECT_EQ(ChoiceItems(m_Frame.get(), 10181).size(), 2u);
    switchElsewhere(false);
    // wxWidgets deletes a top-level window later rather than inside Destroy. The pump that follows
    // therefore both ends the window and would run a refresh that had outlived it.
    m_Frame->Destroy();
    PumpPending();
    EXPECT_FALSE(m_Frame) << "the window is gone, its queued refresh with it";
}

TEST_F(OutputCommandsTest, FormatDescriptionsLinkToTheirSettings)
{
    OpenFrame();
    auto* html = static_cast<TvkwxStaticHtml*>(m_Frame->FindWindow(10109));
    auto* hdrHtml = static_cast<TvkwxStaticHtml*>(m_Frame->FindWindow(10081));
    TorxProject& p = Project();
    // The expected text is built from Describe(), so this checks the link and its target and does
    // not depend on the wording of the JPEG description.
    EXPECT_EQ(html->GetPage(), "<a href=\"fileformatparams\">" + p.outputSettings.jpegParams.Describe() + "</a>");
    // An empty description is a single blank, not an empty string; the later checks expect the
    // same.
    EXPECT_EQ(hdrHtml->GetPage(), " ") << "no HDR";
    p.SetBool(&p.hdrSettings.enabled, true);
    p.SetInt(&p.hdrSettings.method, kTrueHdr);
    p.SetInt(&p.hdrSettings.fileFormat, kHdrFormatTiff);
    PumpPending();
    EXPECT_EQ(hdrHtml->GetPage(), "<a href=\"hdrfileformatparams\">" + p.hdrSettings.tiffParams.Describe() + "</a>");
    p.SetInt(&p.hdrSettings.fileFormat, kHdrFormatRadiance);
    {
        // The stitcher and its file type are set under one lock with the unlocked setters, so the
        // window is compared once both have changed.
        TbqUpdateLocker lock(&p);
        p.SetIntUnlocked(&p.stitcher, kWeftmaker);
        p.SetIntUnlocked(&p.outputSettings.panoramaToolsFileType, 8);
    }
    PumpPending();
    EXPECT_EQ(hdrHtml->GetPage(), " ") << "Radiance has no settings";
    EXPECT_EQ(html->GetPage(), " ") << "a Panorama Tools TIFF takes no JPEG quality";
}

// The format settings buttons: OK adds one named step, Cancel nothing.
TEST_F(OutputCommandsTest, FormatSettingsAddOneNamedUndoStepOnOk)
{
    OpenFrame();
    // A true HDR TIFF: the HDR format has settings to edit.
    Project().SetInt(&Project().hdrSettings.method, kTrueHdr);
    Project().SetInt(&Project().hdrSettings.fileFormat, kHdrFormatTiff);
    Project().SetBool(&Project().hdrSettings.enabled, true);
    TbqUndoHandler& undo = m_Unit->GetUndoHandler();
    struct Case
    {
        int button;
        int answer;
        std::string step;
    };
    const Case cases[] = {
        {10084, wxID_CANCEL, ""},
        {10084, wxID_OK, "文件格式设置"},
        {10426, wxID_CANCEL, ""},
        {10426, wxID_OK, "HDR 文件格式设置"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step + " " + std::to_string(c.button));
        // Counted afresh for each row, because an earlier OK has already added an entry.
        const int entries = undo.GetEntryCount();
        wxString before;
        wxString redo;
        // One variable takes both enabled flags, as the comparison needs nothing but the text of
        // the undo entry.
        bool enabled = false;
        undo.GetMenuTexts(before, enabled, redo, enabled);
        {
            // The script answers the dialog as soon as it is shown. It lives in its own block, so
            // it covers this one press and is gone before the undo texts are read again.
            ModalScript script({[&](wxDialog& dialog) { dialog.EndModal(c.answer); }});
            EXPECT_EQ(Press(c.button), "");
            // Exactly one dialog must have started; without this check a button that did nothing
            // would pass as a cancel.
            EXPECT_EQ(script.Started(), 1);
        }
        wxString after;
        undo.GetMenuTexts(after, enabled, redo, enabled);
        // A cancel row has an empty step and expects the same count; an OK row expects one more,
        // so a dialog that changed several values must still be a single step.
        EXPECT_EQ(undo.GetEntryCount(), entries + (c.step.empty() ? 0 : 1));
        if (!c.step.empty())
        {
            EXPECT_NE(after.utf8_string().find(c.step), std::string::npos) << after;
        }
        else
        {
            // Besides the count, the text must be unchanged, which would catch an entry being
            // replaced by another.
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(OutputCommandsTest, ViewOutputMenuOffersWhatTheStateAllows)
{
    OpenFrame();
    std::vector<std::vector<std::pair<int, std::string>>> shown;
    // Receives the menu instead of showing it, which would wait for a user. The items are copied
    // out here, so the menu need not outlive the call.
    m_Frame->SetOutputPopupShower([&](wxMenu& menu) { shown.push_back(MenuItems(menu)); });
    const std::string output = InRowA("rowA-panorama.jpg");
    struct Case
    {
        const char* name;
        bool fileExists;
        const char* viewer;
        bool hdr;
        std::string message;
        std::vector<std::pair<int, std::string>> items;
    };
    const std::pair<int, std::string> folder{9852, "打开输出文件夹"};
    // The .jpg in the text comes from the project's output file, so it changes if the example's
    // file type does.
    const std::pair<int, std::string> defaultViewer{9850, "在默认的查看器查看 .jpg 文件..."};
    const Case cases[] = {
        {"no file yet", false, "", false, kNoFile, {}},
        {"no viewer configured", true, "", false, "", {defaultViewer, folder}},
        {"a configured viewer", true, "/opt/Pano View.EXE", false, "",
         {defaultViewer, {9851, "在配置的查看器查看(Pano View)..."}, folder}},
        {"a viewer whose name holds '&'", true, "/opt/R&D View", false, "",
         {defaultViewer, {9851, "在配置的查看器查看(R&D View)..."}, folder}},
        {"HDR: the folder only, file or not", false, "/opt/view", true, "", {folder}},
    };
    // The viewer setting depends on the projection; fixing it makes RectViewerApp, which the loop
    // fills, the one that is read.
    Project().SetInt(&Project().outputSettings.projection, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        shown.clear();
        // Removes the file a previous row made, so that fileExists alone decides whether there is
        // one.
        std::filesystem::remove(output);
        if (c.fileExists)
            std::ofstream(output) << "jpeg";
        // The menu shows the program's bare name: "/opt/Pano View.EXE" becomes "Pano View",
        // without its folder and extension. The path need not exist for the item to be offered.
        m_Unit->GetConfig().SetValue("RectViewerApp", wxString::FromUTF8(c.viewer));
        Project().SetBool(&Project().hdrSettings.enabled, c.hdr);
        EXPECT_EQ(Press(10176), c.message);
        if (c.message.empty())
        {
            // Stops here if no menu was shown, because the next line reads the first element.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], c.items);
        }
        else
        {
            EXPECT_TRUE(shown.empty());
        }
    }
}

// The commands of the view-output menu reach the desktop's opener with exact arguments, whatever
// the path holds, and only for a regular file or an existing folder.
TEST_F(OutputCommandsTest, ViewOutputCommandsOpenTheFileOrItsFolder)
{
    const std::string bin = m_Folder.Native("bin");
    std::filesystem::create_directories(bin);
    const std::string record = m_Folder.Native("opened");
    // Writes one line per argument and appends. A path split at a blank would give two lines and a
    // second start would add more, so both differ from the expected record.
    WriteExecutable(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record + "'\n");
    // The script's folder goes in front, so this xdg-open is found before an installed one while
    // other programs stay reachable.
    m_Environment.Set("PATH", (bin + ":" + std::getenv("PATH")).c_str());
    // No session bus: the folder commands fall back to the opener.
    m_Environment.Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // A bus client without an address may still look for a socket in this folder, so it is pointed
    // at a place where the test has made none.
    m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native("runtime").c_str());
    OpenFrame();
    // Blanks, both quote signs and Chinese characters would be split or altered if the path went
    // through a shell unquoted; the file name's leading '-' could be taken for an option.
    const std::string awkwardFolder = m_Folder.Native("out put 'q\" 全景");
    const std::string awkward = awkwardFolder + "/-x y'\" 全景.jpg";
    std::filesystem::create_directories(awkwardFolder);
    enum Kind
    {
        Regular,
        Folder,
        Missing
    };
    struct Case
    {
        const char* name;
        std::string output;
        Kind kind;
        int id;
        // The complete record expected from the opener; empty means that it must not be started. A
        // folder is passed with a trailing slash.
        std::string opened;
        std::string message;
    };
    const Case cases[] = {
        {"the file", InRowA("rowA-panorama.jpg"), Regular, 9850, InRowA("rowA-panorama.jpg") + "\n", ""},
        {"its folder", InRowA("rowA-panorama.jpg"), Regular, 9852, RowAFolder() + "/\n", ""},
        {"blanks, quotes, Chinese and a leading '-'", awkward, Regular, 9850, awkward + "\n", ""},
        {"the folder of such a path", awkward, Regular, 9852, awkwardFolder + "/\n", ""},
        {"a file gone since the menu", InRowA("rowA-panorama.jpg"), Missing, 9850, "", kNoFile},
        {"a folder in the file's place", InRowA("rowA-panorama.jpg"), Folder, 9850, "", kNoFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // remove_all takes a file or a whole folder and accepts a path that does not exist, so
        // each row can then create the kind it needs.
        std::filesystem::remove_all(c.output);
        if (c.kind == Regular)
            std::ofstream(c.output) << "jpeg";
        else if (c.kind == Folder)
            std::filesystem::create_directory(c.output);
        Project().SetString(&Project().outputSettings.outputFile, wxString::FromUTF8(c.output));
        // The script appends, so the record of the previous row has to go before the command runs.
        std::filesystem::remove(record);
        EXPECT_EQ(Choose(c.id), c.message);
        if (c.opened.empty())
        {
            // The opener would have been started by now; nothing recorded means nothing started.
            PumpPending();
            EXPECT_FALSE(std::filesystem::exists(record)) << FileBytes(record);
        }
        else
        {
            // The opener runs as a process of its own, so its record appears some time after the
            // command returns. Waiting for the full text rather than for the file avoids reading a
            // half-written record.
            EXPECT_TRUE(PumpUntil([&] { return FileBytes(record) == c.opened; }, "the opener's arguments"))
                << FileBytes(record);
        }
        std::filesystem::remove_all(c.output);
    }
}

namespace
{
// Set by the hook when a started program has ended, and polled by the test. It is atomic, so the
// two may happen on different threads.
std::atomic<bool> g_ViewerReaped{false};

// The process id is ignored, because the test runs one viewer at a time and clears the flag before
// each.
void NoteViewerReaped(pid_t)
{
    g_ViewerReaped = true;
}
}

// The Preview page hands its file to the desktop's opener (a movie) or to the configured viewer,
// as the view-output commands do. A viewer that is missing or ends in failure is told, naming the
// file; one that opens it is left alone.
TEST_F(OutputCommandsTest, AViewerThatCannotOpenTheFileIsToldWithTheFile)
{
    struct Case
    {
        const char* name;
        int id;
        const char* viewerEnd; // the viewer's last command; null: no such program
        bool told;
    };
    const Case cases[] = {
        {"an opener that fails", 9850, "exit 3", true},
        {"no opener", 9850, nullptr, true},
        {"an opener that opens it", 9850, "exit 0", false},
        {"a viewer that fails", 9851, "exit 1", true},
        {"a missing viewer", 9851, nullptr, true},
        {"a viewer that opens it", 9851, "exit 0", false},
    };
    const std::string bin = m_Folder.Native("bin");
    std::filesystem::create_directories(bin);
    const std::string record = m_Folder.Native("opened");
    const std::string viewer = m_Folder.Native("viewer");
    const std::string output = InRowA("rowA-panorama.jpg");
    std::ofstream(output) << "jpeg";
    // The search path holds this folder alone, so removing the script really leaves no opener to
    // find. The scripts still run: they name /bin/sh in full and use the shell's built-in
    // commands.
    m_Environment.Set("PATH", bin.c_str());
    // Whatever the example's projection, its viewer is this one.
    for (const char* key : {"RectViewerApp", "CylViewerApp", "PTViewerApp"})
        m_Unit->GetConfig().SetValue(key, wxString::FromUTF8(viewer));
    OpenFrame();
    Project().SetString(&Project().outputSettings.outputFile, wxString::FromUTF8(output));
    // Installed before the first command, so that the end of even a very short-lived viewer is
    // noticed.
    platform::SetBackgroundReapHook(&NoteViewerReaped);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string program = c.id == 9850 ? bin + "/xdg-open" : viewer;
        // Takes away the program of the previous row; the rows without a viewerEnd depend on it
        // being absent.
        std::filesystem::remove(program);
        std::filesystem::remove(record);
        if (c.viewerEnd)
            WriteExecutable(program, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record + "'\n" + c.viewerEnd + "\n");
        m_Presenter.messages.clear();
        // Cleared before the command, since a quick viewer may already have ended by the time
        // Choose returns.
        g_ViewerReaped = false;
        // Collects the failure from wherever it is told: as the command's own message here, or
        // from the presenter further down.
        std::string told = Choose(c.id);
        if (c.viewerEnd)
        {
            // A program that could be started gives no message at once, even if it fails later;
            // its exit code is not known yet.
            EXPECT_EQ(told, "");
            // First the process must have ended, then the pump handles what that queued. Checking
            // the messages earlier could pass a failure as silent.
            EXPECT_TRUE(PumpUntil([] { return g_ViewerReaped.load(); }, "the viewer's end"));
            PumpPending();
            // The script records its first argument without a line end, so this compares the path
            // exactly.
            EXPECT_EQ(FileBytes(record), output);
        }
        for (const PresentedMessage& message : m_Presenter.messages)
            told += message.text.utf8_string();
        if (c.told)
            EXPECT_NE(told.find(output), std::string::npos) << told;
        else
            EXPECT_EQ(told, "");
    }
    // Takes the hook out again, so that programs started by later tests no longer set this flag.
    platform::SetBackgroundReapHook(nullptr);
}

TEST_F(OutputCommandsTest, ExposureChoiceListsNegatedLevelsAndSelectsOneLevelsImages)
{
    OpenFrame();
    // rowA's shots share one exposure: one level, shown as 0 without a sign, and selected.
    ASSERT_TRUE(PumpUntil([&] { return !ChoiceItems(m_Frame.get(), 10540).empty(); }, "rowA's exposure level"));
    EXPECT_EQ(ChoiceItems(m_Frame.get(), 10540), std::vector<std::string>{"EV 0"});
    EXPECT_EQ(static_cast<wxChoice*>(m_Frame->FindWindow(10540))->GetSelection(), 0);
    TorxProject& p = Project();
    {
        TbqUpdateLocker lock(&p);
        // At equal aperture and ISO, 0.01 s against 0.0025 s is a factor of 4, which is two stops.
        // Centred on their middle the levels are one stop to either side, hence EV +1 and EV -1.
        const double times[] = {0.01, 0.0025, 0.01, 0.0025};
        for (int i = 0; i < 4; ++i)
        {
            p.images[i]->metadata.exposureTime = times[i];
            p.images[i]->metadata.aperture = 8;
            p.images[i]->metadata.iso = 100;
        }
    }
    // The metadata fields were assigned directly and not through a setter, so the change has to be
    // announced before the choice is filled again.
    p.NotifyStructureChanged(4, -1, -1);
    ASSERT_TRUE(PumpUntil([&] { return ChoiceItems(m_Frame.get(), 10540).size() == 2; }, "two exposure levels"));
    EXPECT_EQ(ChoiceItems(m_Frame.get(), 10540), (std::vector<std::string>{"EV +1", "EV -1"}));
    auto* choice = static_cast<wxChoice*>(m_Frame->FindWindow(10540));
    EXPECT_EQ(choice->GetSelection(), 0);
    struct Case
    {
        int selection;
        std::vector<bool> included;
    };
    // EV +1 stands for the darker shots (-1 before negation): the longer exposures.
    const Case cases[] = {{0, {true, false, true, false}}, {1, {false, true, false, true}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.selection);
        // In wxWidgets, setting a selection from code sends no event, so nothing is included or
        // excluded until the button is pressed on the next line.
        choice->SetSelection(c.selection);
        EXPECT_EQ(Press(10541), "");
        std::vector<bool> included;
        for (const auto& image : p.images)
            included.push_back(image->includeInStitch);
        EXPECT_EQ(included, c.included);
    }
}

TEST_F(OutputCommandsTest, SizePresetsAskForTheirPixelCounts)
{
    OpenFrame();
    std::vector<std::vector<std::pair<int, std::string>>> shown;
    m_Frame->SetOutputPopupShower([&](wxMenu& menu) { shown.push_back(MenuItems(menu)); });
    EXPECT_EQ(Press(10169), "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<std::pair<int, std::string>>{{10236, "最大尺寸(不丢失细节)"},
                                                                 {10237, "适用打印 (4 百万像素)"},
                                                                 {10238, "适用网络 (0.5 百万像素)"}}));
    TorxProject& p = Project();
    // The largest size without loss of detail is what any larger count is capped at.
    m_Unit->SetOptimumSize(1e15);
    // The width is converted before multiplying, so the product is formed in floating point and
    // cannot overflow an int.
    const double largest = double(p.outputWidth) * p.outputHeight;
    struct Case
    {
        int id;
        double pixels;
    };
    // The largest size comes last, so it has to grow back from about 500000 pixels instead of
    // finding the size already in place.
    const Case cases[] = {{10237, 4000000.0}, {10238, 500000.0}, {10236, largest}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Choose(c.id), "");
        const double pixels = double(p.outputWidth) * p.outputHeight;
        // Width and height are whole numbers and rarely multiply to the exact count, so 0.2
        // percent is allowed: 8000 pixels for 4 million, 1000 for half a million.
        EXPECT_NEAR(pixels, c.pixels, c.pixels * 0.002);
    }
}

TEST_F(OutputCommandsTest, SaveAndSendHandsOverTheSavedFile)
{
    OpenFrame();
    const std::string project = InRowA("rowA.orp");
    const std::string before = FileBytes(project);
    std::vector<std::string> sent;
    // Stands in for the batch stitcher and returns 0 for success. It reads the project file at the
    // moment of the call, so an entry shows what was on disk at the hand-over and not what was
    // saved later.
    SetBatchStitcherSender([&](const wxString& file, TvkMultiLevelProgress*) {
        // The batch stitcher's command line: the switch and the quoted project file.
        const std::string path = file.AfterFirst('"').BeforeLast('"').utf8_string();
        sent.push_back(file.utf8_string() + "\n" + FileBytes(path));
        return 0;
    });
    struct Case
    {
        bool batchAligns;
        int page;
    };
    // A batch that aligns closes the project and the window ends on page 10005; otherwise the
    // project stays open on page 10014.
    const Case cases[] = {{false, 10014}, {true, 10005}};
    // The question before an aligning batch closes the project is answered once and for all.
    m_Unit->GetConfig().SetValue("WarnSendBatchStitcherCloseProject", false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.batchAligns);
        sent.clear();
        // Both rows start from page 10014, so ending on another page must come from the command.
        static_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId))->SelectPage(10014);
        Project().SetBool(&Project().defaults.batchAlign, c.batchAligns);
        // Leaves a mark to look for: the saved project contains it as "v123".
        Project().SetDouble(&Project().outputSettings.hfov, 123.0);
        ASSERT_TRUE(m_Unit->IsModified());
        EXPECT_EQ(Choose(10444), "");
        ASSERT_EQ(sent.size(), 1u);
        // An entry is the command line, a line break and the file's bytes, so the part before the
        // first break is the command line.
        EXPECT_EQ(sent[0].substr(0, sent[0].find('\n')), "-batch \"" + project + "\"");
        EXPECT_NE(sent[0].substr(sent[0].find('\n') + 1), before) << "the changes were saved before the hand-over";
        EXPECT_NE(sent[0].find("v123"), std::string::npos);
        EXPECT_EQ(SelectedPage(), c.page);
    }
    // The sender is set outside the fixture and refers to the local list, so it must be replaced
    // before that list goes out of scope.
    SetBatchStitcherSender({});
}

// A save that fails ends the hand-over before anything reaches the batch stitcher.
TEST_F(OutputCommandsTest, SaveAndSendWithAFailedSaveSendsNothing)
{
    OpenFrame();
    std::vector<std::string> sent;
    SetBatchStitcherSender([&](const wxString& file, TvkMultiLevelProgress*) {
        sent.push_back(file.utf8_string());
        return 0;
    });
    m_Unit->GetConfig().SetValue("WarnSendBatchStitcherCloseProject", false);
    // The project's file became a folder: the saved file cannot take its place.
    const std::string project = InRowA("rowA.orp");
    std::filesystem::remove(project);
    std::filesystem::create_directory(project);
    for (bool batchAligns : {false, true})
    {
        SCOPED_TRACE(batchAligns);
        Project().SetBool(&Project().defaults.batchAlign, batchAligns);
        // 121 in the first pass and 120 in the second, so that each pass makes a change of its
        // own.
        Project().SetDouble(&Project().outputSettings.hfov, batchAligns ? 120.0 : 121.0);
        ASSERT_TRUE(m_Unit->IsModified());
        EXPECT_NE(Choose(10444), "");
        EXPECT_TRUE(sent.empty());
        EXPECT_TRUE(m_Unit->IsModified()) << "the unsaved changes are kept";
        // The project must also keep its name, so that a later save still aims at the same place.
        EXPECT_EQ(m_Unit->GetProjectFileName().utf8_string(), project);
    }
    SetBatchStitcherSender({});
}

TEST_F(OutputCommandsTest, CreatePanoramaWritesTheOutputInTheProgressWindow)
{
    // The picture's size is read by an outside tool and not by the program's own code, so the test
    // is skipped where that tool is missing.
    if (oracle::FindOnPath("identify").empty())
        GTEST_SKIP() << "ImageMagick's identify is missing";
    OpenFrame();
    {
        TbqUpdateLocker lock(&Project());
        // A small size keeps the stitch short, and the same 600 and 300 are expected from the
        // finished file below.
        Project().SetIntUnlocked(&Project().outputWidth, 600);
        Project().SetIntUnlocked(&Project().outputHeight, 300);
    }
    m_Unit->GetConfig().SetValue("NumThreads", 1);
    std::vector<int> dialogs;
    {
        // The action notes the window's id and closes nothing, so the progress window has to end
        // by itself when the stitch is done.
        ModalScript script({[&](wxDialog& shown) { dialogs.push_back(shown.GetId()); }}, 60000);
        EXPECT_EQ(Press(10177), "");
    }
    // Comparing the whole list also rules out a second dialog, such as an error message after the
    // stitch.
    EXPECT_EQ(dialogs, std::vector<int>{kProgressWindowId});
    EXPECT_EQ(SelectedPage(), 10014);
    const oracle::Outcome size =
        oracle::Execute({oracle::FindOnPath("identify"), "-format", "%w %h", InRowA("rowA-panorama.jpg")});
    EXPECT_EQ(size.output, "600 300") << size.errorOutput;
}

// A stitch that fails or is cancelled in the progress window ends the command with its message
// or silently, and never as a success that left an output behind.
TEST_F(OutputCommandsTest, CreatePanoramaReportsFailureAndCancelWithoutOutput)
{
    OpenFrame();
    {
        TbqUpdateLocker lock(&Project());
        Project().SetIntUnlocked(&Project().outputWidth, 600);
        Project().SetIntUnlocked(&Project().outputHeight, 300);
    }
    m_Unit->GetConfig().SetValue("NumThreads", 1);
    const std::string output = InRowA("rowA-panorama.jpg");
    struct Case
    {
        const char* name;
        std::function<void()> before;
        ModalScript::Action inProgressWindow;
        bool failed;
    };
    const Case cases[] = {
        {"cancelled at once", [] {}, [](wxDialog& window) { ClickButton(window, kProgressCancelId); }, false},
        // A folder where the output goes: the finished file cannot take its place.
        {"output name taken by a folder", [&] { std::filesystem::create_directory(output); }, [](wxDialog&) {},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.before();
        // Declared outside the block, so it outlives the dialog script and can be checked once
        // that has gone.
        std::string outcome;
        {
            ModalScript script({c.inProgressWindow}, 60000);
            outcome = Press(10177);
            EXPECT_EQ(script.Started(), 1) << outcome;
        }
        if (c.failed)
        {
            // Neither empty nor "cancelled": a failure must be distinguishable from both a success
            // and a stop by the user.
            EXPECT_NE(outcome, "") << "a failed stitch reported as done";
            EXPECT_NE(outcome, "cancelled");
        }
        else
        {
            EXPECT_EQ(outcome, "cancelled");
        }
        // This is false for a missing path and for a folder alike, so one check serves both rows.
        EXPECT_FALSE(std::filesystem::is_regular_file(output)) << outcome;
    }
}

// The script view answers from the test, recording what it was shown and whether the stitcher
// had run by then.
class ScriptPresenter : public AnsweringPresenter
{
public:
    bool ShowScript(wxWindow*, wxString& script, const wxString&) override
    {
        scripts.push_back(script.utf8_string());
        // The stitcher script creates this file when it runs, so its presence tells whether the
        // stitcher came before the view.
        stitcherHadRun.push_back(std::filesystem::exists(sentMarker));
        return answer;
    }
    // Path of the file the stitcher script leaves behind; it has to be set before the command
    // runs.
    std::string sentMarker;
    // What the view returns to the command: false is the user's cancel, true lets the stitch go
    // on.
    bool answer = false;
    std::vector<std::string> scripts;
    std::vector<bool> stitcherHadRun;
};

TEST_F(OutputCommandsTest, WeftmakerScriptIsShownBeforeTheStitcherAndItsCancelStopsAll)
{
    ScriptPresenter presenter;
    presenter.sentMarker = m_Folder.Native("sent");
    const std::string stitcher = m_Folder.Native("stitcher");
    // Plays the stitcher: it copies its third argument, the script file, to the marker and writes
    // a dummy output for four extensions after the prefix in its second argument, so an output
    // exists whichever of these types the project asks for.
    WriteExecutable(stitcher, "#!/bin/sh\ncp \"$3\" '" + presenter.sentMarker +
                                  "'\nfor e in tif jpg png psd; do echo x > \"$2.$e\"; done\n");
    m_Unit->GetConfig().SetValue("WeftmakerApp", wxString::FromUTF8(stitcher));
    OpenFrame();
    // The script route refuses the example's exposure corrections, which it cannot apply.
    for (const auto& image : Project().images)
        image->SetDouble(&image->exposureParams[3], 0.0);
    Project().SetInt(&Project().stitcher, kWeftmaker);
    // SetValue sends no event in wxWidgets, so the command has to find the tick in the box itself.
    static_cast<wxCheckBox*>(m_Frame->FindWindow(10185))->SetValue(true);
    struct Case
    {
        bool answer;
        std::string outcome;
        bool stitched;
    };
    const Case cases[] = {{false, "cancelled", false}, {true, "", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        presenter.answer = c.answer;
        presenter.scripts.clear();
        presenter.stitcherHadRun.clear();
        // A marker left by an earlier row would look as if the stitcher had run before the view
        // was shown.
        std::filesystem::remove(presenter.sentMarker);
        {
            ModalScript script({[](wxDialog&) {}}, 60000);
            EXPECT_EQ(Press(10177), c.outcome);
        }
        ASSERT_EQ(presenter.scripts.size(), 1u);
        EXPECT_NE(presenter.scripts[0].find("IMG_100.jpg"), std::string::npos);
        // One entry, and it is false: the view came up once, before the stitcher started. The
        // marker checked on the next line then tells whether the stitcher ran at all.
        EXPECT_EQ(presenter.stitcherHadRun, std::vector<bool>{false});
        EXPECT_EQ(std::filesystem::exists(presenter.sentMarker), c.stitched);
    }
}

TEST_F(OutputCommandsTest, OutputDragCarriesTheExistingFileWithDroppingPaused)
{
    OpenFrame();
    // Checked here because the drag runner and the later checks use this pointer without testing
    // it.
    auto* target = dynamic_cast<TbqFileDropTarget*>(m_Frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    std::vector<std::vector<std::string>> dragged;
    std::vector<bool> droppingDuringDrag;
    m_Frame->SetOutputDragRunner([&](wxDataObject& data) {
        droppingDuringDrag.push_back(target->IsEnabled());
        auto* files = dynamic_cast<wxFileDataObject*>(&data);
        // In a lambda this ends just the lambda; the test goes on and then fails on the missing
        // entry in dragged as well.
        ASSERT_NE(files, nullptr);
        std::vector<std::string> names;
        for (const wxString& name : files->GetFilenames())
            names.push_back(name.utf8_string());
        dragged.push_back(names);
    });
    const std::string output = InRowA("rowA-panorama.jpg");
    wxWindow* icon = m_Frame->FindWindow(10325);
    // Hands a left press straight to the icon's handler. ProcessEvent works at once, so an error
    // thrown by the handler is caught by MessageOf inside the same call.
    const auto drag = [&] {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(icon);
        return MessageOf([&] { icon->GetEventHandler()->ProcessEvent(down); });
    };
    EXPECT_EQ(drag(), kNoFile);
    // Without a file the command stops at its message, and the drag runner is never reached.
    EXPECT_TRUE(dragged.empty());
    std::ofstream(output) << "jpeg";
    EXPECT_EQ(drag(), "");
    EXPECT_EQ(dragged, std::vector<std::vector<std::string>>{{output}});
    // Dropping is off while the drag runs, so the window does not accept its own output file as a
    // dropped one.
    EXPECT_EQ(droppingDuringDrag, std::vector<bool>{false});
    EXPECT_TRUE(target->IsEnabled()) << "dropping on again after the drag";
    // Replaces the runner with one that throws, so dropping must be switched on again on the error
    // path too, not just after a normal return.
    m_Frame->SetOutputDragRunner([](wxDataObject&) { throw TvkException("drag failed"); });
    EXPECT_EQ(drag(), "drag failed");
    EXPECT_TRUE(target->IsEnabled()) << "dropping on again after a failed drag";
}

TEST_F(OutputCommandsTest, PicturesOfTheOutputPages)
{
    OpenFrame();
    // With HDR on, the pages carry the HDR wording of the output labels.
    Project().SetBool(&Project().hdrSettings.enabled, true);
    PumpPending();
    auto* notebook = static_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId));
    for (int page : {10013, 10014, 10412})
    {
        notebook->SelectPage(page);
        // Lets whatever the page change has queued run first, so the picture shows the page in its
        // settled state.
        PumpPending();
        TAKE_SCREENSHOT(m_Frame.get(), "output-page-" + std::to_string(page));
    }
}
}
