// One radio button of a group bound to an int member: ticked when the member holds its value.
#pragma once

#include "TbqodControlLink.h"

class wxRadioButton;

class TbqodRadioButtonLink : public TbqodControlLink
{
public:
    TbqodRadioButtonLink(wxRadioButton* control, TbqLockableObservable* object, int* member, int value);
    ~TbqodRadioButtonLink() override;

    void UpdateControl() override;

private:
    void OnSelect(wxCommandEvent& event);

    bool m_Updating = false;
    int m_Value;
};
