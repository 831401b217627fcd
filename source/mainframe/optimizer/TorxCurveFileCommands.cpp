// The curve files of the Exposure/HDR page: load into the project, save from it.
#include "TorxCurveFileCommands.h"

#include "TbqTextEncoding.h"
#include "TbqTextFiles.h"
#include "TorxCurveFiles.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"

namespace
{
constexpr std::int32_t kKeepCurveMode = 2;
} // namespace

const TorxCurveFileKind kVignettingCurveFile{&TorxProject::vignettingParams,
                                             &TorxProject::pmOptVignettingMode,
                                             &ParseVignettingCurveFile,
                                             &FormatVignettingCurveFile,
                                             &TorxDataUnit::LoadVignettingCurve,
                                             &TorxDataUnit::SaveVignettingCurve,
                                             "加载响应曲线"};
const TorxCurveFileKind kCameraCurveFile{&TorxProject::cameraCurveParams,
                                         &TorxProject::pmOptCameraCurveMode,
                                         &ParseCameraCurveFile,
                                         &FormatCameraCurveFile,
                                         &TorxDataUnit::LoadCameraResponseCurve,
                                         &TorxDataUnit::SaveCameraResponseCurve,
                                         "加载相机曲线"};

std::vector<double> CopyCurve(TorxProject& project, const TorxCurveFileKind& kind)
{
    TbqReadLocker lock(&project);
    return project.*kind.values;
}

void LoadCurveFile(TorxProject& project, const TorxCurveFileKind& kind, const wxString& path)
{
    const wxString text = ReadTextFile(path, LocalTextConversion());
    // A version the parser hands back unread leaves the curve as it is.
    std::vector<double> values = CopyCurve(project, kind);
    int version = 0;
    kind.parse(text, values, version);
    project.SetCoefficients(&(project.*kind.values), values);
    project.SetInt(&(project.*kind.mode), kKeepCurveMode);
}

void SaveCurveFile(TorxProject& project, const TorxCurveFileKind& kind, const wxString& path)
{
    WriteTextFile(kind.format(CopyCurve(project, kind)), path, LocalTextConversion());
}
