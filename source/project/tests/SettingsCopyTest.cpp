// Settings copies: from another project, from a template, whole projects, and the simple-mode reset.
#include "RecordTestSupport.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

namespace
{
// Checks ResetToSimpleSettings on a project with one image and on an empty one. The first test
// moves the values away from what simple mode assumes, resets, and compares them field by field.
// The second listens through a KeySpy to see which changes the reset reports.
TorxImage& AddImage(TorxProject& project)
{
    // The project owns the image through a unique_ptr, so the returned reference stays valid when
    // the vector grows.
    project.images.push_back(std::make_unique<TorxImage>(&project));
    return *project.images.back();
}

TEST(SimpleSettings, ResetRestoresWhatSimpleModeAssumes)
{
    // The reset sets defaults.batchAlign to the opposite of this flag, so both states are run.
    for (bool autoControlPointsDone : {false, true})
    {
        TorxProject p(false);
        TorxImage& image = AddImage(p);
        image.ownLens = image.ownShift = image.ownShear = true;
        image.includeInStitch = image.includeInPreview = false;
        // The reset leaves the image's own crop alone; it is set here to show that it survives.
        image.ownCrop = true;
        p.simpleOptimizer = false;
        p.optimizer = 1;
        p.optimizeV = false;
        p.stitcher = 2;
        p.blender = 1;
        p.outputSettings.fastTransform = false;
        p.outputSettings.interpolator = 0;
        p.defaults.fit = false;
        p.defaults.projectFileNameMode = 1;
        p.honorExifOrientation = false;
        p.autoControlPointsDone = autoControlPointsDone;
        p.ResetToSimpleSettings();
        ExpectFields({FIELD(image, ownLens, 0), FIELD(image, ownShift, 0), FIELD(image, ownShear, 0),
                      FIELD(image, includeInStitch, 1), FIELD(image, includeInPreview, 1),
                      FIELD(image, ownCrop, 1), FIELD(p, simpleOptimizer, 1), FIELD(p, optimizer, 0),
                      FIELD(p, optimizeV, 1), FIELD(p, stitcher, 0), FIELD(p, blender, 0),
                      FIELD(p, outputSettings.fastTransform, 1), FIELD(p, outputSettings.interpolator, 3),
                      FIELD(p, defaults.fit, 1), FIELD(p, defaults.projectFileNameMode, 0),
                      FIELD(p, defaults.batchAlign, !autoControlPointsDone),
                      // With images the EXIF orientation stays as the user chose it.
                      FIELD(p, honorExifOrientation, 0)});
        // The reset's update lock must be released again by the time it returns.
        EXPECT_EQ(p.GetLockCounts().writeDepth, 0);
    }
}

TEST(SimpleSettings, ResetWithoutImagesHonoursExifOrientation)
{
    TorxProject p(false);
    // Moved off the value the reset sets, so that there is a change to report.
    p.honorExifOrientation = false;
    KeySpy spy(p);
    p.ResetToSimpleSettings();
    EXPECT_TRUE(p.honorExifOrientation);
    // Every other value is already the simple one, so only the orientation is heard.
    EXPECT_EQ(spy.keys, (std::vector<const void*>{&p.honorExifOrientation}));
}
}
