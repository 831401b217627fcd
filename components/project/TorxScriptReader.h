// The reader of project files and Panorama Tools scripts: its state while one text is read.
#pragma once

#include "TorxCropRect.h"
#include "TorxImageMetadata.h"
#include "TorxValueRanges.h"
#include "TvkRect.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class TorxImage;
class TorxProject;

// Reads one text into a project: the resets before the first line, every line, and the
// conversions after the last one. Used once per text.
class TorxScriptReader
{
public:
    TorxScriptReader(TorxProject& project, int kind, bool orientationOnly, const wxString& basePath);

    // Everything but the final notifications; throws on the first failure, leaving the
    // project partly filled.
    void Read(const wxString& text, bool checkHeader);

    // The values of the per-image directives, taken by the next image line.
    struct PendingImage
    {
        std::optional<wxString> fileName;
        int width = 0;
        int height = 0;
        std::optional<TorxImageMetadata> metadata;
        std::optional<std::array<double, 5>> viewpoint;
        std::array<double, 4> exposureParams{};
        std::optional<TorxCropRect> crop;
        // The line of "#-imgfile", whose sizes are checked once the file has been probed.
        int fileLine = 0;
    };

    // Read by the directive table (TorxDirectiveReader.cpp).
    TorxProject& project;
    const int kind;
    int fileVersion = 0;
    PendingImage pending;
    std::set<int> noPhotometricImages;
    // Lists and per-image texts applied after the last line; their numbers are read with
    // their lines, so that a bad one names its line.
    std::vector<int> noOptimizeControlPoints;
    std::vector<int> morphControlPoints;
    std::vector<int> controlPointsInactive;
    std::vector<int> imagesInactive;
    std::vector<int> linkToPrevious;
    std::vector<int> previewInactive;
    std::vector<double> blendWeights;
    wxString optimizeViewpoints;
    wxString rotations;
    std::optional<wxChar> pathSeparator;
    bool autoHeight = false;
    bool disableEnblend = false;
    bool simpleOptimizer = false;
    bool hasGlobalCrop = false;
    // A project file's "#-hasbeenoptimized" (on without the line). Stored after the last line:
    // a live project clears the flag at every point and lens value the reading adds.
    bool hasBeenOptimized = true;

    // The first directive whose prefix starts the line takes it; false when none does.
    bool ReadDirective(const wxString& line);

    // The one-based number of the line being read.
    int LineNumber() const { return m_LineNumber; }
    // Refuses, once every line is read, a number of this line outside the range of its field;
    // the failure names this line and the text. The range is taken then, so that it can follow
    // a projection or lens type that the text gives later.
    void CheckRange(std::function<TorxValueRange()> range, double value, const wxString& text);
    void CheckRange(TorxRangedField field, double value, const wxString& text);

    // One of the lens, shift and shear values of an image line.
    struct LensValue
    {
        char letter;
        double& (*projectValue)(TorxProject& project);
        double& (*imageValue)(TorxImage& image);
        bool TorxImage::*own;
        // The range of the value for a lens of the type.
        TorxValueRange (*range)(int lensType);
    };

private:
    // Letter lines (TorxScriptLineReader.cpp).
    void ReadScriptLine(const wxString& line);
    void ReadPanoramaLine(wxString items);
    void ReadModeLine(wxString items);
    void ReadControlPointLine(wxString items);
    void ReadImageLine(wxString items);
    TorxImage* TakeImageLine();
    void ApplyPendingImageValues(TorxImage& image);
    void ReadImageItem(TorxImage* image, bool lensLine, const wxString& item);
    void ReadLensItem(TorxImage* image, bool lensLine, const LensValue& lensValue, const wxString& value);
    void ReadCropItem(const wxString& value);
    void CheckLensValueRange(const LensValue& lensValue, const std::int32_t& lensType, double value,
                             const wxString& text);
    void ApplyOptimizerVariables();
    void ApplyColorReference();

    // The frame (TorxScriptReader.cpp).
    void ResetBeforeReading();
    void CheckHeader(const wxString& firstLine);
    void ResetStatedValues();
    void ReadOneLine(const wxString& line);
    void ReadDistanceComment(const wxString& line);
    void CheckComplete(const wxString& text) const;
    void CheckControlPointImages() const;
    void CheckRanges() const;
    void CheckImageSizes() const;
    void ApplyCollectedLists();
    void ApplyRotations();
    void ConvertVersionBelow5();
    void ConvertOldVersions();
    void ConvertProjectFile();
    void ResolveImagePaths();
    void ProbeImageFiles();
    void ConvertLegacyCropRects();

    const bool m_OrientationOnly;
    const wxString m_BasePath;
    // The one-based number of the line being read; failures name it.
    int m_LineNumber = 0;
    // The line of each control point the text added, by the point's index.
    std::map<std::size_t, int> m_PointLines;
    // The line of each image's "#-imgfile", by the image's index.
    std::map<std::size_t, int> m_ImageFileLines;
    // A number's check and the line it stands on.
    struct RangeCheck
    {
        int line;
        std::function<void()> check;
    };
    std::vector<RangeCheck> m_RangeChecks;
    // The line of the optimizer-variable text that counts (the last).
    int m_OptimizerVariablesLine = 0;
    bool m_InResults = false;
    // The next image line is the dummy image; and one was announced at all.
    bool m_DummyNext = false;
    bool m_HasDummy = false;
    // The line whose lens values are the project's has been read.
    bool m_LensLineTaken = false;
    int m_ImageLines = 0;
    int m_DistanceCounter = 0;
    bool m_ImageWithoutMetadata = false;
    bool m_SawOptimizerComment = false;
    wxString m_OptimizerVariables;
    std::optional<int> m_ColorReference;
    std::map<int, TvkRect> m_LegacyCrops;
};
