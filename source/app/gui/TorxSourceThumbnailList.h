// The window of the source thumbnail strip: a horizontally scrolling panel that paints the
// strip's thumbnails, upright and corrected, and takes the height the thumbnail box needs.
// GUI thread only.
#pragma once

#include <wx/scrolwin.h>

#include <memory>

class TorxProjectBitmapCollection;
class TorxSourceThumbnailStrip;

class TorxSourceThumbnailList : public wxScrolledWindow
{
public:
    TorxSourceThumbnailList();
    TorxSourceThumbnailList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize, long style = wxHSCROLL);
    ~TorxSourceThumbnailList() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxHSCROLL);

    // The collection whose thumbnails are shown (or none); laid out again at once.
    void SetBitmapCollection(TorxProjectBitmapCollection* collection);
    // The box every thumbnail is fitted into; the window's ancestors then give it its new height.
    void SetThumbnailSize(int width, int height);

    // The layout behind the window, for whoever needs its rectangles.
    const TorxSourceThumbnailStrip& GetStrip() const { return *m_Strip; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnLayout();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    // Made in Create, once the scroll bar's height can be asked of the window.
    std::unique_ptr<TorxSourceThumbnailStrip> m_Strip;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(TorxSourceThumbnailList);
};
