// What the tool windows' tests share: a data unit in a private configuration with a copy of
// the rowA example open, a shown top frame, and control points added to its project.
#pragma once

#include "AnsweringPresenter.h"
#include "DataUnitTestSupport.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "RowAExampleCopy.h"
#include "ScopedTopFrame.h"
#include "TorxProject.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class RowAWindowFixture : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        std::filesystem::create_directories(RowAFolder());
        oracle::CopyRowAExample(RowAFolder());
        m_Unit = MakeDataUnit();
        m_Unit->OpenProject(wxString::FromUTF8(RowAFolder() + "/rowA.orp"), false);
        m_Top.emplace();
    }

    void TearDown() override
    {
        PumpPending();
        m_Top.reset();
    }

    std::string RowAFolder() const { return m_Folder.Native("rowA"); }
    TorxProject& Project() { return m_Unit->GetProject(); }

    // Appends a point between the images with the type, as one structure change.
    void AddPoint(int image1, int image2, int type, double distance)
    {
        TorxControlPoint point;
        point.image1 = image1;
        point.image2 = image2;
        point.x1 = 10 * image1 + 5;
        point.x2 = 10 * image2 + 7;
        point.type = type;
        point.distance = distance;
        Project().AddControlPoint(&point);
    }

    std::unique_ptr<TorxDataUnit> m_Unit;
    AnsweringPresenter m_Presenter;
    std::optional<ScopedTopFrame> m_Top;
};
