// The data unit's hand-over of the project to the batch stitcher: saved and sent, or sent as a
// temporary copy.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqFileSystem.h"
#include "TorxBatchCommandLine.h"
#include "TorxProject.h"
#include "TorxProjectFiles.h"
#include "TorxTranslateUtf8.h"
#include "TorxUniqueFileName.h"
#include "TvkVirtualMemoryManagerV2.h"

namespace
{
// The swap folder chosen for a file of this size receives the temporary copy.
constexpr std::int64_t kTemporaryCopyBytes = 1000000;

// The close option counts only with a project file.
wxString CommandLineFor(TbqConfig& config, const wxString& projectFile, bool deleteWhenDone)
{
    std::vector<wxString> switchNames;
    std::vector<wxString> files;
    if (!projectFile.empty())
    {
        if (deleteWhenDone)
            switchNames.push_back("d");
        if (config.GetValue("CloseBatchStitcherWhenDone").AsBool())
            switchNames.push_back("x");
        files.push_back(projectFile);
    }
    return BuildBatchCommandLine(switchNames, files);
}

bool BatchAligns(TorxProject& project)
{
    TbqReadLocker read(&project);
    return project.defaults.batchAlign;
}
}

void TorxDataUnit::HandToBatchStitcher(const wxString& projectFile, bool deleteWhenDone)
{
    DeliverBatchCommandLine(CommandLineFor(*m_Config, projectFile, deleteWhenDone));
}

void TorxDataUnit::SendToBatchStitcherCommand(wxWindow* /*window*/)
{
    const bool align = BatchAligns(*m_Project);
    if (align)
        AskWithDontAskAgain(
            TranslateUtf8("为这个项目的批量拼接器配置生成控制点和对准图像。对准后的结果将写入回到当前的方案文件。"
                          "为了防止同时修改同一个方案文件，该方案在此窗口将被关闭。\n\n"
                          "如果你不想批量拼接器生成控制点和修改方案文件，请按取消并在方案设置标签里改变批量拼接器行为的设置。\n\n"
                          "或者按下确定去发送方案到批量拼接器；一个新的空方案将被装载在此窗口中。"),
            "WarnSendBatchStitcherCloseProject");
    if (m_ProjectFileName.empty())
        SaveProjectAs();
    else if (m_Modified)
        SaveProjectToFile(m_ProjectFileName);
    // Built before the project is closed: a name that cannot be handed over keeps it open.
    const wxString commandLine = CommandLineFor(*m_Config, m_ProjectFileName, false);
    if (align)
        NewProject(true, false);
    DeliverBatchCommandLine(commandLine);
}

void TorxDataUnit::SendTempCopyToBatchStitcher()
{
    if (BatchAligns(*m_Project))
        AskWithDontAskAgain(TranslateUtf8("对于当前方案，批量拼接器被配置为生成控制点，发送一个当前方案的临时副本到批量拼接器；"
                                          "在完成之后该临时方案将被删除，并且生成的控制点将丢失。"
                                          "推荐你选择\"保存并发送到批量拼接器\"代替。") +
                                TranslateUtf8("\n\n无论如何继续吗?"),
                            wxString());
    const wxString name = m_ProjectFileName.empty() ? m_Project->GetDefaultProjectFileName() : m_ProjectFileName;
    TorxProject copy(false);
    copy = *m_Project;
    copy.SetString(&copy.outputSettings.outputFile, copy.GetAbsoluteOutputFileName(name));
    const wxString file =
        MakeUniqueFileName(m_Services.memoryManager->GetBestSwapFolder(kTemporaryCopyBytes) + "orxtemp_", ".orp");
    try
    {
        const wxString commandLine = CommandLineFor(*m_Config, file, true);
        WriteProjectToFile(file, copy);
        DeliverBatchCommandLine(commandLine);
    }
    catch (...)
    {
        // Nobody would ever delete a copy that was not handed over.
        RemoveFileIfExists(file);
        throw;
    }
}
