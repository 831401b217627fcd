// The Correct command's dialog does not hold the project: another thread reads it while the
// dialog is up.
#include "CorrectCommandSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <thread>

namespace
{
class CorrectDialogReadersTest : public CorrectCommandFixture
{
};
}

TEST_F(CorrectDialogReadersTest, AnotherThreadReadsTheProjectWhileTheDialogWaits)
{
    auto unit = MakeCorrectingUnit();
    AddPhotos(*unit, {"a.jpg"});
    TorxProject& project = unit->GetProject();
    std::latch dialogUp(1);
    std::promise<wxString> read;
    std::thread reader([&] {
        dialogUp.wait();
        TbqReadLocker lock(&project);
        read.set_value(project.images[0]->fileName.Get());
    });
    CorrectPresenter presenter({CorrectPresenter::Choice{wxID_YES}});
    bool readWhileShown = false;
    presenter.whileShown = [&] {
        dialogUp.count_down();
        // Bounded, so that a held lock fails the test instead of hanging it.
        readWhileShown = read.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    };
    unit->CorrectImages(nullptr, {0});
    reader.join();
    EXPECT_TRUE(readWhileShown);
    EXPECT_EQ(project.images[0]->fileName.Get(), wxString::FromUTF8(Photos("a_1.jpg")));
}
