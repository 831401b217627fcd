// Building blocks of pages 10 to 12 beside the shared ones.
#include "TorxLastPageControls.h"

#include "TorxPageBuilding.h"
#include "TorxTranslateUtf8.h"
#include "TvkwxImprovedGrid.h"
#include "TvkwxStaticHtml.h"

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

// Small factories for controls of the last pages. Each creates its control under the given parent,
// which then owns it, and passes any label or note text through TranslateUtf8. Just the scrolled
// area is also placed in a sizer; the rest is left for the caller to add.
wxButton* CreatePageButton(wxWindow* parent, int id, const char* label, int width)
{
    return new wxButton(parent, id, TranslateUtf8(label), wxDefaultPosition, DialogUnitSize(parent, width, -1));
}

wxStaticBoxSizer* CreatePageBox(wxWindow* parent, const char* label, int orientation)
{
    return new wxStaticBoxSizer(new wxStaticBox(parent, wxID_ANY, TranslateUtf8(label)), orientation);
}

wxScrolledWindow* CreateScrolledArea(wxWindow* page, int id, long style, wxSizer* sizer)
{
    auto* area = new wxScrolledWindow(page, id, wxDefaultPosition, wxDefaultSize, style);
    area->SetSizer(sizer);
    // The page must already have its sizer, as CreatePagePanel gives it.
    page->GetSizer()->Add(area, 1, wxEXPAND, 0);
    return area;
}

TvkwxImprovedGrid* CreateImagesGrid(wxWindow* parent, int id)
{
    // Fields not set below keep their defaults, so the grid starts with 5 rows and 1 column, 50
    // pixels wide.
    TorxPageGridSetUp setUp;
    setUp.rowHeight = 18;
    setUp.columnLabelHeight = 18;
    setUp.columns = 1;
    return CreatePageGrid(parent, id, wxSize(89, -1), wxVSCROLL | wxHSCROLL | wxNO_BORDER, setUp, "panel");
}

TvkwxStaticHtml* CreatePageHtml(wxWindow* parent, int id, const char* page)
{
    auto* html = new TvkwxStaticHtml(parent, id, wxDefaultPosition, wxDefaultSize,
                                     wxVSCROLL | wxNO_BORDER | wxHW_SCROLLBAR_AUTO | wxHW_NO_SELECTION);
    html->SetPage(TranslateUtf8(page));
    return html;
}
