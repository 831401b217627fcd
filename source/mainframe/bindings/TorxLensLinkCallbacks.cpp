// The lens and field-of-view routines of the main window's links.
#include "TorxLensLinkCallbacks.h"

#include "TorxProject.h"
#include "TorxProjectionTable.h"
#include "TvkFieldOfView.h"
#include "TvkTranslation.h"

namespace
{
// Supplies the getters and setters that links call for the focal length, its multiplier, the
// lens's field of view and the panorama's two. The field-of-view setters refuse values not above
// zero, then compare with the limit of the current lens or projection, and store after both tests
// have passed. A refusal returns false with a translated message in error and leaves the project
// unchanged.
TorxProject& ProjectOf(TbqLockableObservable* object)
{
    return *static_cast<TorxProject*>(object);
}

// Whether value lies within the projection's limit along the axis; the limit and whether it
// is allowed itself are handed back for the message.
bool WithinFovLimit(TvkWarpProjection projection, bool vertical, double value, double& maximum, bool& inclusive)
{
    // GetFovLimits fills these two as well, but the test needs just the maximum and whether it is
    // inclusive.
    double softLimit = 0;
    double resetValue = 0;
    GetFovLimits(projection, vertical, maximum, inclusive, softLimit, resetValue);
    // With a maximum of 180, the value 180 passes if the limit is inclusive and is refused if not;
    // 179.9 passes either way.
    return value < maximum || (inclusive && value == maximum);
}

bool RefuseNonPositive(double value, wxString& error)
{
    // Asked this way round, the test refuses NaN too, since NaN compares false with zero.
    if (value > 0)
        return false;
    error = TranslateText(wxString::FromUTF8("视角应该大过零。"));
    return true;
}
} // namespace

void GetFocalLengthValue(void*, int, TbqLockableObservable* object, double& value)
{
    value = ProjectOf(object).GetFocalLength();
}

bool SetFocalLengthValue(void*, int, TbqLockableObservable* object, double value, wxString&)
{
    ProjectOf(object).SetFocalLength(value);
    return true;
}

void GetFocalLengthMultiplierValue(void*, int, TbqLockableObservable* object, double& value)
{
    TorxProject& project = ProjectOf(object);
    TbqReadLocker lock(&project);
    value = project.lens.focalLengthMultiplier;
}

bool SetFocalLengthMultiplierValue(void*, int, TbqLockableObservable* object, double value, wxString&)
{
    ProjectOf(object).SetFocalLengthMultiplier(value);
    return true;
}

void GetLensHfovValue(void*, int, TbqLockableObservable* object, double& value)
{
    TorxProject& project = ProjectOf(object);
    TbqReadLocker lock(&project);
    value = project.lens.hfov;
}

bool SetLensFieldOfView(void*, int, TbqLockableObservable* object, double value, wxString& error)
{
    if (RefuseNonPositive(value, error))
        return false;
    TorxProject& project = ProjectOf(object);
    int lensType = 0;
    {
        // The block ends the read lock before the limit is looked up and before SetDouble changes
        // the project.
        TbqReadLocker lock(&project);
        lensType = project.lens.lensType;
    }
    double maximum = 0;
    bool inclusive = false;
    if (!WithinFovLimit(ToWarperLensType(lensType), false, value, maximum, inclusive))
    {
        // The wording follows the limit: "not greater than" when the maximum itself is allowed,
        // "less than" when it is not.
        const char* text = inclusive ? "对于选择镜头类型，视角应该不大于 %g°。" : "对于选择镜头类型，视角应该小于 %g°。";
        error = wxString::Format(TranslateText(wxString::FromUTF8(text)), maximum);
        return false;
    }
    project.SetDouble(&project.lens.hfov, value);
    return true;
}

void GetPanoramaFovValue(void*, int userValue, TbqLockableObservable* object, double& value)
{
    TorxProject& project = ProjectOf(object);
    TbqReadLocker lock(&project);
    value = userValue == kPanoramaVfovTextId ? project.outputSettings.vfov : project.outputSettings.hfov;
}

bool SetPanoramaFieldOfView(void*, int userValue, TbqLockableObservable* object, double value, wxString& error)
{
    if (RefuseNonPositive(value, error))
        return false;
    TorxProject& project = ProjectOf(object);
    // Chosen by the same comparison as in GetPanoramaFovValue, so a text writes the field it
    // shows.
    const bool vertical = userValue == kPanoramaVfovTextId;
    int projection = 0;
    {
        TbqReadLocker lock(&project);
        projection = project.outputSettings.projection;
    }
    double maximum = 0;
    bool inclusive = false;
    if (!WithinFovLimit(ToWarperProjection(projection), vertical, value, maximum, inclusive))
    {
        const char* text = inclusive ? "对于该投影 %s 视角不能大于 %d °。" : "对于该投影 %s 视角必须少于 %d °。";
        const wxString direction = TranslateText(vertical ? "vertical" : "horizontal");
        // The message takes a whole number, so a fraction of the limit is cut off in the text
        // while the comparison used the full value. Translations must keep the direction before
        // the number.
        error = wxString::Format(TranslateText(wxString::FromUTF8(text)), direction, int(maximum));
        return false;
    }
    project.SetDouble(vertical ? &project.outputSettings.vfov : &project.outputSettings.hfov, value);
    return true;
}
