// The main window's small routines over its controls.
#include "TorxFrameControls.h"

#include "TbqTextFormatting.h"
#include "TbqWindowControls.h"
#include "TbqWindowUtilities.h"
#include "TvkGraph.h"
#include "TvkTranslation.h"
#include "TvkwxStaticHtml.h"
#include "TvkwxTabBar.h"

#include <wx/arrstr.h>
#include <wx/ctrlsub.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/sashwin.h>
#include <wx/scrolwin.h>
#include <wx/textentry.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include <algorithm>

bool SetControlTextIfChanged(wxWindow& frame, int id, const wxString& text)
{
    wxWindow* window = FindChildWindowById(id, &frame);
    if (window == nullptr)
        return false;
    // A text entry's label is not its contents under GTK; its value is what the user sees.
    // ChangeValue: SetValue's text event would reach the box's link as if the user had typed,
    // storing the shown text back into the project.
    if (auto* entry = dynamic_cast<wxTextEntry*>(window))
    {
        if (entry->GetValue() == text)
            return false;
        entry->ChangeValue(text);
        return true;
    }
    if (window->GetLabel() == text)
        return false;
    window->SetLabel(text);
    // A check box or button keeps its size with a new label: GTK lays out the hidden pages too and
    // draws a control below its smallest size wrongly, so a longer label widens it now, before
    // the page's next layout places it.
    window->InvalidateBestSize();
    const wxSize best = window->GetBestSize();
    const wxSize size = window->GetSize();
    if (size.x < best.x || size.y < best.y)
        window->SetSize(wxSize(std::max(size.x, best.x), std::max(size.y, best.y)));
    return true;
}

void AppendDegreeSign(wxWindow& frame, int id)
{
    if (wxWindow* window = FindChildWindowById(id, &frame))
        window->SetLabel(DegreeSymbol() + window->GetLabel());
}

void SetBoldFont(wxWindow& frame, int id)
{
    wxWindow* window = FindChildWindowById(id, &frame);
    if (window == nullptr)
        return;
    wxFont font = window->GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    window->SetFont(font);
}

void FillImageChoice(wxWindow& frame, int id, int imageCount)
{
    auto* choice = dynamic_cast<wxControlWithItems*>(FindChildWindowById(id, &frame));
    if (choice == nullptr || static_cast<int>(choice->GetCount()) == imageCount)
        return;
    const wxString format = TranslateText(wxString::FromUTF8("图像 %d"));
    wxArrayString texts;
    for (int i = 0; i < imageCount; ++i)
        texts.Add(wxString::Format(format, i));
    RefillChoiceIfDifferent(choice, texts);
}

namespace
{
bool TakesPageBackground(const wxWindow* window)
{
    return dynamic_cast<const wxPanel*>(window) != nullptr || dynamic_cast<const wxScrolledWindow*>(window) != nullptr ||
           dynamic_cast<const wxSashWindow*>(window) != nullptr || dynamic_cast<const wxToolBar*>(window) != nullptr ||
           dynamic_cast<const TvkwxStaticHtml*>(window) != nullptr || dynamic_cast<const TvkGraph*>(window) != nullptr ||
           dynamic_cast<const TvkwxTabBar*>(window) != nullptr;
}
}

void SetPageBackgrounds(wxWindow& root, const wxColour& colour)
{
    if (TakesPageBackground(&root))
        root.SetBackgroundColour(colour);
    for (wxWindow* child : root.GetChildren())
    {
        if (!child->IsTopLevel())
            SetPageBackgrounds(*child, colour);
    }
}
