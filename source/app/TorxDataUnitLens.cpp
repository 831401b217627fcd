// The data unit's lens from the camera values of a photograph.
#include "TorxDataUnit.h"

#include "TorxCameraValues.h"

bool TorxDataUnit::SetLensFromExif(wxWindow* window, bool acceptExif, const TorxCameraValues& values)
{
    (void)window;
    (void)acceptExif;
    (void)values;
    return false;
}
