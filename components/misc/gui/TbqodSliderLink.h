// A slider bound to a value: position = value / scale, a moved slider stores position x scale.
#pragma once

#include "TbqodControlLink.h"

class wxScrollEvent;
class wxSlider;

class TbqodSliderLink : public TbqodControlLink
{
public:
    TbqodSliderLink(wxSlider* control, TbqLockableObservable* object, int* member);
    TbqodSliderLink(wxSlider* control, TbqLockableObservable* object, TbqodDoubleGetter getter,
                    TbqodDoubleSetter setter, void* userData, int userValue);
    TbqodSliderLink(wxSlider* control, TbqLockableObservable* object, double* member, double scale);
    ~TbqodSliderLink() override;

    void UpdateControl() override;
    void SetScale(double scale);

private:
    void Connect();
    void OnScroll(wxScrollEvent& event);

    bool m_Updating = false;
    double m_Scale = 1.0;
};
