// Building blocks of pages 10 to 12 beside the shared ones: buttons, static boxes, the scrolled
// areas, the images grids and the rich-text notes, in the pages' starting state.
#pragma once

class TvkwxImprovedGrid;
class TvkwxStaticHtml;
class wxButton;
class wxScrolledWindow;
class wxSizer;
class wxStaticBoxSizer;
class wxWindow;

// A button with its label through the translation lookup, width dialog units wide (-1: the default width).
wxButton* CreatePageButton(wxWindow* parent, int id, const char* label, int width = -1);
// A static box with the parent of the controls inside it, and its sizer.
wxStaticBoxSizer* CreatePageBox(wxWindow* parent, const char* label, int orientation);
// The scrolled area of a page, added to the page's sizer with proportion 1 and wxEXPAND, with sizer
// (vertical or horizontal) set on it; FinishScrolledArea ends it.
wxScrolledWindow* CreateScrolledArea(wxWindow* page, int id, long style, wxSizer* sizer);
// The one-column table of the images a preview or a panorama includes, 89 dialog units wide; its
// table and layout are bound later by id.
TvkwxImprovedGrid* CreateImagesGrid(wxWindow* parent, int id);
// A rich-text note without a frame, showing page (through the translation lookup) until it is rewritten.
TvkwxStaticHtml* CreatePageHtml(wxWindow* parent, int id, const char* page);
