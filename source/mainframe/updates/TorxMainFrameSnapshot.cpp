// The project values the main window's full refresh depends on.
#include "TorxMainFrameSnapshot.h"

#include "TbqLockableObservable.h"
#include "TorxProject.h"
#include "TorxProjectStats.h"

namespace
{
// Fills a snapshot in two passes over the project, images first and then settings, both under one
// read lock, and adds the statistics' values once that lock's scope has closed. The two copying
// helpers take no lock themselves, so their caller must hold it. The image pass appends to the
// vector and ORs into the flags, so it needs a snapshot that starts from its defaults.
void CopyImageValues(const TorxProject& project, TorxMainFrameSnapshot& snapshot)
{
    snapshot.imageCount = project.GetImageCount();
    for (const auto& image : project.images)
    {
        snapshot.circularFisheye.push_back(image->IsCircularFisheye());
        // One image without a lens of its own is enough: ownLens of true, false, true gives true.
        // A project without images leaves all four flags false.
        snapshot.someOnProjectLens = snapshot.someOnProjectLens || !image->ownLens;
        snapshot.someOnProjectShift = snapshot.someOnProjectShift || !image->ownShift;
        snapshot.someOnProjectShear = snapshot.someOnProjectShear || !image->ownShear;
        snapshot.someLinked = snapshot.someLinked || image->linkToPrevious;
    }
}

void CopyProjectValues(const TorxProject& project, TorxMainFrameSnapshot& snapshot)
{
    snapshot.controlPoints = !project.controlPoints.empty();
    snapshot.lensType = project.lens.lensType;
    snapshot.stitcher = project.stitcher;
    snapshot.morphMode = project.morphMode;
    snapshot.simpleProject = project.simpleProject;
    snapshot.autoControlPointsDone = project.autoControlPointsDone;
    snapshot.hasBeenOptimized = project.hasBeenOptimized;
    snapshot.templateApplied = project.templateApplied;
    snapshot.useExif = project.useExif;
    snapshot.colorCorrection = project.colorCorrection;
    snapshot.simpleOptimizer = project.simpleOptimizer;
    snapshot.optimizer = project.optimizer;
    snapshot.panoramaToolsFileType = project.outputSettings.panoramaToolsFileType;
    snapshot.outputFileType = project.outputSettings.outputFileType;
    snapshot.outputLayerMode = project.outputLayerMode;
    // Trim changes the string it is called on, so it works on a local copy. It cuts the right end,
    // then the left; a name of three spaces therefore counts as blank.
    wxString outputFile = project.outputSettings.outputFile;
    snapshot.outputNameBlank = outputFile.Trim(true).Trim(false).empty();
    snapshot.hdrEnabled = project.hdrSettings.enabled;
    snapshot.hdrMethod = project.hdrSettings.method;
    snapshot.hdrFileFormat = project.hdrSettings.fileFormat;
    const TorxProjectDefaults& defaults = project.defaults;
    snapshot.generateControlPoints = defaults.generateControlPoints;
    snapshot.optimize = defaults.optimize;
    snapshot.setOptimumSize = defaults.setOptimumSize;
    snapshot.batchAlign = defaults.batchAlign;
    snapshot.batchStitch = defaults.batchStitch;
    snapshot.projectFolderMode = defaults.projectFolderMode;
    snapshot.panoramaFileNameMode = defaults.panoramaFileNameMode;
    snapshot.panoramaFolderMode = defaults.panoramaFolderMode;
}
}

TorxMainFrameSnapshot TakeMainFrameSnapshot(TorxProject& project, TorxProjectStats& stats)
{
    TorxMainFrameSnapshot snapshot;
    {
        // The inner braces end the locker's life before the statistics are asked. Both copies stay
        // inside them so that image values and settings belong to one state of the project.
        TbqReadLocker read(&project);
        CopyImageValues(project, snapshot);
        CopyProjectValues(project, snapshot);
    }
    // Outside the project's lock: no lock is held while the statistics' lock is awaited.
    snapshot.severalImageGroups = stats.HasSeveralImageGroups();
    TorxExposureInfo exposure;
    stats.GetExposureInfo(exposure);
    snapshot.distinctExposureLevels = exposure.distinctCount;
    return snapshot;
}
