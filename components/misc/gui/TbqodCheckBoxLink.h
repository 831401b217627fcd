// A check box bound to a bool member or to int callbacks; each click is one undo step.
#pragma once

#include "TbqodControlLink.h"

class wxCheckBox;

class TbqodCheckBoxLink : public TbqodControlLink
{
public:
    TbqodCheckBoxLink(wxCheckBox* control, TbqLockableObservable* object, bool* member);
    TbqodCheckBoxLink(wxCheckBox* control, TbqLockableObservable* object, TbqodIntGetter getter,
                      TbqodIntSetter setter, void* userData, int userValue);
    ~TbqodCheckBoxLink() override;

    void UpdateControl() override;

private:
    void Connect();
    void OnClick(wxCommandEvent& event);

    bool m_Updating = false;
};
