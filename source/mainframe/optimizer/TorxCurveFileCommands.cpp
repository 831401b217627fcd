// The curve files of the Exposure/HDR page: load into the project, save from it.
#include "TorxCurveFileCommands.h"

#include "TbqTextEncoding.h"
#include "TbqTextFiles.h"
#include "TorxCurveFiles.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"

#include <algorithm>
#include <cmath>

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

bool LoadCurveFile(TorxProject& project, const TorxCurveFileKind& kind, const wxString& path)
{
    const wxString text = ReadTextFile(path, LocalTextConversion());
    std::vector<double> values;
    int version = -1;
    kind.parse(text, values, version);
    // A version the parser hands back unread, or a coefficient that is no finite number, would
    // keep a curve the file does not hold or poison every pixel the curve corrects.
    if (version < 0 || !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
        throw TvkException(TranslateUtf8("无效的文件格式"));
    const bool curveChanged = project.SetCoefficients(&(project.*kind.values), values);
    return project.SetInt(&(project.*kind.mode), kKeepCurveMode) || curveChanged;
}

void SaveCurveFile(TorxProject& project, const TorxCurveFileKind& kind, const wxString& path)
{
    WriteTextFile(kind.format(CopyCurve(project, kind)), path, LocalTextConversion());
}
