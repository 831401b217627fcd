// What the control-point window asks of its owner: slot 0 show a point, slot 1 show images,
// slot 2 follow an assistant link.
#pragma once

#include <wx/string.h>

#include <vector>

class MControlPointsFrameObserver
{
public:
    // The control point with this index in the control-point page.
    virtual void OnGoToControlPoint(int index) = 0;
    // Image a, and b when 0 or more; with images, a beside the first of them that is shown.
    virtual void OnShowImagePair(int a, int b, const std::vector<int>& images) = 0;
    virtual void OnLinkClicked(const wxString& href) = 0;

protected:
    ~MControlPointsFrameObserver() = default;
};
