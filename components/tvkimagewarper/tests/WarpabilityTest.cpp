// Which pictures the warper can render: every lens type with real-world values can; values
// that describe no projection, or none the warp's single precision can follow, cannot.
#include "TvkWarpability.h"

#include "WarpTestPictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

namespace
{
// Comparisons such as nan <= 0 are false, so a range check that only rejects bad values lets NaN
// through; the field of view case below covers that.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct WarpabilityCase
{
    // Printed when the case fails, as the loop over the table has no other way to tell which
    // picture it was.
    const char* name;
    TvkWarpImageParams picture;
    bool warpable;
};

// The picture comes by value, so photo stays as it is and one case cannot leak into the next. The
// change runs after Picture has reset the crop, so a crop set by the change stands.
TvkWarpImageParams With(TvkWarpImageParams picture, const std::function<void(TvkWarpImageParams&)>& change)
{
    change(picture);
    return picture;
}

TEST(Warpability, RealPicturesCanBeWarpedAndMeaninglessOnesCannot)
{
    const TvkWarpImageParams photo = Picture(vkwpRectilinear, 40, 1200, 900);
    // A case built on photo differs from it only in the values its change sets. Among the refused
    // values, 1e300 lies beyond the largest float, about 3.4e38. A shift of -1e9 does fit in a
    // float, but neighbouring floats there are 64 apart, so single pixels can no longer be told
    // from each other.
    const WarpabilityCase cases[] = {
        {"rectilinear", photo, true},
        {"wide rectilinear", Picture(vkwpRectilinear, 170, 6000, 4000), true},
        {"circular fisheye", Picture(vkwpCircularFisheye, 180, 3000, 3000), true},
        {"full-frame fisheye", Picture(vkwpFullFrameFisheye, 150, 6000, 4000), true},
        {"equirectangular sphere", Picture(vkwpEquirectangular, 360, 20000, 10000), true},
        {"cylindrical ring", Picture(vkwpCylindrical, 360, 10000, 1500), true},
        {"turned, with lens, shift and shear", With(photo,
                                                    [](TvkWarpImageParams& p) {
                                                        // Rotation, lens terms, shift and shear are all set
                                                        // at once, so the answer must hold for their
                                                        // combination and not just for each alone.
                                                        p.yaw = 170;
                                                        p.pitch = -80;
                                                        p.roll = 90;
                                                        p.lensA = 0.02;
                                                        p.lensB = -0.05;
                                                        p.lensC = 0.01;
                                                        p.shiftD = 30;
                                                        p.shiftE = -20;
                                                        p.shearG = 2;
                                                        p.shearT = -1;
                                                    }),
         true},
        {"cropped", With(photo, [](TvkWarpImageParams& p) { p.SetCropRect({100, 50, 900, 800}); }), true},
        {"viewpoint corrected", With(photo,
                                     [](TvkWarpImageParams& p) {
                                         // A moderate correction: the plane is turned by 10
                                         // degrees, far from the half turn that is refused further
                                         // down.
                                         p.viewpointOffsetX = 0.1;
                                         p.viewpointLogDistance = 0.2;
                                         p.viewpointYaw = 10;
                                     }),
         true},
        // A floor seen at a slant: the rays above its horizon show nothing, the rest does.
        {"viewpoint corrected toward a steep plane", With(Picture(vkwpRectilinear, 100, 6000, 4000),
                                                          [](TvkWarpImageParams& p) {
                                                              p.viewpointOffsetX = 0.05;
                                                              // A plane turned by 75 degrees has its horizon 15
                                                              // degrees off the axis, while this picture reaches
                                                              // about 38 degrees up and down. Part of it therefore
                                                              // sees nothing, and a check that demanded a result
                                                              // for every pixel would wrongly refuse it.
                                                              p.viewpointPitch = -75;
                                                          }),
         true},
        // Its horizon a quarter of the height below the middle: a probe of the crop lies on the pole.
        {"tilted sphere with its horizon lowered", With(Picture(vkwpEquirectangular, 360, 20000, 10000),
                                                        [](TvkWarpImageParams& p) {
                                                            p.pitch = 10;
                                                            p.roll = 3;
                                                            // The height of 10000 spans 180 degrees, so 2500
                                                            // pixels are 45 degrees. A pole lies 5000 pixels
                                                            // from the horizon, which puts it inside the
                                                            // picture, a quarter of the height from an edge,
                                                            // where the longitude is undefined.
                                                            p.shiftE = 2500;
                                                        }),
         true},
        {"viewpoint corrected toward a plane behind it", With(photo,
                                                              [](TvkWarpImageParams& p) {
                                                                  p.viewpointOffsetX = 0.05;
                                                                  // With the plane turned half round, no ray of a 40
                                                                  // degree picture meets it. Unlike the steep plane
                                                                  // above, nothing is left to show, so the answer is
                                                                  // no.
                                                                  p.viewpointYaw = 180;
                                                              }),
         false},
        // Fifteen times as wide as high: the strong lens term turns its curve back before the crop's sides.
        {"narrow crop of a strongly distorting lens", With(Picture(vkwpCylindrical, 180, 6000, 4000),
                                                           [](TvkWarpImageParams& p) {
                                                               p.lensA = -0.05;
                                                               // The rectangle is left, top, width and height: rows
                                                               // 1800 to 2200, centred in the 4000, and 6000 / 400
                                                               // gives the fifteen. A lens curve that holds only
                                                               // over the middle of the crop is still enough to
                                                               // warp.
                                                               p.SetCropRect({0, 1800, 6000, 400});
                                                           }),
         true},
        {"field of view 0", With(photo, [](TvkWarpImageParams& p) { p.hfov = 0; }), false},
        {"negative field of view", With(photo, [](TvkWarpImageParams& p) { p.hfov = -40; }), false},
        {"field of view 1e308", With(photo, [](TvkWarpImageParams& p) { p.hfov = 1e308; }), false},
        {"field of view NaN", With(photo, [](TvkWarpImageParams& p) { p.hfov = nan; }), false},
        {"lens a 1e300", With(photo, [](TvkWarpImageParams& p) { p.lensA = 1e300; }), false},
        {"shift d 1e300", With(photo, [](TvkWarpImageParams& p) { p.shiftD = 1e300; }), false},
        {"shift e -1e9", With(photo, [](TvkWarpImageParams& p) { p.shiftE = -1e9; }), false},
        {"shear g 1e300", With(photo, [](TvkWarpImageParams& p) { p.shearG = 1e300; }), false},
        {"empty crop", Picture(vkwpRectilinear, 40, 0, 0), false},
        {"crop left beyond right", With(photo, [](TvkWarpImageParams& p) { std::swap(p.cropLeft, p.cropRight); }),
         false},
        // A 0 x 0 record carried to the size of the loaded file.
        {"rescaled from 0 x 0", With(Picture(vkwpRectilinear, 40, 0, 0), [](TvkWarpImageParams& p) {
             // No finite factor leads from a size of 0 to 1200, so a real size given afterwards
             // must not make the record pass as warpable.
             p.Rescale(1200, 900);
         }),
         false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run lists each wrong case. An
    // exception from CanWarpPicture would end the test instead, so even the absurd values have to
    // come back as false.
    for (const WarpabilityCase& c : cases)
        EXPECT_EQ(CanWarpPicture(c.picture), c.warpable) << c.name;
}
}
