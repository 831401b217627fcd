// Copies of the output, HDR, tone-mapping and fusion settings: the order of their
// notifications, what is always notified, and where the lock is held.
#include "RecordTestSupport.h"
#include "TorxHdrSettings.h"
#include "TorxOutputSettings.h"

#include <gtest/gtest.h>

namespace
{
using Keys = std::vector<const void*>;

// Gives each of the 27 fields a value that differs from its default. A field left at its default
// would not be notified when copied into fresh settings, and the expected key list would no longer
// match.
TorxOutputSettings ChangedOutputSettings()
{
    TorxOutputSettings s;
    s.outputFile = "/pano/out.tif";
    s.hfov = 360;
    s.vfov = 180;
    s.featherWidth = 10;
    s.projection = 2;
    s.panoramaToolsFileType = 8;
    s.panoramaToolsInterpolator = 1;
    s.interpolator = 0;
    s.gamma = 2.2;
    s.fastTransform = false;
    s.outputFileType = 1;
    s.jpegParams.quality = 80;
    s.tiffParams.depth = 1;
    s.psdParams.layout = 1;
    s.qtvrParams.maxFov = 100;
    s.cropLeft = 0.1;
    s.cropRight = 0.9;
    s.cropTop = 0.2;
    s.cropBottom = 0.8;
    s.rectCompressionX = 0.5;
    s.rectCompressionY = 0.6;
    s.cylindricalCompressionY = 0.7;
    s.transverseCylindricalCompressionX = 0.8;
    s.vedutismoCompressionX = 0.9;
    s.transverseVedutismoCompressionY = 0.4;
    s.stereographicCompression = 0.3;
    s.rectifisheyeCompression = 0.2;
    return s;
}

TEST(OutputSettingsAssign, KeyOrderAndLockDepths)
{
    OwnerRecord owner;
    TorxOutputSettings s;
    const TorxOutputSettings source = ChangedOutputSettings();
    KeySpy spy(owner);
    s.Assign(source, owner, true);
    // Keys are the addresses of the fields in the target. The order is the one in which listeners
    // hear the changes, and it differs from the order in which the values are set above: the
    // output file, for example, comes after gamma.
    EXPECT_EQ(spy.keys,
              (Keys{&s.hfov, &s.vfov, &s.featherWidth, &s.projection, &s.panoramaToolsInterpolator, &s.gamma,
                    &s.outputFile, &s.fastTransform, &s.outputFileType, &s.panoramaToolsFileType, &s.interpolator,
                    &s.cropLeft, &s.cropRight, &s.cropTop, &s.cropBottom, &s.rectCompressionX, &s.rectCompressionY,
                    &s.cylindricalCompressionY, &s.transverseCylindricalCompressionX, &s.vedutismoCompressionX,
                    &s.transverseVedutismoCompressionY, &s.stereographicCompression, &s.rectifisheyeCompression,
                    &s.jpegParams, &s.tiffParams, &s.psdParams, &s.qtvrParams}));
    // The 23 single values are notified while the write lock is held once. The four parameter
    // records follow after it has been released, so their listeners see a depth of 0.
    std::vector<int> depths(23, 1);
    depths.insert(depths.end(), 4, 0);
    EXPECT_EQ(spy.writeDepths, depths);
    EXPECT_EQ(s.outputFile, source.outputFile);
    EXPECT_EQ(s.jpegParams, source.jpegParams);
    EXPECT_EQ(s.qtvrParams, source.qtvrParams);
    EXPECT_EQ(s.rectifisheyeCompression, 0.2);
}

TEST(OutputSettingsAssign, AnIdenticalCopyNotifiesOnlyTheFourRecordsAfterTheLock)
{
    OwnerRecord owner;
    TorxOutputSettings s = ChangedOutputSettings();
    KeySpy spy(owner);
    s.Assign(ChangedOutputSettings(), owner, true);
    // The single values are compared first and stay silent when equal. The four records are
    // notified without such a check, so hearing one of their keys does not prove that anything
    // changed.
    EXPECT_EQ(spy.keys, (Keys{&s.jpegParams, &s.tiffParams, &s.psdParams, &s.qtvrParams}));
    EXPECT_EQ(spy.writeDepths, (std::vector<int>{0, 0, 0, 0}));
}

TEST(OutputSettingsAssign, TheFileNameOnlyWhenAsked)
{
    OwnerRecord owner;
    TorxOutputSettings s;
    s.outputFile = "/kept.jpg";
    KeySpy spy(owner);
    s.Assign(ChangedOutputSettings(), owner, false);
    EXPECT_EQ(s.outputFile, "/kept.jpg");
    // Keeping the old name is not enough: a notification for it would make listeners react to a
    // change that did not happen.
    EXPECT_EQ(std::count(spy.keys.begin(), spy.keys.end(), &s.outputFile), 0);
}

// Changes all ten single values and one field in each of the five nested records, so the copy into
// default settings touches every key that the order test lists.
TorxHdrSettings ChangedHdrSettings()
{
    TorxHdrSettings h;
    h.enabled = true;
    h.outputHdrLayers = true;
    h.outputHdrBlendPlanes = true;
    h.outputHdrBlended = false;
    h.outputToneMapped = false;
    h.outputLayers = true;
    h.outputBlendPlanes = true;
    h.fileFormat = 3;
    h.tiffParams.alpha = 3;
    h.psdParams.depth = 1;
    h.exrParams.alpha = 1;
    h.displayExposure = 0.5;
    h.toneMapSettings.saturation = 1;
    h.method = 0;
    h.fuseSettings.darkerRange = 2;
    return h;
}

TEST(HdrSettingsAssign, KeyOrderAndLockDepths)
{
    OwnerRecord owner;
    TorxHdrSettings h;
    KeySpy spy(owner);
    h.Assign(ChangedHdrSettings(), owner);
    EXPECT_EQ(spy.keys, (Keys{&h.enabled, &h.outputHdrLayers, &h.outputHdrBlendPlanes, &h.outputHdrBlended,
                              &h.outputToneMapped, &h.fileFormat, &h.outputLayers, &h.outputBlendPlanes,
                              &h.displayExposure, &h.method, &h.tiffParams, &h.psdParams, &h.toneMapSettings,
                              &h.fuseSettings, &h.exrParams}));
    // Ten single values are notified under the lock and five records after it. The tone-mapping
    // and fusion settings are announced here as whole records under one key each, not field by
    // field as in their own Assign.
    std::vector<int> depths(10, 1);
    depths.insert(depths.end(), 5, 0);
    EXPECT_EQ(spy.writeDepths, depths);
    EXPECT_EQ(h.tiffParams.alpha, 3);
    EXPECT_EQ(h.toneMapSettings.saturation, 1);
    EXPECT_EQ(h.fuseSettings.darkerRange, 2);
    EXPECT_EQ(h.exrParams.alpha, 1);
}

TEST(HdrSettingsAssign, AnIdenticalCopyNotifiesOnlyTheFiveRecords)
{
    OwnerRecord owner;
    TorxHdrSettings h = ChangedHdrSettings();
    KeySpy spy(owner);
    h.Assign(ChangedHdrSettings(), owner);
    EXPECT_EQ(spy.keys, (Keys{&h.tiffParams, &h.psdParams, &h.toneMapSettings, &h.fuseSettings, &h.exrParams}));
    EXPECT_EQ(spy.writeDepths, std::vector<int>(5, 0));
}

TEST(ToneMapSettingsAssign, KeyOrderWithoutTheProjection)
{
    OwnerRecord owner;
    TorxToneMapSettings t;
    // The values are given by position, and the last three are red, blue and green: blue receives
    // 0.2 and green 0.3. The notifications come in the order red, green, blue. The 9 is the
    // projection, which the copy leaves out, so the target keeps its 2.
    const TorxToneMapSettings source{1, 2, 3, false, 4, 5, 6, true, 9, 0.1, 0.2, 0.3};
    KeySpy spy(owner);
    t.Assign(source, owner);
    EXPECT_EQ(spy.keys, (Keys{&t.compressionStrength, &t.outputGain, &t.detailScale, &t.dynamicRadius,
                              &t.saturation, &t.adaptationCeiling, &t.finalFilterAmount, &t.fullCircle,
                              &t.redWeight, &t.greenWeight, &t.blueWeight}));
    EXPECT_EQ(spy.writeDepths, std::vector<int>(11, 1));
    EXPECT_EQ(t.projection, 2);
    EXPECT_EQ(t.blueWeight, 0.2);
    EXPECT_EQ(t.greenWeight, 0.3);

    spy.Clear();
    TorxToneMapSettings onlyGreen = t;
    onlyGreen.greenWeight = 0.5;
    // The projection differs as well, but since it is not copied only the green weight may be
    // heard.
    onlyGreen.projection = 4;
    t.Assign(onlyGreen, owner);
    EXPECT_EQ(spy.keys, (Keys{&t.greenWeight}));
    EXPECT_EQ(t.projection, 2);
}

TEST(FuseSettingsAssign, KeyOrderAndIdenticalCopy)
{
    OwnerRecord owner;
    TorxFuseSettings f;
    KeySpy spy(owner);
    f.Assign(TorxFuseSettings{0.4, 0.1, 0.3, 2, 1}, owner);
    EXPECT_EQ(spy.keys,
              (Keys{&f.wellExposedMean, &f.highlightParameter, &f.wellExposedWidth, &f.brighterRange, &f.darkerRange}));
    EXPECT_EQ(spy.writeDepths, std::vector<int>(5, 1));
    spy.Clear();
    // These settings hold no nested records, so an identical second copy is completely silent,
    // unlike the output and HDR settings.
    f.Assign(TorxFuseSettings{0.4, 0.1, 0.3, 2, 1}, owner);
    EXPECT_TRUE(spy.keys.empty());
}

// A listener that throws at its n-th call: the copy stops there, the values stored before
// stay, and the owner's lock is free again.
struct ThrowAt
{
    int remaining;
    static void OnChanged(void* self, const void*)
    {
        // The counter goes down by one for each notification and hits zero exactly once. After
        // throwing it runs on below zero, so the listener must be given a new count before each
        // further use.
        if (--static_cast<ThrowAt*>(self)->remaining == 0)
            throw TvkException("listener");
    }
};

TEST(SettingsAssign, AThrowingListenerReleasesTheLock)
{
    OwnerRecord owner;
    ThrowAt thrower{3};
    owner.AddListener(nullptr, &ThrowAt::OnChanged, &thrower);
    TorxOutputSettings s;
    // The third notification is the one for featherWidth, after hfov and vfov. A value is stored
    // before its listeners are called, so the feather is already 10, while the projection that
    // would come next keeps its 0.
    EXPECT_THROW(s.Assign(ChangedOutputSettings(), owner, true), TvkException);
    EXPECT_EQ(s.featherWidth, 10);
    EXPECT_EQ(s.projection, 0);
    EXPECT_EQ(owner.GetLockCounts().writeDepth, 0);
    EXPECT_EQ(owner.GetWriteNesting(), 0);

    // The three positions cover both sides of the lock. For the HDR settings call 1 is the first
    // and call 10 the last one under the lock, and call 11 is the first record after it. For the
    // tone-mapping settings call 11 is the last of all, still under the lock.
    for (int at : {1, 10, 11})
    {
        thrower.remaining = at;
        TorxHdrSettings h;
        EXPECT_THROW(h.Assign(ChangedHdrSettings(), owner), TvkException);
        EXPECT_EQ(owner.GetLockCounts().writeDepth, 0) << at;
        thrower.remaining = at;
        TorxToneMapSettings t;
        EXPECT_THROW(t.Assign(TorxToneMapSettings{1, 2, 3, false, 4, 5, 6, true, 9, 0.1, 0.2, 0.3}, owner),
                     TvkException);
        EXPECT_EQ(owner.GetLockCounts().writeDepth, 0) << at;
    }
    thrower.remaining = 2;
    TorxFuseSettings f;
    EXPECT_THROW(f.Assign(TorxFuseSettings{0.4, 0.1, 0.3, 2, 1}, owner), TvkException);
    EXPECT_EQ(f.wellExposedMean, 0.4);
    EXPECT_EQ(f.highlightParameter, 0.1);
    // The exception comes with the second value, so the third keeps its default of 0.2 and does
    // not reach 0.3.
    EXPECT_EQ(f.wellExposedWidth, 0.2);
    EXPECT_EQ(owner.GetLockCounts().writeDepth, 0);
}
}
