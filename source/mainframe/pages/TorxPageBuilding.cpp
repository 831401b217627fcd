// The building blocks of the main window's notebook pages.
#include "TorxPageBuilding.h"

#include "TorxToolBitmaps.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"
#include "TvkwxImprovedGrid.h"
#include "TvkwxStaticHtml.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/html/htmlwin.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace
{
// The toolkit moves a page three scroll units per notch of the mouse wheel: a third of a line of
// text each, so that a notch moves about a line.
int ScrollUnit(const wxWindow& area)
{
    return std::max(1, area.GetCharHeight() / 3);
}

constexpr int kLeastScrolledAreaLines = 6;

// Lets the label be narrower than its text on one line, down to the text shared among the lines
// its height holds: GTK breaks a label's text at its width (between two Chinese characters too).
// Each line keeps room for two more characters, for a line may not end just anywhere (not before
// a closing mark).
void LetLabelBreakIntoItsLines(wxStaticText& label)
{
    const wxString text = label.GetLabel();
    const wxSize oneLine = label.GetTextExtent(text);
    if (text.empty() || oneLine.y <= 0)
        return;
    const int height = label.GetMinSize().y;
    const int lines = std::max(1, (height + oneLine.y / 2) / oneLine.y);
    const int character = oneLine.x / static_cast<int>(text.length()) + 1;
    const int narrowest = (oneLine.x + lines - 1) / lines + 2 * character;
    if (narrowest >= oneLine.x)
        return;
    // GTK's lines are a fraction of a pixel taller than the rounded height measured: the label
    // keeps a pixel more per line where its height would cut the last line.
    label.SetMinSize(wxSize(narrowest, std::max(height, lines * (oneLine.y + 1))));
}
} // namespace

TvkExtNotebook* CreatePageNotebook(wxWindow* frame)
{
    return new TvkExtNotebook(frame, 10004, wxDefaultPosition, wxDefaultSize,
                              wxNB_TOP | wxNB_NOPAGETHEME | wxNO_BORDER, "notebook");
}

wxSize DialogUnitSize(wxWindow* parent, int width, int height)
{
    const wxSize pixels = parent->ConvertDialogToPixels(wxSize(width < 0 ? 0 : width, height < 0 ? 0 : height));
    return wxSize(width < 0 ? wxDefaultCoord : pixels.x, height < 0 ? wxDefaultCoord : pixels.y);
}

wxPanel* CreatePagePanel(wxWindow* notebook, int id)
{
    auto* page = new wxScrolledWindow(notebook, id, wxDefaultPosition, wxDefaultSize,
                                      wxNO_BORDER | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE | wxVSCROLL | wxHSCROLL);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

void LetPagesScroll(wxWindow& notebook)
{
    for (wxWindow* child : notebook.GetChildren())
    {
        if (auto* page = dynamic_cast<wxScrolledWindow*>(child))
        {
            page->SetScrollRate(ScrollUnit(*page), ScrollUnit(*page));
            page->FitInside();
        }
    }
}

wxPanel* CreateInnerPanel(wxWindow* parent, int id)
{
    return new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL);
}

wxStaticText* AddPageHeader(wxWindow* page, wxSizer* pageSizer, int labelId, const wxString& instruction)
{
    return AddPageHeader(page, pageSizer, labelId, labelId + 1, instruction);
}

wxStaticText* AddPageHeader(wxWindow* page, wxSizer* pageSizer, int labelId, int lineId, const wxString& instruction)
{
    auto* header = new wxBoxSizer(wxVERTICAL);
    pageSizer->Add(header, 0, wxEXPAND, 0);
    auto* label = new wxStaticText(page, labelId, instruction, wxDefaultPosition, DialogUnitSize(page, -1, 16), 0);
    label->SetForegroundColour(wxColour(0, 0, 128));
    LetLabelBreakIntoItsLines(*label);
    header->Add(label, 1, wxEXPAND | wxALL, 5);
    auto* line = new wxStaticLine(page, lineId, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    header->Add(line, 0, wxEXPAND, 0);
    return label;
}

wxToolBar* CreatePageToolBar(wxWindow* parent, int id, long style)
{
    auto* toolBar = new wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style);
    toolBar->SetToolBitmapSize(wxSize(24, 24));
    return toolBar;
}

void AddPageTool(wxToolBar* toolBar, int id, const wxString& label, const wxString& iconName, wxItemKind kind)
{
    toolBar->AddTool(id, label, LoadToolBitmap(iconName), wxNullBitmap, kind, wxString(), wxString(), nullptr);
}

