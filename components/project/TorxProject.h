// A panorama project: its images and control points with every project-wide setting, the
// field listeners of a record and the structure events of its lists.
#pragma once

#include "TbqLockableObservable.h"
#include "TorxControlPoint.h"
#include "TorxCropRect.h"
#include "TorxCurve.h"
#include "TorxHdrSettings.h"
#include "TorxImage.h"
#include "TorxLensParams.h"
#include "TorxOutputKind.h"
#include "TorxOutputSettings.h"
#include "TorxParamPair.h"
#include "TorxProjectDefaults.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <vector>

// Structure events: 0 rebuild everything, 1 image appended (a = index), 2 image about to be
// removed (a = index), 3 image removed (a = former index), 4 image field changed (a = index
// or -1, b = TorxImage::GetFieldId or -1), 5 control points removed (a = index or -1),
// 6 control point inserted (a = index), 7 control-point properties changed (a = index or
// -1), 8 control-point end moved (a = index, b = 0 first end, 1 second).
using TorxStructureCallback = void (*)(void* object, int event, int a, int b);

// The live project (ownListeners) keeps its derived values consistent through its own
// listeners; working copies (undo snapshots, stitch and preview copies, batch jobs) only
// hold data. Readers hold the read lock, writers the write lock; an operation that changes
// the project and its images takes the project's lock first.
class TorxProject : public TbqLockableObservable
{
public:
    explicit TorxProject(bool ownListeners);
    // Deletes every image and control point; sends no event.
    ~TorxProject();

    // Under the write lock, deletes every image and control point; sends no event.
    void ClearImagesAndControlPoints();

    // Appends the pair; a pair added twice is called twice.
    void AddStructureListener(void* object, TorxStructureCallback callback);
    // Removes every registration of the pair; returns once no other thread is calling it,
    // so that its owner may go at once whichever thread sends events (TbqListenerList). A
    // thread holding the project's lock, which those calls may need, is refused where it would
    // wait.
    void RemoveStructureListener(void* object, TorxStructureCallback callback);
    // Events 3, 5, 6, 7 and 8 clear hasBeenOptimized of the live project, even while
    // suspended; unless suspended, every listener then hears the event in registration order.
    void NotifyStructureChanged(int event, int a, int b);
    void SuspendStructureNotifications();
    // The outermost resume sends one event 0 for whatever was suppressed. A resume without a
    // suspend throws "内部错误!" and leaves the count at 0.
    void ResumeStructureNotifications();

    // 0 8 bits, 1 16 bits, 2 float: of the own route's TIFF, PSD or PSB output, else 0.
    int GetOutputBitDepth();
    // Of the HDR TIFF, PSD or PSB output; 2 for OpenEXR and Radiance.
    int GetHdrOutputBitDepth();
    // For files that name only a Panorama Tools file type: the own file type and layer mode
    // that correspond to it.
    void SetOutputTypeFromPanoramaToolsType();

    // Output file names. Each takes the read lock unless it says otherwise.
    // The absolute name of a project file that does not exist yet.
    wxString GetDefaultProjectFileName();
    // The panorama's absolute file name with a valid extension; an empty or relative
    // projectFile stands for GetDefaultProjectFileName.
    wxString GetAbsoluteOutputFileName(const wxString& projectFile);
    // Without the dot; empty when HDR is enabled (its outputs name their own extensions).
    wxString GetOutputExtension();
    bool HasValidOutputExtension(const wxString& name);
    // The name with its extension replaced when it is not valid. With HDR enabled the
    // extension is removed, and a '.' appended when the file name still holds one, so that
    // no part of the name can pass for an extension.
    wxString GetOutputFileWithExtension(const wxString& name);
    // Under the write lock: the output file gets a valid extension.
    void FixOutputFileExtension();
    // Whether the HDR (or the low-dynamic-range) outputs go into separate files rather than
    // into layers of one document.
    bool WritesSeparateFiles(bool hdrOutputs);
    // The file of output n of the kind (TorxOutputKind) with exposure ev, and its layer caption
    // when it is written as a layer of one document (else the caption is empty). False when
    // there is no panorama name.
    bool GetOutputFiles(int kind, int n, double ev, wxString& fileName, wxString& caption,
                        const wxString& projectFile);

