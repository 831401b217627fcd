// The warnings a stitch gives before it starts, the estimate of its temporary disk space
// among them.
#include "TorxStitchWarnings.h"

#include "TbqFileSystem.h"
#include "TbqLockableObservable.h"
#include "TbqTextFormatting.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxStitchMemoryEstimate.h"
#include "TvkTranslation.h"

#include <set>

#include <sys/stat.h>

namespace
{
wxString Translated(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}
}

void CollectStitchWarnings(TorxProject& project, std::vector<wxString>& messages, std::vector<wxString>& names,
                           bool preview, TvkVirtualMemoryManagerV2& memory)
{
    project.CheckBeforeStitch(messages, names, preview);
    const wxString space = EstimateTempSpace(project, true, preview, memory);
    if (!space.empty())
    {
        messages.push_back(space);
        names.push_back(wxString());
    }
}

wxString EstimateTempSpace(TorxProject& project, bool onlyWhenShort, bool preview, TvkVirtualMemoryManagerV2& memory)
{
    TbqReadLocker lock(&project);
    if (project.stitcher == kWeftmaker)
        return wxString();
    const double needed = EstimateStitchMemory(project, preview);
    const double available = GetSwapFolderFreeSpace(memory);
    if (onlyWhenShort && needed < available)
        return wxString();
    return DescribeTempSpace(needed, available, project.blender != kOwnBlender);
}

wxString DescribeTempSpace(double needed, double available, bool pluginBlender)
{
    wxString text = wxString::Format(Translated("拼接这个方案需要至多 %s 临时空间。在配置的临时文件夹有 %s 可用的"),
                                     FormatByteSize(needed), FormatByteSize(available));
    if (needed < available)
    {
        text += Translated("，因而应该有足够的空间。");
        if (pluginBlender)
            text += Translated("\n请注意，你的方案设置为使用混合插件。以上的磁盘空间计算不包括临时磁盘空间所要求的混合插件。");
    }
    else
    {
        const wxString drive = Translated("驱动器");
        text += wxString::Format(Translated("，可能不够空间。\n请在%s上释放一些空间包含临时文件夹，或者在另一个%s上选定一个"
                                            "临时文件夹。\n\n更多信息参见%s/文件夹 & 文件。"),
                                 drive, drive, Translated("工具/选项"));
    }
    return text;
}

double GetSwapFolderFreeSpace(TvkVirtualMemoryManagerV2& memory,
                              const std::function<double(const wxString&)>& freeSpace)
{
    std::vector<int> order;
    memory.GetSwapFolderOrder(0, order);
    std::set<dev_t> counted;
    double available = 0;
    for (int index : order)
    {
        // The default folder is the last resort: while other folders are listed, the stitch
        // does not plan on it.
        if (order.size() > 1 && index < 0)
            continue;
        TbqThreadSafeString folder;
        memory.GetSwapFolder(index, folder);
        const wxString path = folder.Get();
        struct stat facts{};
        // Folders on one filesystem share its free space; counting it for each would promise
        // space that is not there.
        if (stat(NativePath(path).c_str(), &facts) != 0 || counted.contains(facts.st_dev))
            continue;
        const double bytes = freeSpace(path);
        // A folder that vanished after its stat gives no answer; another folder on the same
        // filesystem may still give it.
        if (!(bytes >= 0))
            continue;
        counted.insert(facts.st_dev);
        available += bytes;
    }
    return available;
}
