// After a listener threw inside a copy with notification, another thread can write the owner.
#include "../RecordTestSupport.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>

namespace
{
// Holds one way of copying settings into a project. The copy must reach the project's listeners,
// because the test expects the listener's exception to come out of it.
struct CopyCase
{
    const char* name;
    // Runs on the test's own thread and must let TvkException pass; one that caught it would fail
    // the case.
    std::function<void(TorxProject&)> assign;
};

class AssignAfterThrow : public testing::TestWithParam<CopyCase>
{
};

TEST_P(AssignAfterThrow, AnotherThreadCanWriteTheOwner)
{
    TorxProject project(false);
    // Throws on each call, so the copy is left by an exception while it is notifying.
    project.AddListener(nullptr, [](void*, const void*) { throw TvkException("listener"); }, nullptr);
    std::latch copyFailed(1);
    EXPECT_THROW(GetParam().assign(project), TvkException);

    // The write comes from a second thread because a lock still held for the copying thread would
    // block it, and the join below would then not return.
    std::thread writer([&] {
        copyFailed.wait();
        project.BeginWrite();
        project.outputWidth = 1234;
        project.EndWrite();
    });
    copyFailed.count_down();
    writer.join();
    // Needs no lock: the join has ended the only other thread and made its write visible.
    EXPECT_EQ(project.outputWidth, 1234);
    // Both counts must be back at zero, so a hold left over from the copy shows here too.
    EXPECT_EQ(project.GetLockCounts().writeDepth, 0);
    EXPECT_EQ(project.GetLockCounts().activeReaders, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, AssignAfterThrow,
    testing::Values(
        CopyCase{"Output",
                 [](TorxProject& p) {
                     TorxOutputSettings other;
                     other.hfov = 1;
                     p.outputSettings.Assign(other, p, true);
                 }},
        CopyCase{"OutputRecordsAfterTheLock",
                 [](TorxProject& p) { p.outputSettings.Assign(TorxOutputSettings(), p, true); }},
        CopyCase{"Hdr",
                 [](TorxProject& p) {
                     TorxHdrSettings other;
                     other.enabled = true;
                     p.hdrSettings.Assign(other, p);
                 }},
        CopyCase{"ToneMap",
                 [](TorxProject& p) {
                     TorxToneMapSettings other;
                     other.redWeight = 1;
                     p.hdrSettings.toneMapSettings.Assign(other, p);
                 }},
        CopyCase{"Fuse",
                 [](TorxProject& p) {
                     TorxFuseSettings other;
                     other.darkerRange = 1;
                     p.hdrSettings.fuseSettings.Assign(other, p);
                 }},
        CopyCase{"Defaults",
                 [](TorxProject& p) {
                     TorxProjectDefaults other;
                     other.projectFolderCustom = "x";
                     p.defaults.Assign(other, &p);
                 }},
        CopyCase{"Lens",
                 [](TorxProject& p) {
                     TorxLensParams other;
                     other.c = 1;
                     p.lens.Assign(other, &p, nullptr, true);
                 }}),
    CaseName());
}
