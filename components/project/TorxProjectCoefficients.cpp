// Replacing a whole coefficient list of the project's photometric model.
#include "TorxProject.h"

bool TorxProject::SetCoefficients(std::vector<double>* member, const std::vector<double>& values)
{
    TbqUpdateLocker lock(this);
    if (*member == values)
        return false;
    *member = values;
    NotifyChanged(member);
    return true;
}
