// The building blocks every notebook page of the main window is made of: page and inner panels, the
// instruction header, page toolbars, scrolled areas, static boxes, grids, rich-text notes and the plain
// controls in their starting state.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/toolbar.h>

#include <initializer_list>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxScrolledWindow;
class wxSizer;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
class TvkExtNotebook;
class TvkwxImprovedGrid;
class TvkwxStaticHtml;

// Sizer flags of the items that sit in the middle of their row's height, and of those centred both ways.
constexpr int kCentred = wxALIGN_CENTER_VERTICAL;
constexpr int kCentredBothWays = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
// The plain horizontal page toolbars; with wxTB_TEXT for labels under the icons.
constexpr long kPageToolBarStyle = long{wxNO_BORDER} | wxTB_NODIVIDER | wxTB_FLAT | wxTB_HORIZONTAL;

// The main window's notebook of pages, child of frame: id 10004, default position and size, wxNB_TOP |
// wxNB_NOPAGETHEME | wxNO_BORDER, name "notebook".
TvkExtNotebook* CreatePageNotebook(wxWindow* frame);

// Dialog units of parent, -1 keeps the default on that axis.
wxSize DialogUnitSize(wxWindow* parent, int width, int height);

// Page panel of pages 2-12: wxNO_BORDER | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE, vertical box sizer set on it.
// It is a scrolled window (itself a wxPanel), so that a window smaller than the page's content shows the page
// whole, scrolled, rather than squeezing its controls below their smallest size. Until LetPagesScroll it asks for
// its whole content, from which the window takes its first size.
wxPanel* CreatePagePanel(wxWindow* notebook, int id);
// From now on every page of the notebook (shown or hidden) scrolls where its content is larger than the room.
void LetPagesScroll(wxWindow& notebook);

// Inner panel: wxNO_BORDER | wxTAB_TRAVERSAL; no sizer yet.
wxPanel* CreateInnerPanel(wxWindow* parent, int id);

// The common header of pages 2-12: a vertical sizer (proportion 0, expanded, no border) added to pageSizer,
// holding the instruction label (the id given; 16 dialog units high; foreground (0, 0, 128); stretched, border 5)
// and below it a horizontal static line (expanded, no border) with the id labelId + 1. The instruction is shown
// as given (already translated). Returns the label; its GetContainingSizer() is the header's sizer.
wxStaticText* AddPageHeader(wxWindow* page, wxSizer* pageSizer, int labelId, const wxString& instruction);
// The same with a line id that does not follow the label's.
wxStaticText* AddPageHeader(wxWindow* page, wxSizer* pageSizer, int labelId, int lineId, const wxString& instruction);

// Page toolbars: a wxToolBar window placed by sizers, bitmap size 24 x 24. Call Realize() after the last tool.
wxToolBar* CreatePageToolBar(wxWindow* parent, int id, long style);
// A tool with the picture iconName (through LoadToolBitmap), an empty disabled bitmap and empty help; the label is
// shown as given (already translated; empty for none).
void AddPageTool(wxToolBar* toolBar, int id, const wxString& label, const wxString& iconName, wxItemKind kind);
// The rotation tools of one image in a realized toolbar of kPageToolBarStyle: counter-clockwise (firstToolId),
// automatic (a check tool, firstToolId + 1) and clockwise (firstToolId + 2), without labels.
wxToolBar* CreateRotationTools(wxWindow* parent, int toolBarId, int firstToolId);

// The scrolled area of a page, width x height dialog units (-1: the default), added to the page's sizer with
// proportion 1 and wxEXPAND, with sizer (vertical or horizontal) set on it; FinishScrolledArea ends it.
wxScrolledWindow* CreateScrolledArea(wxWindow* page, int id, long style, wxSizer* sizer, int width = -1,
                                     int height = -1);
// The scrolled areas: one pixel per scroll step both ways, then FitInside; the last step of the page.
void FinishScrolledArea(wxScrolledWindow* area);

// A plain label; text as shown (already translated).
wxStaticText* CreatePageLabel(wxWindow* parent, int id, const wxString& text);
// An empty text field width dialog units wide (-1: the default width).
wxTextCtrl* CreatePageText(wxWindow* parent, int id, int width, long style = 0);
// A check box, unticked until a control link loads the real state.
wxCheckBox* CreatePageCheckBox(wxWindow* parent, int id, const wxString& label);
// A button with its label through the translation lookup, width dialog units wide (-1: the default width).
wxButton* CreatePageButton(wxWindow* parent, int id, const char* label, int width = -1);
// A static box (label through the translation lookup) with the parent of the controls inside it, and its sizer.
wxStaticBoxSizer* CreatePageBox(wxWindow* parent, const char* label, int orientation);
// The same, added to sizer with proportion 0, the flags given and border 5.
wxStaticBoxSizer* AddPageBox(wxWindow* parent, wxSizer* sizer, const char* label, int orientation, int flags);
// A rich-text note without a frame, width x height dialog units (-1: the default), showing page (through the
// translation lookup) until it is rewritten.
TvkwxStaticHtml* CreatePageHtml(wxWindow* parent, int id, const char* page, int width = -1, int height = -1);
// A choice with the items each passed through the translation lookup (UTF-8 as stored), none selected.
wxChoice* CreatePageChoice(wxWindow* parent, int id, std::initializer_list<const char*> items);

// The same, added to sizer centred vertically with border 5 all round (labels and text fields in rows and grids).
void AddPageLabel(wxWindow* parent, wxSizer* sizer, int id, const wxString& text);
void AddPageText(wxWindow* parent, wxSizer* sizer, int id, int width, long style = 0);

// The starting set-up of a page grid before its table arrives: default column width and row height,
// column-label height and row-label width, then rows x columns cells with cell selection.
struct TorxPageGridSetUp
{
    int columnWidth = 50;
    int rowHeight = 100;
    int columnLabelHeight = 20;
    int rowLabelWidth = 50;
    int rows = 5;
    int columns = 5;
};
// A TvkwxImprovedGrid of size (dialog units, -1 the default), style and window name, set up as given; "panel" is
// the name the pages' grids have always had.
TvkwxImprovedGrid* CreatePageGrid(wxWindow* parent, int id, wxSize size, long style, const TorxPageGridSetUp& setUp,
                                  const wxString& name = "panel");
// The table of images the optimizer, a preview or a panorama works on, width dialog units wide (-1: the default)
// with the columns given, rows and column labels 18 pixels high; its table and layout are bound later by id.
TvkwxImprovedGrid* CreateImagesGrid(wxWindow* parent, int id, int width = 89, int columns = 1);
