// What the main window's full refresh wants, decided from the project and the current page.
#include "TorxMainFrameStates.h"

#include "TorxOutputFileTypes.h"
#include "TvkTranslation.h"

#include <wx/defs.h>

#include <initializer_list>

namespace
{
// Turns a snapshot and a view into lists of ids with wanted values. Derive first reduces both
// inputs to named conditions; three functions then write the enabled, shown and page lists from
// them, and EvaluateMainFrameStates adds the label and two flags. No state is kept between calls.
// An id may stand in both the enabled and the shown list, as 10421 does, but only once in each.
// The assertion stops the build if the toolkit's zoom ids have other numbers.
static_assert(wxID_ZOOM_100 == 5135 && wxID_ZOOM_FIT == 5136 && wxID_ZOOM_IN == 5137 && wxID_ZOOM_OUT == 5138);

constexpr int kSourcesPage = 10006;
constexpr int kCropPage = 10009;
constexpr int kControlPointsPage = 10010;
constexpr int kImagePairPage = 10011;
constexpr int kScriptStitcher = 2;
constexpr int kOwnStitcher = 0;
constexpr int kToneMappingMethod = 0;
constexpr int kFusionMethod = 1;
constexpr int kPanoramaToolsTiff = 8;
constexpr int kLayersOnly = 1;

// The named values of the tables, derived once from the snapshot and the view.
struct Conditions
{
    bool anyImages;
    bool severalImages;
    bool selection;
    bool multiSelection;
    bool singleSelection;
    int selected;
    bool listPage;
    bool advanced;
    bool ready;
    bool detectionIncomplete;
    bool scriptRoute;
    bool hdr;
    bool method0;
    bool method1;
    bool validCropImage;
    bool someCircularCrop;
};

Conditions Derive(const TorxMainFrameSnapshot& project, const TorxMainFrameView& view)
{
    Conditions c{};
    c.anyImages = project.imageCount > 0;
    c.severalImages = project.imageCount > 1;
    const auto count = view.selection.size();
    c.selection = count >= 1;
    c.multiSelection = count > 1;
    c.singleSelection = count == 1;
    // Exactly one selected image gives its index, anything else -1, so front() is not reached on
    // an empty selection.
    c.selected = c.singleSelection ? view.selection.front() : -1;
    c.listPage = view.currentPage == kSourcesPage || view.currentPage == kControlPointsPage;
    c.advanced = !project.simpleProject;
    // Three ways lead here: advanced mode, detection and optimisation both done, or a template.
    // With the snapshot's defaults hasBeenOptimized is already true, yet a simple project is not
    // ready because autoControlPointsDone is false.
    c.ready = c.advanced || (project.autoControlPointsDone && project.hasBeenOptimized) || project.templateApplied;
    // Stays false until detection has run; afterwards several image groups or a lack of control
    // points make it true.
    c.detectionIncomplete = project.autoControlPointsDone && (project.severalImageGroups || !project.controlPoints);
    c.scriptRoute = project.stitcher == kScriptStitcher;
    c.hdr = project.hdrEnabled;
    c.method0 = project.hdrMethod == kToneMappingMethod;
    c.method1 = project.hdrMethod == kFusionMethod;
    c.validCropImage = view.cropImage >= 0 && view.cropImage < project.imageCount;
    // Bounded by the image count and the vector's size, so a vector shorter than the count is not
    // read past its end.
    for (int i = 0; i < project.imageCount && i < static_cast<int>(project.circularFisheye.size()); ++i)
        c.someCircularCrop = c.someCircularCrop || project.circularFisheye[static_cast<size_t>(i)];
    return c;
}

// Appends without looking for an earlier entry, so a repeated id would be applied twice and the
// later value would win.
void Add(std::vector<TorxWantedState>& states, std::initializer_list<int> ids, bool value)
{
    for (int id : ids)
        states.push_back({id, value});
}

bool InRange(int value, int first, int last)
{
    return value >= first && value <= last;
}

// Every id gets its value in each call, false included, because the updater touches only listed
// ids and an omitted one would keep its previous state.
void AddEnabledStates(const TorxMainFrameSnapshot& p, const TorxMainFrameView& view, const Conditions& c,
                      std::vector<TorxWantedState>& e)
{
    const int n = p.imageCount;
    Add(e, {wxID_ZOOM_IN, wxID_ZOOM_OUT, wxID_ZOOM_FIT, wxID_ZOOM_100},
        view.currentPage == kCropPage || view.currentPage == kImagePairPage);
    Add(e, {10186, 10032, 10724, 10061, 10023, 10024, 10582}, c.severalImages);
    Add(e, {10395, 10393, 10121}, c.multiSelection);
    Add(e, {10033, 10577}, p.controlPoints);
    Add(e, {10039, 10038}, c.ready);
    Add(e, {10436}, p.someLinked);
    Add(e, {10484, 10716, 10717, 10087, 10704, 10705, 10706, 10696, 10697, 10698, 10699, 10700, 10701}, c.anyImages);
    Add(e, {10053}, c.ready && !c.detectionIncomplete);
    Add(e, {10016, 10036, 10018, 10037, 10025}, c.selection && c.listPage);
    // Selected must be above 0 here and below n - 1 for the next pair: of three images, index 0
    // enables only the second pair, index 2 only the first, and index 1 both.
    Add(e, {10019, 10711}, c.singleSelection && c.selected > 0 && c.listPage);
    // The test for a single selection is needed: without it the -1 of an empty or multiple
    // selection would pass as less than n - 1.
    Add(e, {10022, 10712}, c.singleSelection && c.selected < n - 1 && c.listPage);
    Add(e, {10715, 10714}, c.selection && view.currentPage == kSourcesPage);
    Add(e, {10122}, c.selection);
    Add(e, {10026, 10027}, c.severalImages && view.currentPage == kImagePairPage);
    Add(e, {10060, 10065, 10069, 10071, 10072, 10073, 10074, 10055, 10056, 10057, 10058}, !p.useExif);
    Add(e, {10092, 10093, 10137, 10095, 10097}, c.validCropImage);
    // The crop image was checked against the image count only, so the vector's size is tested
    // before the element is read.
    Add(e, {10096},
        c.validCropImage && static_cast<size_t>(view.cropImage) < p.circularFisheye.size() &&
            !p.circularFisheye[static_cast<size_t>(view.cropImage)]);
    Add(e, {10130, 10158}, p.colorCorrection);
    Add(e, {10078, 10115, 10116, 10178}, p.someOnProjectLens);
    Add(e, {10179, 10180}, p.someOnProjectShift);
    Add(e, {10194, 10195}, p.someOnProjectShear);
    Add(e, {10132, 10172, 10525}, !c.scriptRoute);
    // Each route looks at its own file type setting: the script route asks about the Panorama
    // Tools type, the other route accepts output types 0 to 4, both ends included.
    Add(e, {10084},
        c.scriptRoute ? IsJpegPanoramaToolsFileType(p.panoramaToolsFileType) : InRange(p.outputFileType, 0, 4));
    Add(e, {10417, 10418, 10419}, c.method0);
    Add(e, {10421, 10416, 10204}, c.hdr && c.method0);
    Add(e, {10426}, c.hdr && c.method0 && InRange(p.hdrFileFormat, 0, 3));
    Add(e, {10611}, c.hdr && c.method1);
    Add(e, {10603, 10601, 10602}, c.hdr);
    Add(e, {10415}, !c.hdr);
    // HDR alone suffices. Without it the script route needs file type 8, and the other route any
    // layer mode except layers only.
    Add(e, {10131, 10183},
        c.hdr || (!c.scriptRoute && p.outputLayerMode != kLayersOnly) ||
            (c.scriptRoute && p.panoramaToolsFileType == kPanoramaToolsTiff));
    Add(e, {10641}, p.generateControlPoints);
    Add(e, {10642}, p.generateControlPoints && p.optimize);
    Add(e, {10654, 10646}, p.setOptimumSize);
    Add(e, {10533}, p.projectFolderMode == 1);
    Add(e, {10208}, p.panoramaFileNameMode == 1);
    Add(e, {10214}, p.panoramaFolderMode == 2);
    Add(e, {10594}, !c.anyImages);
    Add(e, {10063}, p.batchAlign && p.batchStitch && p.generateControlPoints);
}

void AddShownStates(const TorxMainFrameSnapshot& p, const Conditions& c, std::vector<TorxWantedState>& s)
{
    const bool lensType0or3 = p.lensType == 0 || p.lensType == 3;
    Add(s, {10102, 10075}, c.anyImages);
    Add(s, {10048, 10157, 10103, 10079, 10188}, c.advanced);
    Add(s, {10050}, !c.advanced);
    // This id and the next are exact opposites, while 10133 overlaps both: lens type 2 hides 10065
    // but shows 10073 and 10133.
    Add(s, {10065}, lensType0or3);
    Add(s, {10073}, !lensType0or3);
    Add(s, {10187}, c.someCircularCrop);
    Add(s, {10133}, lensType0or3 || p.lensType == 2);
    Add(s, {10104, 10105}, p.morphMode == 0 && c.scriptRoute);
    Add(s, {10118, 10144, 10170, 10110, 10154, 10185}, c.scriptRoute);
    Add(s, {10171}, !c.scriptRoute);
    Add(s, {10152}, !p.simpleOptimizer && p.optimizer == 1);
    Add(s, {10134, 10192}, !p.simpleOptimizer);
    Add(s, {10135, 10193}, p.simpleOptimizer);
    Add(s, {10435, 10421}, c.hdr);
    Add(s, {10132, 10307, 10325}, !c.hdr);
    Add(s, {10540, 10541}, c.hdr && p.distinctExposureLevels >= 2);
    Add(s, {10156}, p.stitcher == kOwnStitcher);
    Add(s, {10155}, p.stitcher != kOwnStitcher);
    Add(s, {10413, 10173}, false);
}

void AddPageStates(const TorxMainFrameSnapshot& p, const Conditions& c, std::vector<TorxWantedState>& pages)
{
    // Page conditions differ in simple mode: images alone show this page, a circular crop shows
    // the crop page, and the image pair page needs finished detection or existing control points.
    Add(pages, {kSourcesPage}, c.anyImages || c.advanced);
    Add(pages, {10007, 10008, kControlPointsPage, 10012, 10637}, c.advanced);
    Add(pages, {kCropPage}, c.someCircularCrop || c.advanced);
    Add(pages, {kImagePairPage}, c.advanced || p.autoControlPointsDone || p.controlPoints);
    Add(pages, {10013, 10014}, c.ready);
    Add(pages, {10412}, c.advanced || p.autoControlPointsDone);
}
}

TorxMainFrameStates EvaluateMainFrameStates(const TorxMainFrameSnapshot& project, const TorxMainFrameView& view)
{
    const Conditions c = Derive(project, view);
    TorxMainFrameStates states;
    AddEnabledStates(project, view, c, states.enabled);
    AddShownStates(project, c, states.shown);
    AddPageStates(project, c, states.pages);
    // Follows the method alone, so the label is right for the chosen method even while HDR is off.
    states.hdrOutputLabel = TranslateText(wxString::FromUTF8(c.method0 ? "色调映射全景图" : "曝光融合全景图"));
    states.outputNameBlank = project.outputNameBlank;
    states.scriptRoute = c.scriptRoute;
    return states;
}

// Filters without sorting or removing duplicates: {2, 0, 2, 5} with 3 images gives {2, 0, 2}. With
// no images nothing is kept.
std::vector<int> KeepImageIndexes(const std::vector<int>& selection, int imageCount)
{
    std::vector<int> kept;
    for (int index : selection)
    {
        if (index >= 0 && index < imageCount)
            kept.push_back(index);
    }
    return kept;
}
