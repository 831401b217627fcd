// The camera data of one photograph.
#include "TorxImageMetadata.h"

#include "TorxRecordAssign.h"

// Resets and copies the camera record. Clear carries the capture time over, so a caller that
// reuses a record for another file must reset it separately. A new field is covered by Clear
// through its default, but has to be added to Assign by hand.
void TorxImageMetadata::Clear()
{
    const std::int64_t keptCaptureTime = captureTime;
    *this = TorxImageMetadata();
    captureTime = keptCaptureTime;
}

void TorxImageMetadata::Assign(const TorxImageMetadata& source, TbqLockableObservable* owner)
{
    // Stays open until the last field is copied, so the owner sees the whole record change within
    // one update.
    TorxOwnerUpdateLocker update(owner);
    AssignField(owner, aperture, source.aperture);
    AssignField(owner, exposureTime, source.exposureTime);
    AssignField(owner, exposureBias, source.exposureBias);
    AssignField(owner, captureTime, source.captureTime);
    AssignField(owner, pixelFormat, source.pixelFormat);
    AssignField(owner, iso, source.iso);
    AssignField(owner, whiteBalance, source.whiteBalance);
    AssignField(owner, colorSpace, source.colorSpace);
    AssignField(owner, interoperability, source.interoperability);
    AssignField(owner, gpsLongitude, source.gpsLongitude);
    AssignField(owner, gpsLongitudeValid, source.gpsLongitudeValid);
    AssignField(owner, gpsLatitude, source.gpsLatitude);
    AssignField(owner, gpsLatitudeValid, source.gpsLatitudeValid);
    AssignField(owner, gpsAltitude, source.gpsAltitude);
    AssignField(owner, gpsAltitudeValid, source.gpsAltitudeValid);
    AssignField(owner, linear, source.linear);
    AssignField(owner, focalLength, source.focalLength);
}
