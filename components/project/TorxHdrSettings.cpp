// The HDR settings of a project.
#include "TorxHdrSettings.h"

#include "TorxRecordAssign.h"

// Sets up the HDR defaults, copies one settings record into another and maps the file format code
// to an extension. The constructor overrides the TIFF and PSD defaults, which are meant for
// ordinary 8-bit output. Assign handles single values and nested parameter records differently:
// the values go through AssignField, the records through plain assignment with notifications sent
// later.
TorxHdrSettings::TorxHdrSettings()
{
    // HDR files keep floats, LZW-compressed in TIFF and uncompressed in PSD/PSB.
    tiffParams.compression = 2;
    tiffParams.depth = 2;
    psdParams.compression = 0;
    psdParams.depth = 2;
}

void TorxHdrSettings::Assign(const TorxHdrSettings& other, TbqLockableObservable& owner)
{
    {
        // The records are copied inside the lock too, so no reader sees them half written.
        TbqUpdateLocker update(&owner);
        AssignField(&owner, enabled, other.enabled);
        AssignField(&owner, outputHdrLayers, other.outputHdrLayers);
        AssignField(&owner, outputHdrBlendPlanes, other.outputHdrBlendPlanes);
        AssignField(&owner, outputHdrBlended, other.outputHdrBlended);
        AssignField(&owner, outputToneMapped, other.outputToneMapped);
        AssignField(&owner, fileFormat, other.fileFormat);
        AssignField(&owner, outputLayers, other.outputLayers);
        AssignField(&owner, outputBlendPlanes, other.outputBlendPlanes);
        AssignField(&owner, displayExposure, other.displayExposure);
        AssignField(&owner, method, other.method);
        // Plain assignment tells no listener, which is why these five records need the explicit
        // notifications after the block.
        tiffParams = other.tiffParams;
        psdParams = other.psdParams;
        toneMapSettings = other.toneMapSettings;
        fuseSettings = other.fuseSettings;
        exrParams = other.exrParams;
    }
    // By now the block's update lock has been released and all five records are complete, so a
    // listener that reads several of them finds matching values.
    owner.NotifyChanged(&tiffParams);
    owner.NotifyChanged(&psdParams);
    owner.NotifyChanged(&toneMapSettings);
    owner.NotifyChanged(&fuseSettings);
    owner.NotifyChanged(&exrParams);
}

wxString GetHdrFileFormatExtension(int format)
{
    static const char* const kExtensions[] = {"tif", "psd", "psb", "exr", "hdr"};
    // The upper bound follows the table's size, 5 here, so the table and the codes of fileFormat
    // must keep the same order: 3 gives "exr", while -1 and 5 give an empty text.
    if (format < 0 || format >= static_cast<int>(std::size(kExtensions)))
        return wxString();
    return kExtensions[format];
}
