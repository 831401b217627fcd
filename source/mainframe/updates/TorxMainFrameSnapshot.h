// The project values the main window's full refresh depends on, copied in one go so that the
// refresh decides without holding the project's lock.
#pragma once

#include <vector>

class TorxProject;
class TorxProjectStats;

struct TorxMainFrameSnapshot
{
    int imageCount = 0;
    // Per image: its crop is the circle of a circular fisheye.
    std::vector<bool> circularFisheye;
    bool someOnProjectLens = false;
    bool someOnProjectShift = false;
    bool someOnProjectShear = false;
    bool someLinked = false;
    bool controlPoints = false;
    int lensType = 0;
    // 0 own stitcher, 1 the Panorama Tools library, 2 the script stitcher.
    int stitcher = 0;
    int morphMode = 2;
    bool simpleProject = true;
    bool autoControlPointsDone = false;
    bool hasBeenOptimized = true;
    bool templateApplied = false;
    bool useExif = true;
    bool colorCorrection = false;
    bool simpleOptimizer = true;
    int optimizer = 0;
    int panoramaToolsFileType = 7;
    int outputFileType = 0;
    int outputLayerMode = 0;
    bool outputNameBlank = true;
    bool hdrEnabled = false;
    int hdrMethod = 1;
    int hdrFileFormat = 4;
    bool generateControlPoints = true;
    bool optimize = true;
    bool setOptimumSize = true;
    bool batchAlign = true;
    bool batchStitch = true;
    int projectFolderMode = 0;
    int panoramaFileNameMode = 0;
    int panoramaFolderMode = 0;
    // From the statistics.
    bool severalImageGroups = false;
    int distinctExposureLevels = 0;
};

// The project's values under its read lock (released when an exception passes), then the
// statistics' under their own lock.
TorxMainFrameSnapshot TakeMainFrameSnapshot(TorxProject& project, TorxProjectStats& stats);
