// What the owner of a bitmap viewer supplies and learns: its points, their selection and
// changes, the rectangle's changes, view changes, wheel requests and the pixel read-out.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <set>

class TvkBitmapScrollBox;

// One point as the owner describes it. Shapes: 0 plus with arms of 4, 1 plus with a horizontal
// arm of 7, 2 plus with a vertical arm of 7, 3 diagonal cross, 4 plus without a label.
struct TvkBitmapScrollBoxPoint
{
    int x = 0;
    int y = 0;
    int shape = 0;
    wxColour colour;
};

// Every call names the calling viewer first. Positions are bitmap pixels.
class MvkBitmapScrollBoxObserver
{
public:
    virtual int GetPointCount(TvkBitmapScrollBox* viewer) = 0;
    virtual void GetPoint(TvkBitmapScrollBox* viewer, int index, TvkBitmapScrollBoxPoint& point) = 0;
    virtual void GetSelectedPoints(TvkBitmapScrollBox* viewer, std::set<int>& selected) = 0;
    // A left press off the points and handles; answering an index of 0 or more starts
    // dragging that point.
    virtual void OnClick(TvkBitmapScrollBox* viewer, const wxPoint& pixel, bool flag, int& index) = 0;
    // Code 3: the right button was pressed on a point.
    virtual void OnNotify(TvkBitmapScrollBox* viewer, int code) = 0;
    virtual void SetPointPosition(TvkBitmapScrollBox* viewer, int index, const wxPoint& pixel) = 0;
    virtual void SetSelectedPoints(TvkBitmapScrollBox* viewer, const std::set<int>& selected) = 0;
    virtual void OnRectangleChanged(TvkBitmapScrollBox* viewer) = 0;
    // A rectangle edit that changed the rectangle ended.
    virtual void OnRectangleDragged(TvkBitmapScrollBox* viewer) = 0;
    virtual void OnViewChanged(TvkBitmapScrollBox* viewer) = 0;
    virtual void OnPointClicked(TvkBitmapScrollBox* viewer, int index) = 0;
    virtual void OnPointDragged(TvkBitmapScrollBox* viewer, int index) = 0;
    // Kind 0: wheel, delta = minus the notches; 1: middle button; 2: middle button in fit mode.
    virtual bool OnWheel(TvkBitmapScrollBox* viewer, int kind, int delta, const wxPoint& pixel,
                         const wxPoint& clientPosition) = 0;
    virtual void OnMouseInsideChanged(TvkBitmapScrollBox* viewer) = 0;
    // indicator: 1 just entered, -1 just left, 0 otherwise.
    virtual void OnPixelInfo(TvkBitmapScrollBox* viewer, int indicator, const wxString& text) = 0;
    virtual ~MvkBitmapScrollBoxObserver() = default;
};
