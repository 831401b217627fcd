// Scans the folder named by its argument in mode 0 and prints the failure message; run as root,
// it first becomes the user nobody, for whom permissions hold. Exits 1 when nothing failed.
#include "TorxBatchFolderScan.h"
#include "TvkException.h"

#include <grp.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        return 2;
    TorxBatchFinderSettings settings;
    settings.mode = 0;
    settings.imageExtensions.insert("jpg");
    TorxBatchBuilderProjects found;
    std::recursive_mutex lock;
    TorxFolderScanState scan;
    try
    {
        ScanSourceFolder(nullptr, settings, found, wxString::FromUTF8(argv[1]), 0, lock, scan);
    }
    catch (const TvkException& e)
    {
        std::printf("%s\n", e.GetMessage().utf8_string().c_str());
        return 0;
    }
    return 1;
}
