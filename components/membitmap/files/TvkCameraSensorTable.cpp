// The built-in table of camera sensor sizes, keyed by digests of make and model.
#include "TvkCameraSensorTable.h"

#include "TvkCameraNames.h"

#include <cmath>
#include <string>

double LookupCameraSensorSize(const wxString& make, const wxString& model)
{
    const std::string key = CameraSensorKey(make, model).utf8_string();
    double diagonal = -1;
    for (const TvkCameraSensorRow& row : GetCameraSensorRows())
        if (key == row.key1 || key == row.key2)
            diagonal = std::sqrt(row.width * row.width + row.height * row.height);
    return diagonal;
}