wxToolBar* CreateRotationTools(wxWindow* parent, int toolBarId, int firstToolId)
{
    wxToolBar* toolBar = CreatePageToolBar(parent, toolBarId, kPageToolBarStyle);
    AddPageTool(toolBar, firstToolId, wxString(), "rotatecounterclockwise.png", wxITEM_NORMAL);
    AddPageTool(toolBar, firstToolId + 1, wxString(), "autorotate.png", wxITEM_CHECK);
    AddPageTool(toolBar, firstToolId + 2, wxString(), "rotateclockwise.png", wxITEM_NORMAL);
    toolBar->Realize();
    return toolBar;
}

wxScrolledWindow* CreateScrolledArea(wxWindow* page, int id, long style, wxSizer* sizer, int width, int height)
{
    auto* area =
        new wxScrolledWindow(page, id, wxDefaultPosition, DialogUnitSize(page, width, height), style);
    area->SetSizer(sizer);
    page->GetSizer()->Add(area, 1, wxEXPAND, 0);
    return area;
}

void FinishScrolledArea(wxScrolledWindow* area)
{
    area->SetScrollbars(ScrollUnit(*area), ScrollUnit(*area), 0, 0);
    // An area of the default size asks for no more than its scroll bars' thickness, too little
    // for GTK to lay a scroll bar out along it: it keeps a few lines of its content at least.
    const int least = kLeastScrolledAreaLines * area->GetCharHeight();
    const wxSize given = area->GetMinSize();
    area->SetMinSize(wxSize(given.x < 0 ? least : given.x, given.y < 0 ? least : given.y));
    area->FitInside();
}

wxStaticText* CreatePageLabel(wxWindow* parent, int id, const wxString& text)
{
    return new wxStaticText(parent, id, text);
}

wxTextCtrl* CreatePageText(wxWindow* parent, int id, int width, long style)
{
    return new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, DialogUnitSize(parent, width, -1), style);
}

wxCheckBox* CreatePageCheckBox(wxWindow* parent, int id, const wxString& label)
{
    auto* box = new wxCheckBox(parent, id, label);
    box->SetValue(false);
    return box;
}

wxButton* CreatePageButton(wxWindow* parent, int id, const char* label, int width)
{
    return new wxButton(parent, id, TranslateUtf8(label), wxDefaultPosition, DialogUnitSize(parent, width, -1));
}

wxStaticBoxSizer* CreatePageBox(wxWindow* parent, const char* label, int orientation)
{
    return new wxStaticBoxSizer(new wxStaticBox(parent, wxID_ANY, TranslateUtf8(label)), orientation);
}

wxStaticBoxSizer* AddPageBox(wxWindow* parent, wxSizer* sizer, const char* label, int orientation, int flags)
{
    wxStaticBoxSizer* box = CreatePageBox(parent, label, orientation);
    sizer->Add(box, 0, flags, 5);
    return box;
}

TvkwxStaticHtml* CreatePageHtml(wxWindow* parent, int id, const char* page, int width, int height)
{
    auto* html = new TvkwxStaticHtml(parent, id, wxDefaultPosition, DialogUnitSize(parent, width, height),
                                     wxVSCROLL | wxNO_BORDER | wxHW_SCROLLBAR_AUTO | wxHW_NO_SELECTION);
    html->SetPage(TranslateUtf8(page));
    return html;
}

wxChoice* CreatePageChoice(wxWindow* parent, int id, std::initializer_list<const char*> items)
{
    wxArrayString texts;
    for (const char* item : items)
        texts.Add(TranslateUtf8(item));
    auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, texts);
    choice->SetSelection(wxNOT_FOUND);
    return choice;
}

void AddPageLabel(wxWindow* parent, wxSizer* sizer, int id, const wxString& text)
{
    sizer->Add(CreatePageLabel(parent, id, text), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void AddPageText(wxWindow* parent, wxSizer* sizer, int id, int width, long style)
{
    sizer->Add(CreatePageText(parent, id, width, style), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

TvkwxImprovedGrid* CreatePageGrid(wxWindow* parent, int id, wxSize size, long style, const TorxPageGridSetUp& setUp,
                                  const wxString& name)
{
    auto* grid =
        new TvkwxImprovedGrid(parent, id, wxDefaultPosition, DialogUnitSize(parent, size.x, size.y), style, name);
    grid->SetDefaultColSize(setUp.columnWidth);
    grid->SetDefaultRowSize(setUp.rowHeight);
    grid->SetColLabelSize(setUp.columnLabelHeight);
    grid->SetRowLabelSize(setUp.rowLabelWidth);
    grid->CreateGrid(setUp.rows, setUp.columns, wxGrid::wxGridSelectCells);
    return grid;
}

TvkwxImprovedGrid* CreateImagesGrid(wxWindow* parent, int id, int width, int columns)
{
    TorxPageGridSetUp setUp;
    setUp.rowHeight = 18;
    setUp.columnLabelHeight = 18;
    setUp.columns = columns;
    return CreatePageGrid(parent, id, wxSize(width, -1), wxVSCROLL | wxHSCROLL | wxNO_BORDER, setUp);
}
