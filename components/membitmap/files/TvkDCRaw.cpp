// Raw camera files: the extension list and the shooting information dcraw reports.
#include "TvkDCRaw.h"

#include "TbqPaths.h"
#include "TbqStringSplitting.h"
#include "TvkDCRawRun.h"
#include "TvkRawFileInfo.h"
#include "TvkRawInfoText.h"

#include <algorithm>
#include <vector>

wxString GetRawFileExtensions()
{
    return "crw,cr2,nef,raf,x3f,mrw,srf,dng,orf,rw2,nrw,arw,pef,dcr";
}

bool IsRawFile(const wxString& path)
{
    std::vector<wxString> extensions;
    SplitCommaList(GetRawFileExtensions(), extensions, true);
    // The listed extensions are lower case and the search compares whole names, so the path's
    // extension is lowered first; otherwise NEF would miss nef.
    return std::find(extensions.begin(), extensions.end(), ExtractFileExt(path).Lower()) != extensions.end();
}

void GetRawFileInfo(const wxString& path, TvkRawFileInfo& info)
{
    // Cleared before dcraw starts, so a run that throws leaves an empty record.
    info.Clear();
    TvkDCRawRun run({"-i", "-v"}, path);
    ParseRawFileInfoText(run.RunToEnd(nullptr, true), info);
}
