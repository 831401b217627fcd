// The white balance as three components of which the project stores red and blue.
#include "TorxWhiteBalance.h"

#include "TorxProject.h"

namespace
{
enum Component
{
    kRed = 0,
    kGreen = 1,
    kBlue = 2,
};
}

void GetWhiteBalanceComponent(void*, int userValue, TbqLockableObservable* object, double& value)
{
    auto* project = static_cast<TorxProject*>(object);
    TbqReadLocker read(project);
    const double red = project->wbExposure[0];
    const double blue = project->wbExposure[1];
    switch (userValue)
    {
    case kRed:
        value = red;
        break;
    case kBlue:
        value = blue;
        break;
    default:
        value = -(red + blue);
        break;
    }
}

bool SetWhiteBalanceComponent(void*, int userValue, TbqLockableObservable* object, double value, wxString&)
{
    auto* project = static_cast<TorxProject*>(object);
    // Both components are read and stored under one write bracket, so that no other writer
    // slips between the old values and the new ones.
    TbqUpdateLocker update(project);
    double red = project->wbExposure[0];
    double blue = project->wbExposure[1];
    switch (userValue)
    {
    case kRed:
        blue -= (value - red) / 2;
        red = value;
        break;
    case kBlue:
        red -= (value - blue) / 2;
        blue = value;
        break;
    default:
    {
        const double shift = (red + blue + value) / 2;
        blue -= shift;
        red -= shift;
        break;
    }
    }
    project->SetDoublePairUnlocked(&project->wbExposure[0], red, &project->wbExposure[1], blue);
    return true;
}
