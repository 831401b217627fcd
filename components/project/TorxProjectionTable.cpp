// The project's panorama projection codes and lens types with their words, names and
// warper codes.
#include "TorxProjectionTable.h"

#include "TvkTranslation.h"

#include <span>

namespace
{
// Translates project projection codes and lens types into words, display names and warper codes by
// searching one constant table. The functions that take a project projection code go through
// FindProjection, and each picks its own answer for a null row: empty text, equirectangular or no
// wrap. Wrap modes are derived from the warper code, so both public wrap functions share
// WrapModeOf.
struct ProjectionRow
{
    int code;
    // The first three are written as their numbers.
    const char* word;
    const char* name;
    const char* hint;
    TvkWarpProjection warper;
};

// Codes 5 and 6 have the same warper code, so a warper code cannot be turned back into a project
// code.
const ProjectionRow kProjections[] = {
    {0, "0", "直线", " ('平面')", vkwpRectilinear},
    {1, "1", "柱面", " (适用广角全景图)", vkwpCylindrical},
    {2, "2", "等距圆柱", " (适用球面全景图)", vkwpEquirectangular},
    {3, "圆形", "环状", "", vkwpCircularFisheye},
    {4, "全画幅", "全画幅", "", vkwpRectiFisheye},
    {5, "stereographic", "立体摄影", "", vkwpStereographic},
    {6, "stereographic_down", "立体摄影 Down", "", vkwpStereographic},
    {7, "mercator", "墨卡托", "", vkwpMercator},
    {8, "vedutismo", "Vedutismo", "", vkwpVedutismo},
    {9, "equirect_t", "横向等距圆柱", "", vkwpTransverseEquirectangular},
    {10, "cylin_t", "横向柱面", " (适用竖向全景图)", vkwpTransverseCylindrical},
    {11, "mercator_t", "横向墨卡托", "", vkwpTransverseMercator},
    {12, "vedutismo_t", "横向 Vedutismo", "", vkwpTransverseVedutismo},
};

const char* const kLensTypeNames[] = {"直线", "柱面", "圆形", "全画幅", "等距圆柱"};

constexpr int kEquirectangular = 2;

const ProjectionRow* FindProjection(int code)
{
    for (const ProjectionRow& row : kProjections)
        if (row.code == code)
            return &row;
    return nullptr;
}

int WrapModeOf(TvkWarpProjection warperCode)
{
    switch (warperCode)
    {
    case vkwpCylindrical:
        return 2;
    case vkwpEquirectangular:
        return 1;
    case vkwpMercator:
        return 3;
    default:
        return 0;
    }
}
}

int ParseProjectionName(const wxString& word)
{
    // Case counts: "mercator" gives 7, but "Mercator" falls through to 2.
    for (const ProjectionRow& row : kProjections)
        if (word == wxString::FromUTF8(row.word))
            return row.code;
    return kEquirectangular;
}

wxString FormatProjectionName(int code)
{
    const ProjectionRow* row = FindProjection(code);
    return row ? wxString::FromUTF8(row->word) : wxString();
}

wxString GetProjectionDisplayName(int code, bool withHint)
{
    const ProjectionRow* row = FindProjection(code);
    if (!row)
        return wxString();
    wxString name = TranslateText(wxString::FromUTF8(row->name));
    if (withHint && *row->hint)
        name += TranslateText(wxString::FromUTF8(row->hint));
    return name;
}

TvkWarpProjection ToWarperProjection(int code)
{
    const ProjectionRow* row = FindProjection(code);
    return row ? row->warper : vkwpEquirectangular;
}

wxString GetLensTypeDisplayName(int type)
{
    // The type is the index into kLensTypeNames, so the order of that array is the numbering; 5 or
    // -1 gives an empty text.
    if (type < 0 || type >= static_cast<int>(std::size(kLensTypeNames)))
        return wxString();
    return TranslateText(wxString::FromUTF8(kLensTypeNames[type]));
}

TvkWarpProjection ToWarperLensType(int type)
{
    // The cast relies on the warper numbering its first four projections as the lens types are
    // numbered.
    return type >= 0 && type <= 3 ? static_cast<TvkWarpProjection>(type) : vkwpEquirectangular;
}

int WrapModeForProjection(int code)
{
    const ProjectionRow* row = FindProjection(code);
    // Transverse projections do not wrap: code 7 gives 3, but code 11 gives 0.
    return row ? WrapModeOf(row->warper) : 0;
}

int WrapModeForPanoramaToolsFormat(int warperCode)
{
    return WrapModeOf(static_cast<TvkWarpProjection>(warperCode));
}
