// The data unit's statistics: the names of control-point types, and the exposure values they
// write back without making the project unsaved.
#include "DataUnitTestSupport.h"
#include "ProjectStatsTestSupport.h"
#include "TorxProject.h"

#include <wx/app.h>
#include <wx/init.h>

namespace
{
// Runs the data unit's statistics on a fake clock, so that the tests and not real time decide when
// a pass goes on. Fill builds a small project, announces the change and waits until the statistics
// have taken it in; Settle waits again for what happens later. Both share the clock and the pass
// count.
class DataUnitStats : public DataUnitFixture
{
protected:
    std::unique_ptr<TorxDataUnit> MakeUnit()
    {
        TorxDataUnitServices services = Services();
        // The lambda holds the fixture's address, so a unit made here must not outlive the
        // fixture.
        services.statisticsPause = [this](TvkMultiLevelProgress* progress) { m_Clock.WaitOneSecond(progress); };
        return std::make_unique<TorxDataUnit>(false, services);
    }

    // Two images, exposure times 1/100 and 1/400 s at ISO 100 and aperture 8, with points of the
    // given types between them; returns once the statistics have seen all of it.
    void Fill(TorxDataUnit& unit, std::initializer_list<int> types)
    {
        m_Clock.HoldWaits();
        TorxProject& project = unit.GetProject();
        project.AppendImage();
        project.AppendImage();
        {
            TbqUpdateLocker write(&project);
            const double times[] = {0.01, 0.0025};
            for (int i = 0; i < 2; ++i)
            {
                project.images[i]->metadata.exposureTime = times[i];
                project.images[i]->metadata.iso = 100;
                project.images[i]->metadata.aperture = 8;
            }
        }
        for (const int type : types)
        {
            TorxControlPoint point;
            point.image2 = 1;
            point.type = type;
            project.AddControlPoint(&point);
        }
        project.NotifyStructureChanged(0, -1, -1);
        m_Clock.AwaitWaitsStarted(++m_Passes);
        statstest::Settle(unit.GetStats(), m_Clock, m_Passes);
    }

    void Settle(TorxDataUnit& unit) { statstest::Settle(unit.GetStats(), m_Clock, m_Passes); }

    FakeFileClock m_Clock;
    int m_Passes = 0;
};

TEST_F(DataUnitStats, ControlPointTypeNames)
{
    auto unit = MakeUnit();
    // Two points carry type 4, so it is named as an existing line; no point carries 3, 5 or -1, so
    // these are named as new lines.
    Fill(*unit, {0, 4, 4});
    const struct
    {
        int type;
        const char* name;
    } cases[] = {
        {0, "普通"},        {1, "垂直线(  |  t1)"}, {2, "水平线( --- t2)"}, {4, "线 4"},
        {3, "新建线(t3)"}, {5, "新建线(t5)"},      {-1, "新建线(t-1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unit->GetControlPointTypeName(c.type).utf8_string(), c.name) << c.type;
}

TEST_F(DataUnitStats, WrittenExposureValuesLeaveTheProjectSaved)
{
    wxInitializer application;
    auto unit = MakeUnit();
    Fill(*unit, {});
    int told = 0;
    unit->GetStats().exposureCallbacks.Add([](void* count, int) { ++*static_cast<int*>(count); }, &told);
    // Cleared before the pending events run, so that a flag set while the values are written back
    // would still show in the last check.
    unit->SetModified(false);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(told, 1);
    // A quarter of the exposure time is two stops, log2(0.01 / 0.0025) = 2, and the expected 1 is
    // half that distance.
    EXPECT_EQ(unit->GetProject().images[1]->statisticsValue, 1);
    Settle(*unit);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(told, 1) << "the values written back are the ones computed";
    EXPECT_FALSE(unit->IsModified());
}
}
