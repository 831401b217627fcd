// The data unit's file choosers: the request each sends, the path it hands back, the folder
// it remembers, and nothing remembered or changed after Cancel.
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "TbqConfig.h"
#include "TorxFileFilters.h"
#include "TorxProjectFiles.h"
#include "TorxProject.h"
#include "TvkDCRaw.h"
#include "TvkException.h"

#include <wx/filedlg.h>

#include <functional>

namespace
{
// Runs the chooser commands of the data unit against a ChooserPresenter, which records each
// request and answers with the file and folder given to Choose. A presenter without such an answer
// plays Cancel, which reaches the caller as TvkAbort. Most tests walk a table: they set the
// remembered folder in the configuration, run the command, then compare the request, the returned
// path and the folder stored afterwards. The last two tests need no data unit and check the filter
// text and the extension list directly.
constexpr long kOpen = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
constexpr long kSaveAsking = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;

// The filter comes as a finished wxString because some callers join it from parts. Fields not set
// here, such as name, keep their defaults.
TbqFileDialogRequest Request(const char* title, const wxString& filter, const char* folder, const char* fileName,
                             long style)
{
    TbqFileDialogRequest request;
    request.title = U(title);
    request.filter = filter;
    request.folder = U(folder);
    request.fileName = U(fileName);
    request.style = style;
    return request;
}

// Built with the same functions that the FileFilters tests check against literal text, so the
// chooser tests only have to show that this filter is the one requested.
wxString ImagesFilter()
{
    wxString filter;
    BuildFileFilter(filter, U("支持的格式"), GetImageFileExtensions(), true);
    return filter;
}

// One chooser command as the windows call it; path is its path in and out.
using Command = std::function<void(TorxDataUnit&, wxString& path)>;
}

class SideFileChoosersTest : public DataUnitFixture
{
protected:
    SideFileChoosersTest() : m_Unit(MakeDataUnit()) {}