    // The stitch checks. ValidateStitch throws the TvkException of the first check that
    // fails; the warnings are handed back with their keys ("Warn" + key names the option
    // that silences one).
    void CollectStitchWarnings(std::vector<wxString>& messages, std::vector<wxString>& keys);
    // An output equal to a source image is refused when both names lead to one file (links,
    // '..', equal canonical paths); otherwise names compare case-sensitively.
    void ValidateStitch(const wxString& projectFile, bool allowOver4GB);
    // The same on the project itself or on a temporary copy, which is deleted afterwards also
    // when a check throws.
    void CheckBeforeStitch(std::vector<wxString>& messages, std::vector<wxString>& keys, bool onTemporaryCopy);
    void CheckOutputLimits(const wxString& projectFile, bool onTemporaryCopy, bool allowOver4GB);
    // The refusal of an output equal to a source image, for one file a stitch would write.
    void CheckNotSourceImage(const wxString& file);
    // Asks through WarnOkCancelOrAbort when output files exist: returns to go on, throws
    // TvkAbort when the user cancels.
    void ConfirmOverwriteOutputFiles(const wxString& projectFile);
    // Working copies (without own listeners) whose outputs go to a fresh file in this
    // process's private temporary folder: a stitch of what the preview shows, as JPEG or,
    // for a movie, as QuickTime VR; and an HDR preview of width x height with the method.
    static std::unique_ptr<TorxProject> CreateTemporaryCopy(TorxProject& source, bool movie);
    static std::unique_ptr<TorxProject> CreateTemporaryPreviewCopy(TorxProject& source, int width, int height,
                                                                   int hdrMethod);

    // The panorama as a whole. Degrees: the yaw range the images cover, from the end of the
    // widest empty gap round to its start, with its middle in (-180, 180], and the pitch
    // range clamped to [-90, 90]; without images -180..180 and 0..0. An image whose field of
    // view, orientation or vertical field of view is not finite adds nothing.
    void GetPanoramaBounds(double& yawMin, double& yawMax, double& pitchMin, double& pitchMax);
    // Under the write lock: the output's field of view in the chosen directions becomes the
    // images' extent (nearly all the way round counts as all the way round), capped at the
    // projection's usable maximum. Whether a value changed.
    bool FitFieldOfView(bool horizontal, bool vertical);
    // Turns every image so that the extent is centred in the chosen directions.
    void CenterPanorama(bool horizontal, bool vertical);
    // Appends each image's rectangle in the panorama at the output size.
    void GetImageBounds(const std::vector<int>& indices, std::vector<TvkRect>& rects);
    // The outputs a stitch writes, in kind order, each with its file (or layer) count; kinds
    // whose count would be 0 or less are left out.
    void BuildOutputList(std::vector<TorxOutputEntry>& outputs, int exposureLevels, int imageCount,
                         bool skipHdrPanorama, bool skipBlendPlanes);
    // With this project's exposure levels and stitched images, skipping nothing.
    void GetOutputList(std::vector<TorxOutputEntry>& outputs);
    // The distinct exposure values among the stitched images; at least 1.
    int CountExposureLevels();
    // Bytes of the largest file of each class (separate files), or of its one layered file.
    void EstimateOutputSizes(double& lowDynamicRangeBytes, double& hdrBytes);
    // Every distinct file a stitch writes; with existingOnly those already on disk.
    void GetOutputFileList(std::vector<wxString>& names, const wxString& projectFile, bool existingOnly);
    // The output size for the current pixel count at the current aspect ratio.
    void RefitOutputSize();
    // The output size for that pixel count, or for the optimum one when the count is 0 or
    // less or above the optimum.
    void SetOutputPixelCount(double pixels);

    // Settings copies. Under this project's write lock (the source's read lock first);
    // listeners hear every changed field. A copy from the project itself returns at once.
    // Everything but images, control points, listeners and caches; the output file only with
    // copyOutputFile. As a template, the theoretical field of view, the project's history and
    // (when it has images) its EXIF orientation setting stay.
    void CopySettingsFrom(TorxProject& source, bool asTemplate, bool copyOutputFile);
    // The template's settings and, image by image as far as both have images, its values;
    // the project is marked as not optimised and as having a template applied.
    void ApplyTemplate(TorxProject& templateProject);
    // The settings that simple mode assumes, for every image and the project.
    void ResetToSimpleSettings();
    // An exact copy of other, then structure event 0: one from the resume of the suspended
    // inner steps (inside the write lock) and one at the end.
    TorxProject& operator=(TorxProject& other);
    // Projects now alive in the process.
    static int CountLiveProjects();

