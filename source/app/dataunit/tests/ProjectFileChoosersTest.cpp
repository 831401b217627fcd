// The open dialog of projects and templates: the request per kind (title, start folder,
// selection), the paths appended, the folder kept, and nothing kept after Cancel.
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "TbqConfig.h"
#include "TvkException.h"

#include <wx/filedlg.h>

namespace
{
constexpr long kOpen = wxFD_OPEN | wxFD_FILE_MUST_EXIST;

class ProjectFileChoosersTest : public DataUnitFixture
{
protected:
    ProjectFileChoosersTest() : m_Unit(MakeDataUnit()) {}

    TbqConfig& Config() { return m_Unit->GetConfig(); }
    wxString Value(const char* key) { return Config().GetValue(key).ToString(); }

    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(ProjectFileChoosersTest, EachKindAsksFromItsFolderAndKeepsWhereItEnded)
{
    struct Case
    {
        const char* name;
        bool forTemplate;
        bool multiple;
        bool lastUsedTemplate;  // "OpenTemplateInitiallyGoesToLastUsedFolder"
        const char* templateFolder; // "LastUsedTemplateFolder"; the template folder is /t/
        const char* title;
        const char* start;
        const char* key;
    };
    const Case cases[] = {
        {"one project", false, false, true, "/lt/", "打开方案", "/p/", "LastUsedProjectFolder"},
        {"several projects", false, true, false, "/lt/", "打开方案", "/p/", "LastUsedProjectFolder"},
        {"template from the template folder", true, false, false, "/lt/", "应用模板", "/t/", "LastUsedTemplateFolder"},
        {"template from the last folder", true, true, true, "/lt/", "应用模板", "/lt/", "LastUsedTemplateFolder"},
        {"template without a last folder", true, false, true, "", "应用模板", "/p/", "LastUsedTemplateFolder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Config().SetValue("TemplateDir", "/t");
        Config().SetValue("LastUsedProjectFolder", "/p/");
        Config().SetValue("LastUsedTemplateFolder", U(c.templateFolder));
        Config().SetValue("OpenTemplateInitiallyGoesToLastUsedFolder", c.lastUsedTemplate);
        TbqFileDialogRequest expected;
        expected.title = U(c.title);
        expected.filter = U("Orvex 方案 (*.orp)|*.orp|全部文件 (*.*)|*.*");
        expected.folder = U(c.start);
        expected.style = c.multiple ? kOpen | wxFD_MULTIPLE : kOpen;

        ChooserPresenter presenter;
        presenter.Choose({"/c/a.orp", "/c/b.orp"}, "/c/");
        std::vector<wxString> list{"/kept.orp"};
        m_Unit->ChooseProjectFiles(list, c.forTemplate, c.multiple);
        ASSERT_EQ(presenter.requests.size(), 1u);
        EXPECT_EQ(presenter.requests[0], expected);
        EXPECT_EQ(list, (std::vector<wxString>{"/kept.orp", "/c/a.orp", "/c/b.orp"}));
        EXPECT_EQ(Value(c.key), "/c/");
        const char* other = c.forTemplate ? "LastUsedProjectFolder" : "LastUsedTemplateFolder";
        EXPECT_EQ(Value(other), c.forTemplate ? U("/p/") : U(c.templateFolder)) << "the other folder stays";

        presenter.Choose({"/d/one.orp"}, "/d/");
        wxString path = "/before.orp";
        m_Unit->ChooseProjectFile(path, c.forTemplate);
        EXPECT_EQ(path, "/d/one.orp");
        ASSERT_EQ(presenter.requests.size(), 2u);
        EXPECT_EQ(presenter.requests[1].style, kOpen) << "a single file";
        EXPECT_EQ(presenter.requests[1].title, expected.title);
    }
}

TEST_F(ProjectFileChoosersTest, CancelThrowsAndKeepsNothing)
{
    Config().SetValue("LastUsedProjectFolder", "/p/");
    Config().SetValue("LastUsedTemplateFolder", "/lt/");
    for (const bool forTemplate : {false, true})
    {
        ChooserPresenter presenter;
        std::vector<wxString> list{"/kept.orp"};
        EXPECT_THROW(m_Unit->ChooseProjectFiles(list, forTemplate, true), TvkAbort);
        EXPECT_EQ(list, std::vector<wxString>{"/kept.orp"});
        wxString path = "/before.orp";
        EXPECT_THROW(m_Unit->ChooseProjectFile(path, forTemplate), TvkAbort);
        EXPECT_EQ(path, "/before.orp");
        EXPECT_EQ(presenter.requests.size(), 2u);
    }
    EXPECT_EQ(Value("LastUsedProjectFolder"), "/p/");
    EXPECT_EQ(Value("LastUsedTemplateFolder"), "/lt/");
}
}
