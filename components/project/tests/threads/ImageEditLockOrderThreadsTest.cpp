// An image edit on the window's thread while a worker reads the project and then one of its
// images, as the preview warps do: the edit's reactions write the project, so both threads
// must take the project's lock before the image's, or each waits for the other for ever.
#include "../ProjectTestSupport.h"
#include "SanitizerBuild.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct ImageEdit
{
    const char* name;
    std::function<void(TorxImage&)> apply;
    // Whether the project shows the edit afterwards, read once both threads ended.
    std::function<bool(TorxProject&)> arrived;
};

// Child exit codes; a child that hangs is ended by its alarm.
constexpr int kEditArrived = 0;
constexpr int kEditLost = 2;

// Runs in a forked child, so that a hang leaves no stuck thread in the test program. The
// worker holds the project's read lock before the edit starts and asks for the image's only
// once the edit holds the image or waits for the project, so the order of the edit's locks
// alone decides whether both threads end.
[[noreturn]] void EditWhileAWorkerReads(const ImageEdit& edit)
{
    // Only a guard against hanging the test run: a working child ends at once.
    alarm(30);
    TorxProject project(true);
    AddImages(project, 1);
    TorxImage& image = *project.images[0];
    std::latch workerReadsProject(1);
    std::thread worker([&] {
        TbqReadLocker read(&project);
        workerReadsProject.count_down();
        while (image.GetLockCounts().writeDepth == 0 && project.GetLockCounts().waitingWriters == 0)
            std::this_thread::yield();
        image.GetCropPixelRect();
    });
    workerReadsProject.wait();
    edit.apply(image);
    worker.join();
    _exit(edit.arrived(project) ? kEditArrived : kEditLost);
}

TEST(ImageEditLockOrder, AnEditEndsWhileAWorkerReadsTheProjectAndThenTheImage)
{
    if (kUnderThreadSanitizer)
        GTEST_SKIP() << "ThreadSanitizer lets no forked child of a threaded process start a thread";
    const TvkRect cropRect{10, 20, 300, 200};
    const ImageEdit edits[] = {
        {"crop the project shares", [&](TorxImage& image) { image.SetCropPixelRect(cropRect); },
         [&](TorxProject& project) { return project.images[0]->GetCropPixelRect() == cropRect; }},
        {"yaw of an optimised project", [](TorxImage& image) { image.SetDouble(&image.yaw, 12.5); },
         [](TorxProject& project) { return project.images[0]->yaw == 12.5 && !project.hasBeenOptimized; }},
    };
    for (const ImageEdit& edit : edits)
    {
        SCOPED_TRACE(edit.name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            EditWhileAWorkerReads(edit);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            << "the edit and the worker waited for each other until the alarm ended them";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kEditArrived) << "status " << status;
    }
}
}
