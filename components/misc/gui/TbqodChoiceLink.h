// A choice bound to an int member: item i stands for values[i], or for i without values.
#pragma once

#include "TbqodControlLink.h"

#include <map>
#include <vector>

class wxChoice;

class TbqodChoiceLink : public TbqodControlLink
{
public:
    TbqodChoiceLink(wxChoice* control, TbqLockableObservable* object, int* member);
    ~TbqodChoiceLink() override;

    void UpdateControl() override;
    // For a repeated value the first item stays its item.
    void SetChoiceValues(const std::vector<int>& values);

private:
    int ValueOfIndex(int index) const;
    void OnSelect(wxCommandEvent& event);

    bool m_Updating = false;
    std::vector<int> m_Values;
    std::map<int, int> m_IndexOfValue;
};
