// OpenCV's stitching module (Debian's python3-opencv) on the decoded rowA shots, for the
// benchmarks that set our align and stitch, which use every processor, beside it.
#pragma once

#include "PeerTiming.h"
#include "RowATestSupport.h"

#include <string>

namespace peer
{
// OpenCV's align and stitch, and its alignment alone. Both report a failure as a status, not
// an exception: one that gave up after matching would be timed, and being quicker, taken as
// OpenCV's figure.
inline const std::string kOpenCvStitch = "assert stitcher.stitch(images)[0] == cv2.Stitcher_OK";
inline const std::string kOpenCvEstimateTransform = "assert stitcher.estimateTransform(images) == cv2.Stitcher_OK";

// The best of three runs of statement on one OpenCV thread and of three on OpenCV's own
// threads, after the shots are read and a panorama stitcher is made (and after preparation,
// which may use both).
inline Timing OpenCvOnRowA(const std::string& statement, const std::string& preparation = {})
{
    const std::string missing = oracle::PythonModulesMissingReason("cv2");
    if (!missing.empty())
        return {std::nullopt, missing};
    std::string setup = "images = [cv2.imread(f) for f in [";
    for (const rowa::Shot& shot : rowa::ReadTruth())
        setup += "'" + (rowa::kRowA + shot.file) + "',";
    setup += "]]\nstitcher = cv2.Stitcher_create(cv2.Stitcher_PANORAMA)\n" + preparation;
    return Faster(TimeOpenCv(setup, statement, Threads::One), TimeOpenCv(setup, statement, Threads::Own));
}
}
