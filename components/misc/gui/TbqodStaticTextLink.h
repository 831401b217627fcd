// A static text showing a value read through a string getter; it never writes.
#pragma once

#include "TbqodControlLink.h"

class wxStaticText;

class TbqodStaticTextLink : public TbqodControlLink
{
public:
    TbqodStaticTextLink(wxStaticText* control, TbqLockableObservable* object, TbqodStringGetter getter,
                        void* userData, int userValue);

    void UpdateControl() override;
};
