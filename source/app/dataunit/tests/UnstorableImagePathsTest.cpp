// Image files whose path no project file can hold (a double quote in it): refused, named,
// wherever they would enter the project, so that the project stays savable; a project file
// that already holds one still opens, and its save names the image.
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "RowATestSupport.h"
#include "TbqTextFiles.h"
#include "ThrownMessage.h"
#include "TorxImage.h"
#include "TorxImageFileProbe.h"
#include "TorxImageInfo.h"
#include "TorxProject.h"

#include <functional>

namespace
{
// Yes of the question that offers the other shots of a series.
constexpr int kAddRelated = 5100;

std::vector<wxString> FileNames(TorxProject& project)
{
    std::vector<wxString> names;
    for (const auto& image : project.images)
        names.push_back(image->fileName.Get());
    return names;
}
}

class UnstorableImagePathsTest : public DataUnitFixture
{
protected:
    UnstorableImagePathsTest() : m_PreviousProbe(SetImageInfoFunction(nullptr))
    {
        InstallImageInfoProbe();
        // A series of three shots, one of them with quotes in its name, and a folder with a
        // quote that holds a shot of the project's name.
        for (const char* folder : {"shots", "new \"shots\""})
            std::filesystem::create_directories(m_Folder.Native(folder));
        std::filesystem::copy_file(rowa::kRowA + "IMG_100.jpg", m_Folder.Native("shots/IMG_100.jpg"));
        std::filesystem::copy_file(rowa::kRowA + "IMG_101.jpg", m_Folder.Native("shots/IMG_\"101\".jpg"));
        std::filesystem::copy_file(rowa::kRowA + "IMG_102.jpg", m_Folder.Native("shots/IMG_102.jpg"));
        std::filesystem::copy_file(rowa::kRowA + "IMG_100.jpg", m_Folder.Native("new \"shots\"/IMG_100.jpg"));
        m_Unit = MakeDataUnit();
    }
    ~UnstorableImagePathsTest() override { SetImageInfoFunction(m_PreviousProbe); }

    TorxProject& Project() { return m_Unit->GetProject(); }
    wxString Quoted() const { return m_Folder.Path("shots/IMG_\"101\".jpg"); }

    TorxImageInfoFunction m_PreviousProbe;
    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(UnstorableImagePathsTest, EveryEntryRefusesAQuotedPathByNameAndTheProjectStaysSavable)
{
    struct Case
    {
        const char* name;
        std::function<void(TorxDataUnit&, ChooserPresenter&)> enter;
        // The path the refusal names.
        std::string refused;
    };
    const std::string quoted = m_Folder.Native("shots/IMG_\"101\".jpg");
    const Case cases[] = {
        {"added with the file dialog",
         [this](TorxDataUnit& unit, ChooserPresenter& presenter) {
             presenter.Choose({Quoted()}, m_Folder.Path("shots"));
             unit.AddImages(nullptr);
         },
         quoted},
        {"dropped or named on the command line, among others",
         [this](TorxDataUnit& unit, ChooserPresenter&) {
             wxArrayString files;
             files.Add(m_Folder.Path("shots/IMG_102.jpg"));
             files.Add(Quoted());
             unit.OpenDroppedFiles(files);
         },
         quoted},
        {"found as a related image of the series and accepted",
         [this](TorxDataUnit& unit, ChooserPresenter& presenter) {
             presenter.replies.push_back({kAddRelated});
             unit.AutoAddRelatedImages({m_Folder.Path("shots/IMG_102.jpg")}, 0, 0);
         },
         quoted},
        {"chosen to replace an image", [this](TorxDataUnit& unit, ChooserPresenter&) { unit.ReplaceImage(0, Quoted()); },
         quoted},
        {"replacing from a folder whose name holds a quote",
         [this](TorxDataUnit& unit, ChooserPresenter&) { unit.ReplaceImages({0}, m_Folder.Path("new \"shots\"")); },
         m_Folder.Native("new \"shots\"/IMG_100.jpg")},
    };
    const wxString saved = m_Folder.Path("saved.orp");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit = MakeDataUnit();
        m_Unit->GetConfig().SetValue("AutoAddRelatedImages", false);
        m_Unit->AutoAddRelatedImages({m_Folder.Path("shots/IMG_100.jpg")}, 0, 0);
        m_Unit->GetConfig().SetValue("AutoAddRelatedImages", true);
        const std::vector<wxString> before = FileNames(Project());
        ASSERT_EQ(before.size(), 1u);
        ChooserPresenter presenter;
        EXPECT_EQ(MessageOf([&] { c.enter(*m_Unit, presenter); }), "无效值: " + c.refused);
        EXPECT_EQ(FileNames(Project()), before) << "nothing entered";
        EXPECT_EQ(MessageOf([&] { m_Unit->SaveProjectToFile(saved); }), "") << "the project stays savable";
        EXPECT_TRUE(wxFileExists(saved));
        std::filesystem::remove(saved.utf8_string());
    }
}

TEST_F(UnstorableImagePathsTest, AProjectFileHoldingOneOpensAndItsSaveNamesTheImage)
{
    m_Unit->GetConfig().SetValue("AutoAddRelatedImages", false);
    m_Unit->AutoAddRelatedImages({m_Folder.Path("shots/IMG_102.jpg")}, 0, 0);
    const wxString original = m_Folder.Path("original.orp");
    m_Unit->SaveProjectToFile(original);
    // An older or hand-made file: the path stands unquoted, with quotes in its name.
    wxString text = ReadTextFile(original, wxConvUTF8);
    ASSERT_EQ(text.Replace("\"shots/IMG_102.jpg\"", "shots/IMG_\"101\".jpg"), 1u) << text;
    const wxString held = m_Folder.Path("held.orp");
    WriteTextFile(text, held, wxConvUTF8);

    m_Unit->OpenProject(held, false);
    ASSERT_EQ(FileNames(Project()), std::vector<wxString>{Quoted()});
    EXPECT_EQ(Project().images[0]->width, 1200);
    EXPECT_EQ(ThrownMessage([&] { m_Unit->SaveProjectToFile(m_Folder.Path("again.orp")); }),
              wxString::FromUTF8("无效值: ") + Quoted());
    EXPECT_FALSE(wxFileExists(m_Folder.Path("again.orp")));
}
