// The project's panorama projection codes and their words.
#include "TorxProjectionTable.h"

#include "TorxCodeWords.h"

namespace
{
// The first three are written as their numbers.
const TorxCodeWord kProjectionWords[] = {
    {0, "0"},           {1, "1"},           {2, "2"},
    {3, "圆形"},        {4, "全画幅"},      {5, "stereographic"},
    {6, "stereographic_down"}, {7, "mercator"}, {8, "vedutismo"},
    {9, "equirect_t"},  {10, "cylin_t"},    {11, "mercator_t"},
    {12, "vedutismo_t"},
};

constexpr int kEquirectangular = 2;
}

int ParseProjectionName(const wxString& word)
{
    int code = kEquirectangular;
    CodeOfWord(kProjectionWords, word, code);
    return code;
}

wxString FormatProjectionName(int code)
{
    return WordOfCode(kProjectionWords, code, "");
}
