// The zoom and projection drop-down lists.
#include "TorxZoomChoices.h"

#include "TbqWindowControls.h"
#include "TorxProjectionTable.h"
#include "TvkTranslation.h"

#include <wx/arrstr.h>
#include <wx/choice.h>

#include <array>
#include <iterator>

namespace
{
// Entries 1 to 19 of the list, smallest first.
constexpr std::array<int, 19> kZoomCodes = {-20, -16, -12, -10, -8, -6, -4, -3, -2, 1, 2, 3, 4, 6, 8, 10, 12, 16, 20};
// Each code's percentage to three significant digits.
constexpr std::array<const char*, kZoomCodes.size()> kZoomTexts = {
    "5 %",   "6.25 %", "8.33 %", "10 %",   "12.5 %", "16.7 %", "25 %",   "33.3 %", "50 %",  "100 %",
    "200 %", "300 %",  "400 %",  "600 %",  "800 %",  "1000 %", "1200 %", "1600 %", "2000 %"};
// Projection codes run from 0 to one below this count.
constexpr int kProjectionCount = 13;
}

void FillZoomChoice(wxChoice* choice)
{
    choice->Clear();
    // This entry takes index 0, which shifts every level one place: list entry n belongs to
    // kZoomCodes[n - 1].
    choice->Append(TranslateText(wxString::FromUTF8("适合")));
    for (const char* text : kZoomTexts)
        choice->Append(TranslateText(wxString::FromUTF8(text)));
}

int GetZoomFromChoice(const wxChoice* choice)
{
    const int selection = choice->GetSelection();
    // Entry 10, "100 %", gives kZoomCodes[9], which is 1. Entry 0 and wxNOT_FOUND, which is -1,
    // both fall through to 0.
    if (selection >= 1 && selection <= static_cast<int>(kZoomCodes.size()))
        return kZoomCodes[static_cast<size_t>(selection - 1)];
    return 0;
}

void SelectZoomInChoice(wxChoice* choice, int code)
{
    int entry = wxNOT_FOUND;
    if (code == 0)
        entry = 0;
    for (size_t i = 0; i < kZoomCodes.size() && entry == wxNOT_FOUND; ++i)
    {
        if (kZoomCodes[i] == code)
            entry = static_cast<int>(i) + 1;
    }
    // For a code not in the table, such as 5, entry is still wxNOT_FOUND, which clears the
    // selection.
    choice->SetSelection(entry);
}

int NextZoomStep(int code, bool larger)
{
    if (larger)
    {
        // The codes ascend, so the first one greater is the nearest. From -2 the next is 1, and so
        // it is from 0, the fitted view; a code between levels, such as 5, goes to 6.
        for (int level : kZoomCodes)
        {
            if (level > code)
                return level;
        }
        return kZoomCodes.back();
    }
    // Searched from the largest down: from 1, and also from 0, the result is -2.
    for (auto level = kZoomCodes.rbegin(); level != kZoomCodes.rend(); ++level)
    {
        if (*level < code)
            return *level;
    }
    return kZoomCodes.front();
}

void FillProjectionChoice(wxChoice* choice, bool withHints)
{
    wxArrayString names;
    for (int code = 0; code < kProjectionCount; ++code)
        names.Add(GetProjectionDisplayName(code, withHints));
    // The names are collected first so that they can be compared with the present entries.
    RefillChoiceIfDifferent(choice, names);
}