    // Images. Every change takes the write lock for its whole work and announces itself with
    // structure events after releasing it; index errors throw with nothing changed.
    // Inserts a fresh image at index (0 .. count); the image that stood there now follows the
    // new one and loses its link to its previous image.
    TorxImage* InsertImage(int index);
    TorxImage* AppendImage();
    // Sends event 2 before it checks or changes anything.
    void RemoveImage(int index);
    void SetImageCount(int count);
    void SwapImages(int first, int second);
    void ReverseImageOrder();
    // By file name without folder, code unit by code unit; unlinks every image when anything moved.
    void SortImagesByFileName();
    // An axis whose old size is <= 0 keeps its point coordinates when rescaling.
    void ResizeImage(int index, int width, int height, bool rescaleControlPoints);
    // Turns the whole panorama; the alignment stays valid.
    void RotateAllImages(double yaw, double pitch, double roll);
    // Makes this a two-image project of the source's images first and second, with the
    // control points between their linked groups.
    void AssignImagePair(TorxProject& source, int firstIndex, int secondIndex, bool normalPointsOnly);
    // -1 when the image is not in the project.
    int GetImageIndex(const TorxImage* image);
    void RebuildImageIndexCache();

    // Control points.
    TorxControlPoint* InsertControlPoint(int index, const TorxControlPoint* source);
    TorxControlPoint* AddControlPoint(const TorxControlPoint* source);
    void RemoveControlPoint(int index);
    // Every index is checked before anything is removed.
    void RemoveControlPoints(const std::set<int>& indices);
    void RemoveAllControlPoints();
    // Whether the point takes part in morph-to-fit under the project's morph mode.
    bool IsMorphControlPoint(int index);

    // Linked groups and the groups of images joined by control points.
    void GetLinkedGroup(int index, int& first, int& last);
    bool IsInSameLinkedGroup(int first, int second);
    void LinkImagesInSetsOf(int n);
    void UnlinkAllImages();
    // Every image index to the first index of its linked group.
    void GetLinkGroupLeaders(std::map<int, int>& leaders);
    // n x n row-major: normal points count 1 in both cells of their pair, a link 4. A matrix
    // larger than physical memory throws std::bad_alloc before anything is allocated.
    void GetControlPointCountMatrix(std::vector<int>& matrix);
    static void FindConnectedImageGroups(int n, const std::vector<int>& matrix, std::vector<std::vector<int>>& groups);
    // Left unchanged without images.
    void GetConnectedImageGroups(std::vector<std::vector<int>>& groups);
    bool HasDisconnectedImages();
    // Throws the assertion failure when a control point names an image that does not exist.
    void CheckControlPointImages();

    int GetImageCount() const;
    bool IsImageIndex(int index) const;

    // Optimiser variables. Lens levels: 0 none, 1 b, 2 a b c, 3 a b c d e.
    int GetLensOptimizationLevel();
    void SetLensOptimizationLevel(int level);
    // The first image with yaw, pitch and roll fixed, else the first with any of them fixed,
    // else 0; -1 without images.
    int FindAnchorImage();
    // The flags of the simple mode around the head of the anchor's linked group.
    void SetupSimpleOptimizerVariables(int anchor);
    // In the simple mode only: every flag the mode chooses, afresh.
    void UpdateSimpleOptimizerVariables();
    bool HasOptimizableControlPoint();
    // Whether the project leaves the settings of the simple mode anywhere.
    bool UsesAdvancedSettings();

