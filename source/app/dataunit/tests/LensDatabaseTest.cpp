// A lens chosen in the lens database: what the database is shown, and which of the shared lens
// and the images' own lenses take the choice.
#include "DataUnitCommandSupport.h"
#include "ProjectTestSupport.h"
#include "TvkException.h"

#include <optional>

namespace
{
// Answers the lens database with its lens (Cancel without one) and keeps what it was shown.
class LensDatabasePresenter : public CommandPresenter
{
public:
    // Copies, not references: the dialog call overwrites its arguments with the choice, and the
    // tests need the values from before that.
    struct Shown
    {
        TorxLensParams lens;
        TorxParamPair shift, shear;
        bool differs, allShared;
    };

    bool ShowLensDatabaseDialog(wxWindow*, TorxLensParams& lens, TorxParamPair& shift, TorxParamPair& shear,
                                bool differs, bool allShared) override
    {
        // Recorded before the answer is chosen, so a cancelled dialog counts as shown too.
        shown.push_back({lens, shift, shear, differs, allShared});
        // On a cancel the three references stay as they came.
        if (!choice)
            return false;
        lens = *choice;
        shift = {0.5, -0.5};
        shear = {0.001, 0.002};
        return true;
    }

    std::optional<TorxLensParams> choice;
    std::vector<Shown> shown;
};

TorxLensParams DatabaseLens()
{
    TorxLensParams lens;
    lens.hfov = 70;
    lens.a = 0.01;
    lens.b = -0.02;
    lens.c = 0.03;
    lens.lensType = 0;
    // Different from the project's 1.5, so copying the chosen lens whole would show in the crop
    // factor check.
    lens.focalLengthMultiplier = 9;
    return lens;
}

class LensDatabaseTest : public DataUnitFixture
{
protected:
    LensDatabaseTest() { Fill(); }

    // A fresh data unit with three images sharing a lens of 50 degrees, but image 2, whose own
    // lens has 30.
    void Fill()
    {
        unit = MakeDataUnit();
        AddImages(Project(), 3);
        Project().lens.hfov = 50;
        Project().lens.focalLengthMultiplier = 1.5;
        // Runs after the shared lens is set and before image 2 gets its own, so images 0 and 1
        // start at 50 and image 2 at 30.
        Project().SyncLinkedImageValues();
        TorxImage& own = *Project().images[2];
        own.ownLens = true;
        own.lens.hfov = 30;
    }

    TorxProject& Project() { return unit->GetProject(); }

    std::unique_ptr<TorxDataUnit> unit;
};

TEST_F(LensDatabaseTest, TheChoiceGoesWhereTheEntriesHaveLensesOfTheirOwn)
{
    struct Case
    {
        const char* name;
        // An entry of -1 stands for the shared lens, any other is an image index.
        std::vector<int> entries;
        bool chosen;
        // The first tells whether the entries' lenses disagree; the second is true only when every
        // entry is an image using the shared lens, so {-1} gives false and {0, 1} gives true.
        bool differs, allShared;
        // The dialog starts from the first entry's lens: {2, -1} shows 30, {0, 2} shows 50.
        double shownHfov;
        // Field of view of the shared lens and of images 0 and 2 afterwards.
        double sharedHfov, image0Hfov, image2Hfov;
    };
    // With {0, 2} only image 2 changes, because image 0 has no lens of its own and the shared one
    // is not listed. With {2, -1} both lenses are set, and image 0 follows the shared one to 70.
    const Case cases[] = {
        {"the shared lens", {-1}, true, false, false, 50, 70, 70, 30},
        {"images that use the shared lens change nothing", {0, 1}, true, false, true, 50, 50, 50, 30},
        {"an image with its own lens", {0, 2}, true, true, false, 50, 50, 50, 70},
        {"the own lens first", {2, -1}, true, true, false, 30, 70, 70, 70},
        {"cancelled", {-1, 2}, false, true, false, 50, 50, 50, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fill();
        const std::string before = ProjectText(Project());
        LensDatabasePresenter presenter;
        if (c.chosen)
            presenter.choice = DatabaseLens();

        unit->ChooseLensFromDatabase(nullptr, c.entries);

        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_EQ(presenter.shown[0].lens.hfov, c.shownHfov);
        EXPECT_EQ(presenter.shown[0].differs, c.differs);
        EXPECT_EQ(presenter.shown[0].allShared, c.allShared);
        EXPECT_EQ(Project().lens.hfov, c.sharedHfov);
        EXPECT_EQ(Project().images[0]->lens.hfov, c.image0Hfov);
        EXPECT_EQ(Project().images[2]->lens.hfov, c.image2Hfov);
        EXPECT_EQ(Project().lens.focalLengthMultiplier, 1.5) << "the camera's crop factor stays";
        // The shared lens has 70 only when -1 was among the entries and the dialog was confirmed;
        // shift and the lens values must change in just those cases.
        const bool sharedChosen = c.chosen && c.sharedHfov == 70;
        EXPECT_EQ(Project().shift == (TorxParamPair{0.5, -0.5}), sharedChosen);
        EXPECT_EQ(Project().lens.a, sharedChosen ? 0.01 : 0);
        // Neither lens took the choice, as in the second and last cases, so the whole project text
        // must be untouched.
        if (c.sharedHfov == 50 && c.image2Hfov == 30)
        {
            EXPECT_EQ(ProjectText(Project()), before);
        }
    }
}

TEST_F(LensDatabaseTest, OneEntryAndEntriesOutsideTheProject)
{
    LensDatabasePresenter presenter;
    presenter.choice = DatabaseLens();
    unit->ShowLensDatabase(nullptr, 2);
    EXPECT_EQ(Project().images[2]->lens.hfov, 70);
    EXPECT_EQ(Project().lens.hfov, 50);

    const std::string before = ProjectText(Project());
    // The images are 0 to 2, so 3 is one past the end. The valid -1 before it must not be applied.
    EXPECT_THROW(unit->ChooseLensFromDatabase(nullptr, {-1, 3}), TvkException);
    EXPECT_EQ(presenter.shown.size(), 1u) << "refused before the database opens";
    EXPECT_EQ(ProjectText(Project()), before);
}
}
