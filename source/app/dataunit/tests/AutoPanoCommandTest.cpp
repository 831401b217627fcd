// The AutoPano command with the stand-in AutoPano: points found or not, a program that is not
// there, and failures that leave the project, its history and the swap folder as they were.
#include "DataUnitCommandSupport.h"
#include "ThrownMessage.h"
#include "TbqConfig.h"

#include <gtest/gtest.h>

namespace
{
// Runs the command against a substitute program steered by environment variables, then checks what
// is left in the project, the undo history, the runner pointer and the swap folder. MakeUnit has
// to come first, because it loads the project and sets the program path and the substitute's
// behaviour. Each case then creates its presenter before calling RunAutopano, so that messages can
// be read from its asked list. A text copy of the project taken before the run serves to show that
// nothing changed.
class AutoPanoCommandTest : public DataUnitFixture
{
protected:
    // The rowA project and the stand-in AutoPano writing these results (see FakeAutoPano).
    std::unique_ptr<TorxDataUnit> MakeUnit(const char* mode, const char* points)
    {
        auto unit = MakeDataUnit();
        LoadRowA(*unit);
        unit->GetConfig().SetValue("AutoPanoApp", wxString::FromUTF8(FAKE_AUTOPANO_PROGRAM));
        m_Environment.Set("ORVEX_FAKE_MODE", mode);
        m_Environment.Set("ORVEX_FAKE_POINTS", points);
        // The failing program case expects this same 2 at the end of its message.
        m_Environment.Set("ORVEX_FAKE_EXIT", "2");
        return unit;
    }

    // Whether a work folder of the command is still in the swap folder.
    bool WorkFolderLeft() const
    {
        // A start position of 0 lets rfind match only at the beginning, so this tests for a
        // prefix.
        for (const std::string& name : m_Folder.Names())
            if (name.rfind("orvex-", 0) == 0)
                return true;
        return false;
    }
};
}

TEST_F(AutoPanoCommandTest, NewPointsReplaceTheProjectWithOneStepAndNoneChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* points;
        int added;
        const char* message;
    };
    const Case cases[] = {
        {"two new", "0 1 1 2 3 4;1 2 5 6 7 8", 2, "Autopano 找到 2 个新的控制点。"},
        {"none", "", 0, "Autopano 不能找到任何(新的)控制点。"},
    };
    for (const Case& c : cases)
    {
        auto unit = MakeUnit(nullptr, c.points);
        // The expectation is relative to this count, so the test does not depend on how many
        // points rowA brings along.
        const std::size_t before = unit->GetProject().controlPoints.size();
        const std::string text = ProjectText(unit->GetProject());
        CommandPresenter presenter;
        unit->RunAutopano(nullptr, {0, 1, 2});
        EXPECT_EQ(presenter.asked, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(unit->GetProject().controlPoints.size(), before + c.added) << c.name;
        EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), c.added ? "AutoPano" : "") << c.name;
        if (!c.added)
        {
            EXPECT_EQ(ProjectText(unit->GetProject()), text) << c.name;
        }
        EXPECT_EQ(unit->GetAutoPanoRunner(), nullptr) << c.name;
        EXPECT_FALSE(WorkFolderLeft()) << c.name;
    }
}

TEST_F(AutoPanoCommandTest, MissingProgramsAndFailuresChangeNothing)
{
    const std::string missing = m_Folder.Native("no-autopano");
    struct Case
    {
        const char* name;
        std::string program;  // empty: the stand-in
        const char* mode;
        std::string message;
        // The message follows the name and line of AutoPano's result file.
        bool atResultLine = false;
    };
    const Case cases[] = {
        {"empty option", "-", nullptr,
         "未能找到文件 ''。\n请转到工具/选项/插件，并配置正确的路径到 Autopano 可执行的。"},
        {"missing program", missing, nullptr,
         "未能找到文件 '" + missing + "'。\n请转到工具/选项/插件，并配置正确的路径到 Autopano 可执行的。"},
        {"failing program", "", "fail", "错误运行 AutoPano:\nAutoPano 退出，错误代码 2"},
        {"bad result", "", "bad", "无效的文件格式", true},
    };
    for (const Case& c : cases)
    {
        // A point is on offer in every case, so an unchanged project cannot be put down to missing
        // results.
        auto unit = MakeUnit(c.mode, "0 1 1 2 3 4");
        // A dash stands for an option that is not set at all, which the message shows as an empty
        // file name.
        if (c.program == "-")
            unit->GetConfig().RemoveValue("AutoPanoApp");
        else if (!c.program.empty())
            unit->GetConfig().SetValue("AutoPanoApp", wxString::FromUTF8(c.program));
        const std::string text = ProjectText(unit->GetProject());
        CommandPresenter presenter;
        const std::string message = MessageOf([&] { unit->RunAutopano(nullptr, {0, 1}); });
        if (c.atResultLine)
        {
            // Only the extension and the end of the text are compared, which leaves the result
            // file's path and the line number open.
            EXPECT_NE(message.find(".oto，第 "), std::string::npos) << message;
            EXPECT_TRUE(message.ends_with(" 行: " + c.message)) << message;
        }
        else
            EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(ProjectText(unit->GetProject()), text) << c.name;
        EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 1) << c.name;
        EXPECT_TRUE(presenter.asked.empty()) << c.name;
        EXPECT_EQ(unit->GetAutoPanoRunner(), nullptr) << c.name;
        EXPECT_FALSE(WorkFolderLeft()) << c.name;
    }
}