    TbqConfig& Config() { return m_Unit->GetConfig(); }

    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(SideFileChoosersTest, CurveHdrAndBatchCommandsSendTheirRequestAndRememberTheirFolder)
{
    // The batch commands have no configuration key in the table; their start folder comes from the
    // unit and is read before a command has run.
    const wxString batchFolder = m_Unit->GetBatchListFolder();
    struct Case
    {
        const char* name;
        Command command;
        TbqFileDialogRequest request;
        // Empty for commands whose folder is not looked up in the configuration; the loop then
        // skips the checks of the remembered folder.
        const char* key;
    };
    // Only the load and open filters get this entry; the save filters offer their own type alone.
    const wxString all = U("|全部文件 (*.*)|*.*");
    const Case cases[] = {
        {"save response curve", [](TorxDataUnit& u, wxString& p) { u.SaveCameraResponseCurve(p); },
         Request("保存相机响应曲线", U("相机响应曲线 (*.orxcurve)|*.orxcurve"), "/start/", "", kSaveAsking),
         "LastUsedCameraResponseCurveFolder"},
        {"load response curve", [](TorxDataUnit& u, wxString& p) { u.LoadCameraResponseCurve(p); },
         Request("加载相机响应曲线", U("相机响应曲线 (*.orxcurve)|*.orxcurve") + all, "/start/", "", kOpen),
         "LastUsedCameraResponseCurveFolder"},
        {"save vignetting", [](TorxDataUnit& u, wxString& p) { u.SaveVignettingCurve(p); },
         Request("保存渐晕曲线", U("渐晕曲线 (*.orxvignetting)|*.orxvignetting"), "/start/", "", kSaveAsking),
         "LastUsedVignettingCurveFolder"},
        {"load vignetting", [](TorxDataUnit& u, wxString& p) { u.LoadVignettingCurve(p); },
         Request("加载渐晕曲线", U("渐晕曲线 (*.orxvignetting)|*.orxvignetting") + all, "/start/", "", kOpen),
         "LastUsedVignettingCurveFolder"},
        {"save HDR settings", [](TorxDataUnit& u, wxString& p) { u.SaveHDRSettings(p); },
         Request("保存 HDR 设置", U("HDR 设置 (*.orxhdrparams)|*.orxhdrparams"), "/start/", "", kSaveAsking),
         "LastUsedHDRParametersFolder"},
        {"load HDR settings", [](TorxDataUnit& u, wxString& p) { u.LoadHDRSettings(p); },
         Request("加载 HDR 设置", U("HDR 设置 (*.orxhdrparams)|*.orxhdrparams") + all, "/start/", "", kOpen),
         "LastUsedHDRParametersFolder"},
        {"save batch list", [](TorxDataUnit& u, wxString& p) { u.SaveBatchList(p); },
         Request("保存批量列表", U("Orvex 批量列表 (*.orxbatch)|*.orxbatch"), "", "", kSaveAsking), ""},
        {"open batch list", [](TorxDataUnit& u, wxString& p) { u.OpenBatchList(p); },
         Request("打开批量列表", U("Orvex 批量列表 (*.orxbatch)|*.orxbatch") + all, "", "", kOpen), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A copy, since the table is const and the batch cases get their folder only here.
        TbqFileDialogRequest expected = c.request;
        // Set anew for each case, because saving and loading share a key and the case before has
        // left "/chosen/" in it.
        if (*c.key)
            Config().SetValue(c.key, "/start/");
        else
            expected.folder = batchFolder;
        // Takes the extension out of the label: "… (*.orxcurve)|*.orxcurve" gives "orxcurve" and
        // so "/chosen/x.orxcurve". As the name already ends with it, the save commands hand it
        // back unchanged.
        const wxString extension = expected.filter.AfterFirst('.').BeforeFirst(')');
        const wxString chosen = "/chosen/x." + extension;
        {
            // No Choose call, so this one cancels. The block ends its life before the answering
            // presenter is created.
            ChooserPresenter cancelling;
            wxString path;
            EXPECT_THROW(c.command(*m_Unit, path), TvkAbort);
            EXPECT_EQ(path, "") << "Cancel hands back no path";
            if (*c.key)
            {
                EXPECT_EQ(Config().GetValue(c.key).ToString(), "/start/") << "nor a folder";
            }
        }
        ChooserPresenter presenter;
        presenter.Choose({chosen}, "/chosen/");
        wxString path;
        c.command(*m_Unit, path);
        // Asserted, not just expected, because the next lines read the first element.
        ASSERT_EQ(presenter.requests.size(), 1u);
        EXPECT_EQ(presenter.requests[0], expected);
        EXPECT_EQ(presenter.requests[0].name, "filedlg");
        EXPECT_EQ(path, chosen);
        if (*c.key)
        {
            EXPECT_EQ(Config().GetValue(c.key).ToString(), "/chosen/");
        }
    }
}

TEST_F(SideFileChoosersTest, SavedNamesGetTheExtensionUnlessTheyEndWithItInAnyCase)
{
    struct Case
    {
        const char* typed;
        const char* path;
    };
    // The extension is appended and does not replace another one, so "curve.txt" becomes
    // "curve.txt.orxcurve". An ending that differs only in case counts as present and keeps its
    // spelling.
    const Case cases[] = {
        {"/c/curve.txt", "/c/curve.txt.orxcurve"},
        {"/c/curve.ORXCURVE", "/c/curve.ORXCURVE"},
        {"/c/curve", "/c/curve.orxcurve"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ChooserPresenter presenter;
        presenter.Choose({c.typed}, "/c/");
        wxString path;
        m_Unit->SaveCameraResponseCurve(path);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(SideFileChoosersTest, StartFoldersAndProposedNamesFollowTheGivenPath)
{
    struct Case
    {
        const char* name;
        bool save;
        const char* option;
        const char* path;
        const char* folder;
        const char* fileName;
    };
    // Opening prefers the remembered folder and falls back on the path's folder; saving does it
    // the other way round. Saving also proposes a name in which the extension is replaced, "a.txt"
    // giving "a.orxcurve", unlike a typed name, which gets it appended.
    const Case cases[] = {
        {"open: empty option and path give the default folder", false, "", "", "", ""},
        {"open: the option wins over the path", false, "/opt/", "/p/a.orxcurve", "/opt/", ""},
        {"open: without option the path's folder", false, "", "/p/a.orxcurve", "/p/", ""},
        {"save: the path's folder and name with the extension", true, "/opt/", "/p/a.txt", "/p/", "a.orxcurve"},
        {"save: the option without path", true, "/opt/", "", "/opt/", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Config().SetValue("LastUsedCameraResponseCurveFolder", c.option);
        ChooserPresenter presenter;
        // Every case ends in Cancel, so the path must come back as given: the proposed
        // "a.orxcurve" goes into the request but not into the caller's string.
        wxString path = c.path;
        if (c.save)
            EXPECT_THROW(m_Unit->SaveCameraResponseCurve(path), TvkAbort);
        else
            EXPECT_THROW(m_Unit->LoadCameraResponseCurve(path), TvkAbort);
        ASSERT_EQ(presenter.requests.size(), 1u);
        EXPECT_EQ(presenter.requests[0].folder, c.folder);
        EXPECT_EQ(presenter.requests[0].fileName, c.fileName);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(SideFileChoosersTest, ImageAndOutputChoosersSendTheirRequest)
{
    // The commands below capture these two by reference, so the loop can set them before a call
    // and read the result after it.
    std::vector<wxString> list;
    wxString path;
    struct Case
    {
        const char* name;
        std::function<void()> command;
        TbqFileDialogRequest request;
        const char* key;
    };
    const wxString images = ImagesFilter();
    // Choosers that return a list allow several files; the one for a single panorama uses kOpen
    // alone.
    const long many = kOpen | wxFD_MULTIPLE;
    // The QuickTime VR chooser starts from the given path "/kept".
    const Case cases[] = {
        {"QuickTime VR, asking", [&] { m_Unit->ChooseQTVROutputFile(path, "mov", true); },
         Request("另存为", ".mov files (*.mov)|*.mov", "/", "kept.mov", kSaveAsking), "LastUsedSaveQTVRFolder"},
        {"QuickTime VR, not asking", [&] { m_Unit->ChooseQTVROutputFile(path, "mov", false); },
         Request("另存为", ".mov files (*.mov)|*.mov", "/", "kept.mov", wxFD_SAVE), "LastUsedSaveQTVRFolder"},
        {"panoramas", [&] { m_Unit->ChooseStitchedPanoramas(list, true); },
         Request("打开全景图", images, "/start/", "", many), "LastUsedOpenStitchedPanoramaFolder"},
        {"one panorama", [&] { m_Unit->ChooseStitchedPanorama(path); },
         Request("打开全景图", images, "/start/", "", kOpen), "LastUsedOpenStitchedPanoramaFolder"},
        {"add source images", [&] { m_Unit->ChooseSourceImages(nullptr, list, false, ""); },
         Request("添加图像", images, "/start/", "", many), "LastUsedSourceImageFolder"},
        {"add source images from a folder", [&] { m_Unit->ChooseSourceImages(nullptr, list, false, "/given/"); },
         Request("添加图像", images, "/given/", "", many), "LastUsedSourceImageFolder"},
        {"replace a source image", [&] {
             // The loop has just put its own list in place, so the case sets the files to replace
             // here. The first of them gives the folder "/old/" and the name "IMG_1.jpg"; the
             // second has no influence on the request.
             list = {"/old/IMG_1.jpg", "/other/IMG_2.jpg"};
             m_Unit->ChooseSourceImages(nullptr, list, true, "");
         },
         Request("替换图像", images, "/old/", "IMG_1.jpg", many), "LastUsedSourceImageFolder"},
        {"replace into a folder", [&] {
             // A given folder wins over that of the replaced file, and then no name is proposed.
             list = {"/old/IMG_1.jpg"};
             m_Unit->ChooseSourceImages(nullptr, list, true, "/given/");
         },
         Request("替换图像", images, "/given/", "", many), "LastUsedSourceImageFolder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Config().SetValue(c.key, "/start/");
        {
            // The request is compared in this cancelled run, while path still holds "/kept", from
            // which the QuickTime VR cases derive the folder "/" and the name "kept.mov".
            ChooserPresenter cancelling;
            path = "/kept";
            list = {"/kept.jpg"};
            EXPECT_THROW(c.command(), TvkAbort);
            ASSERT_EQ(cancelling.requests.size(), 1u);
            EXPECT_EQ(cancelling.requests[0], c.request);
            EXPECT_EQ(Config().GetValue(c.key).ToString(), "/start/");
            EXPECT_EQ(path, "/kept");
        }
        ChooserPresenter presenter;
        presenter.Choose({"/chosen/a.mov"}, "/chosen/");
        // Emptied so that the result below can only come from the command and not from the run
        // before.
        path.clear();
        list.clear();
        c.command();
        EXPECT_EQ(Config().GetValue(c.key).ToString(), "/chosen/");
        // A command fills either the path or the list, and the table does not say which. For the
        // replace cases this also shows that the chosen file takes the place of the whole old
        // list.
        EXPECT_TRUE(path == "/chosen/a.mov" || list == std::vector<wxString>{"/chosen/a.mov"});
    }
}

TEST_F(SideFileChoosersTest, ChoosingTheOutputFileStoresItWithAValidExtensionAndNoUndoStep)
{
    const wxString project = m_Folder.Path("p.orp");
    // The project needs a file first: the output name "pano.jpg" has no folder, and the request is
    // expected to start in the folder of the project.
    m_Unit->SaveProjectToFile(project);
    TorxProject& p = m_Unit->GetProject();
    p.outputSettings.outputFile = "pano.jpg";
    // Taken after the direct change above, so that the later comparison covers the chooser alone.
    const int entries = m_Unit->GetUndoHandler().GetEntryCount();
    ChooserPresenter presenter;
    presenter.Choose({"/out/result.png"}, "/out/");
    m_Unit->ChooseOutputFile();
    // The joined folder string is a temporary; it lasts until Request has returned, which is long
    // enough because the text is stored as a wxString. The style has no overwrite prompt.
    const TbqFileDialogRequest expected =
        Request("保存全景图", "*.jpg|*.jpg|" + U("全部文件 (*.*)|*.*"), (m_Folder.Native() + "/").c_str(), "pano.jpg",
                wxFD_SAVE);
    ASSERT_EQ(presenter.requests.size(), 1u);
    EXPECT_EQ(presenter.requests[0], expected);
    // Here the extension is replaced, not appended: the filter asks for jpg, so "result.png" is
    // stored as "result.jpg".
    EXPECT_EQ(p.outputSettings.outputFile, "/out/result.jpg");
    EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), entries);
    EXPECT_TRUE(m_Unit->IsModified());

    // The presenter's one answer is used up, so this call counts as cancelled and must leave the
    // stored name alone.
    EXPECT_THROW(m_Unit->ChooseOutputFile(), TvkAbort);
    EXPECT_EQ(p.outputSettings.outputFile, "/out/result.jpg");
}

TEST(FileFilters, MasksKeepTheirCaseAndPatternsAreLowerCase)
{
    struct Case
    {
        const char* extensions;
        bool addAllFiles;
        const char* filter;
    };
    // The label shows the extensions as written, while the patterns are lower case: "TIF" gives
    // "*.TIF" and "*.tif". Blanks around an entry are trimmed and an empty entry between two
    // commas is dropped. The entry for all files has no blank before its bracket here, unlike that
    // of the curve and batch choosers.
    const Case cases[] = {
        {"jpg,TIF", false, "图像 (*.jpg,*.TIF)|*.jpg;*.tif"},
        {" jpg , TIF ", true, "图像 (*.jpg,*.TIF)|*.jpg;*.tif|全部文件(*.*)|*.*"},
        {"jpg,,png", false, "图像 (*.jpg,*.png)|*.jpg;*.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extensions);
        wxString out;
        BuildFileFilter(out, U("图像"), c.extensions, c.addAllFiles);
        EXPECT_EQ(out, U(c.filter));
    }
}

TEST(FileFilters, ImageExtensionsListRawAndHdrAfterBmp)
{
    const wxString extensions = GetImageFileExtensions();
    EXPECT_EQ(extensions, "jpg,jpeg,jpe,tif,tiff,png,bmp," + GetRawFileExtensions() + ",exr,hdr,rgbe");
    // The comparison above takes the raw extensions from the same program, so this literal start
    // makes sure that the raw list is not empty and begins with crw.
    EXPECT_TRUE(extensions.StartsWith("jpg,jpeg,jpe,tif,tiff,png,bmp,crw,"));
}
