/*
 * Keeps a slider and a numeric field in step through a scale factor. Every constructor ends in
 * Connect, which binds the scroll events and shows the field; from then on OnScroll writes
 * positions to the field and UpdateControl turns the field into a position. m_Updating keeps a
 * position set by the link from being written back.
 */
#include "TbqodSliderLink.h"

#include <wx/slider.h>

#include <algorithm>
#include <cmath>
#include <array>

namespace
{
// The nine scroll events a slider sends.
const std::array<wxEventTypeTag<wxScrollEvent>, 9>& ScrollEvents()
{
    static const std::array<wxEventTypeTag<wxScrollEvent>, 9> events{wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
            wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
            wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
    return events;
}
}

TbqodSliderLink::TbqodSliderLink(wxSlider* control, TbqLockableObservable* object, int* member)
    : TbqodControlLink(control, object, member)
{
    Connect();
}

TbqodSliderLink::TbqodSliderLink(wxSlider* control, TbqLockableObservable* object, TbqodDoubleGetter getter,
                                 TbqodDoubleSetter setter, void* userData, int userValue)
    : TbqodControlLink(control, object, getter, setter, userData, userValue)
{
    Connect();
}

TbqodSliderLink::TbqodSliderLink(wxSlider* control, TbqLockableObservable* object, double* member, double scale)
    : TbqodControlLink(control, object, member), m_Scale(scale)
{
    Connect();
}

TbqodSliderLink::~TbqodSliderLink()
{
    // Unbinding goes through the control, so the link must be destroyed before it.
    for (const auto& type : ScrollEvents())
        GetControl()->Unbind(type, &TbqodSliderLink::OnScroll, this);
}

void TbqodSliderLink::Connect()
{
    for (const auto& type : ScrollEvents())
        GetControl()->Bind(type, &TbqodSliderLink::OnScroll, this);
    WatchEnabledState();
    UpdateControl();
}

void TbqodSliderLink::SetScale(double scale)
{
    if (scale == m_Scale)
        return;
    m_Scale = scale;
    // The field keeps its value; only the position that stands for it changes.
    UpdateControl();
}

void TbqodSliderLink::UpdateControl()
{
    if (!m_Updating)
    {
        m_Updating = true;
        auto* slider = static_cast<wxSlider*>(GetControl());
        // With scale 0.05 and range 0 to 200, a value of 0.7 gives position 14, while 12 gives 240
        // and is held at 200. The field itself keeps the 12.
        const int position =
            std::clamp(RoundToLinkInt(GetDoubleValue() / m_Scale), slider->GetMin(), slider->GetMax());
        if (position != slider->GetValue())
            slider->SetValue(position);
        m_Updating = false;
    }
    SyncEnabledState();
}

void TbqodSliderLink::OnScroll(wxScrollEvent& event)
{
    if (!m_Updating)
    {
        SetDoubleValue(static_cast<wxSlider*>(GetControl())->GetValue() * m_Scale, false);
        AddUndoStep(true);
    }
    event.Skip();
}