    // Queries.
    int CountStitchedImages();
    bool AnyImageHasOwnLens();
    bool AnyImageUsesGlobalLens();
    bool AreStructureNotificationsSuspended();
    // Active points: types 1 and 2 are lines, type 0 normal; line groups count in neither.
    void CountControlPointsByKind(int& lines, int& normal);
    int CountLineControlPoints();
    bool HasMorphControlPoints();
    // The first point with an end at (image, x, y); null when there is none.
    TorxControlPoint* FindControlPointAt(int image, int x, int y);
    // Reads the file's size and metadata again and renames the image; a changed size rescales
    // the image's control points. A path the project could not save (CheckStorableImagePath)
    // or a file that cannot be probed ("未能打开文件 %s 对于读取") throws with nothing changed.
    void RefreshImageFromFile(int index, const wxString& fileName, bool& aspectChanged, bool& sizeChanged);

    // Photometric tables, rebuilt only when their parameters changed. A rebuild replaces the
    // shared table, so a reader keeps the table it got.
    void UpdateResponseCurveTables();
    void UpdateVignettingTable();
    TorxCurvePtr GetResponseCurve();
    TorxCurvePtr GetInverseResponseCurve();
    TorxCurvePtr GetVignettingTable();
    // log2(aperture^2 / time / ISO) of every image, each factor used only when every image
    // has it; with centre, moved so that the extremes lie symmetric about 0.
    void GetImageExposureValues(std::vector<double>& values, bool centre);
    // Images per bracketed set, 0 when the exposures show none.
    int DetectBracketSetSize();

    // Geometry of the project lens (mm) and of the panorama (pixels and degrees).
    double GetSensorWidth(double multiplier);
    // -1 for lens types without a focal length (cylindrical, equirectangular).
    double GetFocalLength();
    void SetFocalLength(double millimetres);
    // Keeps the focal length: the field of view follows the new sensor size.
    void SetFocalLengthMultiplier(double multiplier);
    double GetPanoramaAspectRatio(bool withCrop);
    // At least 1 x 1; 1 x 1 when the aspect ratio is not a finite positive number.
    void GetSizeForPixelCount(double pixelCount, int& width, int& height);
    void GetPanoramaGeometry(TvkWarpImageParams& params, bool forPreview);
    // Each leaves the sizes as they are while the aspect ratio is not a finite positive number.
    void UpdateVfovFromHfov();
    void UpdateHfovFromVfov();
    void UpdateOutputHeightFromWidth();
    void UpdateOutputWidthFromHeight();
    void UpdatePreviewHeightFromWidth();
    void UpdatePreviewWidthFromHeight();
    void UpdatePreviewSizeForAspect();
    void SetOutputSizeForPixelCount(double pixelCount);
    // The pixel count at which the sharpest image keeps its resolution.
    double GetOptimumPixelCount();
    void GetOptimumSize(int& width, int& height);
    // CopyGlobalValues for every image in order.
    void SyncLinkedImageValues();
    // Under the write lock: member (cameraCurveParams or vignettingParams) becomes values; its
    // listeners hear of it when the values differ. Whether they did.
    bool SetCoefficients(std::vector<double>* member, const std::vector<double>& values);

    struct StructureListener
    {
        void* object;
        TorxStructureCallback callback;
        bool operator==(const StructureListener&) const = default;
    };

