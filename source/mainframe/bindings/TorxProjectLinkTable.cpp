// The main window's table of control links over the project's fields.
#include "TorxProjectLinkTable.h"

#include "TorxProject.h"

namespace
{
// The row keeps the field's address, not its value, so the field must outlive every use of the
// row. The kind stored beside it tells how to read the untyped pointer, so the two must match;
// taking a typed reference here lets the compiler see to that.
TbqodControlTableEntry Bool(int id, bool& field)
{
    return {id, &field, bqodBool};
}

// Takes exactly a 32-bit integer field; a field of another width would not bind to the reference.
TbqodControlTableEntry Int(int id, std::int32_t& field)
{
    return {id, &field, bqodInt};
}

TbqodControlTableEntry Double(int id, double& field)
{
    return {id, &field, bqodDouble};
}

TbqodControlTableEntry String(int id, wxString& field)
{
    return {id, &field, bqodString};
}

// Takes the row by value and returns the changed copy, so limits can be wrapped around a builder
// in one expression. With inclusive false the minimum itself is refused: AtLeast(Double(10654,
// ...), 0, false) takes 12.5 but not 0.
TbqodControlTableEntry AtLeast(TbqodControlTableEntry row, double minimum, bool inclusive)
{
    row.minimum = minimum;
    row.hasMinimum = true;
    row.minimumInclusive = inclusive;
    return row;
}

// Both ends are accepted: with 1 and 65535, as for control 10537, the values 1 and 65535 pass
// while 0 and 65536 are refused.
TbqodControlTableEntry Within(TbqodControlTableEntry row, double minimum, double maximum)
{
    row = AtLeast(row, minimum, true);
    row.maximum = maximum;
    row.hasMaximum = true;
    row.maximumInclusive = true;
    return row;
}

// The texts of the page sizes accept 2 to 300000 pixels.
TbqodControlTableEntry Size(int id, std::int32_t& field)
{
    // Only the row's limits are set here; the field itself is not clamped, so a project already
    // holding a size outside them is left as it is.
    return Within(Int(id, field), 2, 300000);
}
} // namespace

// Every row points into p, so the table must not be used after the project is gone. One field may
// stand in several rows, such as useExif under 10054 and 10733, and then each of those controls
// shows it. Red and blue of wbExposure have no row, because changing one must also move the other,
// which SetWhiteBalanceComponent does; only the third element is a plain field.
std::vector<TbqodControlTableEntry> ProjectLinkTable(TorxProject& p)
{
    // These must stay references: with copies the rows would hold addresses of locals that are
    // gone once the function returns.
    TorxProjectDefaults& d = p.defaults;
    TorxHdrSettings& hdr = p.hdrSettings;
    TorxOutputSettings& out = p.outputSettings;
    // The order of the rows is the order in which the links are made. A row without AtLeast,
    // Within or Size around it carries no limits of its own, as with gamma under 10154. A row
    // added or removed also changes the count that ControlBindingsTest expects.
    return {
        Bool(10640, d.generateControlPoints),
        Bool(10641, d.optimize),
        Bool(10642, d.optimizePrealign),
        Bool(10643, d.straighten),
        Bool(10530, d.fit),
        Bool(10644, d.chooseProjection),
        Bool(10645, d.setOptimumSize),
        AtLeast(Double(10654, d.limitSize), 0, false),
        Bool(10647, d.optimizeExposure),
        Int(10649, d.hdrDefaultLinkMode),
        Bool(10651, d.hdrDoNotAsk),
        Bool(10652, d.batchAlign),
        Bool(10653, d.batchStitch),
        Bool(10063, d.batchStitchOnlyIfControlPoints),
        Int(10542, d.projectFileNameMode),
        String(10543, d.projectFileNameCustom),
        Int(10493, d.projectFolderMode),
        String(10533, d.projectFolderCustom),
        Int(10207, d.panoramaFileNameMode),
        String(10208, d.panoramaFileNameCustom),
        Int(10216, d.panoramaFolderMode),
        String(10214, d.panoramaFolderCustom),
        Bool(10620, d.useRelativeSourceImagePaths),
        Bool(10594, p.honorExifOrientation),
        Bool(10734, d.optimizerAskReinitialize),
        Bool(10525, hdr.enabled),
        Bool(10417, hdr.outputHdrLayers),
        Bool(10418, hdr.outputHdrBlendPlanes),
        Bool(10419, hdr.outputHdrBlended),
        Bool(10420, hdr.outputToneMapped),
        Int(10416, hdr.fileFormat),
        Bool(10082, hdr.outputLayers),
        Bool(10432, hdr.outputBlendPlanes),
        Bool(10413, p.colorCorrectLayers),
        Bool(10054, p.useExif),
        Bool(10733, p.useExif),
        Int(10055, p.lens.lensType),
        Int(10085, p.lens.lensType),
        Double(10091, p.lens.a),
        Double(10161, p.lens.b),
        Double(10164, p.lens.c),
        Double(10159, p.shift.first),
        Double(10162, p.shift.second),
        Double(10160, p.shear.first),
        Double(10163, p.shear.second),
        AtLeast(Double(10721, p.lens.theoreticalHfov), 0, false),
        Int(10124, out.projection),
        Within(Double(10725, out.rectCompressionX), 0, 1),
        Within(Double(10726, out.rectCompressionY), 0, 1),
        AtLeast(Int(10127, out.featherWidth), 0, true),
        Int(10128, p.morphMode),
        Bool(10129, p.colorCorrection),
        Int(10130, p.colorReferenceImage),
        Int(10158, p.colorCorrectionMode),
        Bool(10078, p.optimizeV),
        Bool(10149, p.optimizeV),
        Bool(10115, p.optimizeA),
        Bool(10116, p.optimizeB),
        Bool(10178, p.optimizeC),
        Bool(10179, p.optimizeD),
        Bool(10180, p.optimizeE),
        Bool(10194, p.optimizeG),
        Bool(10195, p.optimizeT),
        Bool(10196, p.linkPitch),
        Bool(10198, p.linkRoll),
        Int(10151, p.optimizer),
        Size(10142, p.previewWidth),
        Size(10143, p.previewHeight),
        Size(10166, p.outputWidth),
        Size(10168, p.outputHeight),
        Bool(10167, p.fixAspect),
        Int(10170, out.panoramaToolsFileType),
        Int(10171, out.outputFileType),
        Int(10172, p.outputLayerMode),
        Bool(10173, p.colorCorrectLayers),
        Int(10181, p.stitcher),
        Int(10183, p.blender),
        Double(10154, out.gamma),
        Bool(10184, out.fastTransform),
        Int(10155, out.panoramaToolsInterpolator),
        Int(10156, out.interpolator),
        Within(Int(10537, p.resolution), 1, 65535),
        Double(10595, p.wbExposure[2]),
        Bool(10415, p.exposureCorrection),
    };
}