    int structureSuspendCount = 0;
    std::vector<std::unique_ptr<TorxImage>> images;
    std::vector<std::unique_ptr<TorxControlPoint>> controlPoints;
    TbqListenerList<StructureListener> structureListeners;
    // Returned by the morph optimiser, written into stitcher scripts.
    wxString morphData;
    TorxOutputSettings outputSettings;
    TorxLensParams lens;
    // d, e.
    TorxParamPair shift;
    // g, t.
    TorxParamPair shear;
    TorxCropRect crop;
    bool optimizeV = true;
    bool optimizeA = false;
    bool optimizeB = true;
    bool optimizeC = false;
    bool optimizeD = false;
    bool optimizeE = false;
    bool optimizeG = false;
    bool optimizeT = false;
    std::int32_t previewWidth = 800;
    std::int32_t previewHeight = 800;
    std::int32_t outputWidth = 2000;
    std::int32_t outputHeight = 2000;
    // Width and height follow the panorama's aspect ratio.
    bool fixAspect = true;
    // The optimise flags are derived automatically.
    bool simpleOptimizer = true;
    // The reference image of the stitcher's colour correction.
    std::int32_t colorReferenceImage = -1;
    bool colorCorrection = false;
    // 0 colour and brightness, 1 brightness only, 2 colour only.
    std::int32_t colorCorrectionMode = 0;
    bool hasBeenOptimized = true;
    // 1 every normal point morphs, 2 none, other values the points' own flags.
    std::int32_t morphMode = 2;
    bool linkPitch = false;
    bool linkRoll = false;
    // 0 own route, 1 the Panorama Tools library, 2 Weftmaker.
    std::int32_t stitcher = 0;
    // 0 own blender, 1 Enblend, 2 Seamweave.
    std::int32_t blender = 0;
    // 0 blended panorama only, 1 layers only, 2 layers and blended panorama.
    std::int32_t outputLayerMode = 0;
    bool simpleProject = true;
    bool autoControlPointsDone = false;
    bool templateApplied = false;
    // The "#-fileversion" of the file this project was read from.
    std::int32_t loadedFileVersion = -1;
    bool colorCorrectLayers = true;
    // 0 own optimiser, 1 the Panorama Tools library.
    std::int32_t optimizer = 0;
    bool useExif = true;
    TorxHdrSettings hdrSettings;
    // Dots per inch written into output files.
    std::int32_t resolution = 300;
    std::vector<double> vignettingParams;
    std::vector<double> cameraCurveParams;
    // In the order of "#-wbexposure".
    std::array<double, 3> wbExposure{};
    std::int32_t pmOptExposureMode = 0;
    std::int32_t pmOptVignettingMode = 1;
    std::int32_t pmOptWbMode = 0;
    std::int32_t pmOptFlareMode = 0;
    std::int32_t pmOptCameraCurveMode = 0;
    bool exposureCorrection = false;
    TorxProjectDefaults defaults;
    // Image record to its last known index; rebuilt on demand.
    std::map<const TorxImage*, int> imageIndexCache;
    const bool ownListeners;
    bool honorExifOrientation = true;
    // Shared with every copy and consumer, so a consumer may keep a table after the project
    // replaced it; each is built from the parameters noted beside it.
    TorxCurvePtr inverseResponseCurve;
    TorxCurvePtr responseCurve;
    std::vector<double> responseCurveSource;
    TorxCurvePtr vignettingTable;
    std::vector<double> vignettingTableSource;
    // Re-entrancy guard of the size and aspect reactions.
    int sizeUpdateDepth = 0;

private:
    // The live project's own reactions to its structure events and field changes.
    static void OnOwnStructureEvent(void* object, int event, int a, int b);
    static void OnOwnFieldChanged(void* userData, const void* key);
    void ReactToStructureEvent(int event, int a, int b);
    void ReactToFieldChange(const void* key);
    // Registered on every image by InsertImage, with the image as user data.
    static void OnImageFieldChanged(void* userData, const void* key);
    void ReactToImageFieldChange(TorxImage& image, const void* key);

    bool IsControlPointIndex(int index) const;
    void SetSideAtAspect(std::int32_t* side, const std::int32_t* otherSide, bool sideIsHeight);
    void FillImageIndexCache();
    void SetSimpleOptimizerFlagsOfNewImage(TorxImage& image);

    void CheckOutputFormatSizes();
    void CheckOutputChoice();
    void CheckPanoramaToolsRoute();
    void CheckOutputsAgainstSources(const wxString& projectFile);
    std::vector<int> GetStitchedImageIndices();
    void CopyModeSettingsFrom(TorxProject& source, bool asTemplate);
    void CopyPhotometricSettingsFrom(TorxProject& source);
    void CopyImagesAndControlPointsFrom(TorxProject& other);
    void ReactToSizeChange(const void* key);
    void KeepImageConsistent(TorxImage& image, int index, const void* key);
    void TakeProjectValuesWhenDisowned(TorxImage& image, const void* key);
    // Copies the value of key in source (every linked value for null) into the other members
    // of the source's linked group.
    void SpreadLinkedValues(TorxImage& source, int index, const void* key);

    // Set while SpreadLinkedValues walks a group.
    bool m_SpreadingLinkedValues = false;

    std::mutex m_ImageIndexCacheLock;
};

// "普通", "垂直线", "水平线", or "线 <type>" for the line groups (translated).
wxString GetControlPointTypeName(int type);
