// The numerical transform and memory statistics windows over rowA: a typed yaw turns every image
// as one undo step, a text that is no number turns nothing, the places round-trip, and the memory
// figures are read when the window shows.
#include "EditorsTestSupport.h"
#include "NumericalTransformFrame.h"
#include "Screenshot.h"
#include "TbqConfig.h"
#include "TbqNumberText.h"
#include "ThrownMessage.h"
#include "TorxImage.h"
#include "TorxSystemInformation.h"
#include "memorystatsframe.h"

#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
class NumericalTransformTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (IsSkipped())
            return;
        m_Frame = new NumericalTransformFrame(m_Top->Get(), m_Unit.get());
        m_Frame->Show(true);
        m_Frame->Raise();
        PumpPending();
    }

    void TearDown() override
    {
        if (m_Frame)
            m_Frame->Destroy();
        EditorFixture::TearDown();
    }

    void Type(int id, const char* text) { static_cast<wxTextCtrl*>(m_Frame->FindWindow(id))->SetValue(text); }

    void PressOk()
    {
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        m_Frame->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(press);
    }

    std::vector<double> Yaws()
    {
        std::vector<double> yaws;
        for (const auto& image : m_Unit->GetProject().images)
            yaws.push_back(image->yaw);
        return yaws;
    }

    NumericalTransformFrame* m_Frame = nullptr;
};

// The same angle within a turn.
double Wrapped(double degrees)
{
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped > 180)
        wrapped -= 360;
    if (wrapped <= -180)
        wrapped += 360;
    return wrapped;
}

TEST_F(NumericalTransformTest, YawAddsToEveryImageAsOneUndoStep)
{
    EXPECT_EQ(m_Frame->GetTitle().utf8_string(), "数字转换");
    EXPECT_EQ(m_Frame->FindWindow(wxID_OK)->GetLabel().utf8_string(), "确定");
    const std::vector<double> before = Yaws();
    const std::string textBefore = ProjectText(m_Unit->GetProject());
    ASSERT_EQ(before.size(), 4u);
    Type(kNumericalTransformYawId, "10");
    PressOk();
    const std::vector<double> after = Yaws();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(Wrapped(after[i] - before[i] - 10), 0.0, 1e-9) << i;
    for (const auto& image : m_Unit->GetProject().images)
        EXPECT_TRUE(image->yaw > -180 && image->yaw <= 180) << image->yaw;
    EXPECT_EQ(LastUndoLabel(m_Unit->GetUndoHandler()), "数字转换");
    m_Unit->GetUndoHandler().Undo();
    EXPECT_EQ(ProjectText(m_Unit->GetProject()), textBefore);
    EXPECT_EQ(LastUndoLabel(m_Unit->GetUndoHandler()), "");
}

TEST_F(NumericalTransformTest, TextThatIsNoNumberTurnsNothing)
{
    const std::string before = ProjectText(m_Unit->GetProject());
    Type(kNumericalTransformYawId, "10");
    Type(kNumericalTransformRollId, "abc");
    EXPECT_EQ(ThrownMessage([this] { m_Frame->Apply(); }), ThrownMessage([] { StringToDouble("abc"); }));
    EXPECT_EQ(ProjectText(m_Unit->GetProject()), before);
    EXPECT_EQ(LastUndoLabel(m_Unit->GetUndoHandler()), "");
}

// Typed angles turn the panorama as a whole: an image looking straight ahead ends looking at the
// typed yaw and pitch with the typed roll, for single and combined angles alike; a roll the
// user did not type never appears. The images keep their angles to each other.
TEST_F(NumericalTransformTest, CombinedAnglesPutTheCentreImageAtTheTypedOrientation)
{
    struct Case
    {
        const char* x;
        const char* y;
        const char* z;
        double yaw, pitch, roll;
    };
    const Case cases[] = {
        {"0", "10", "0", 0, 10, 0},   {"0", "0", "10", 0, 0, 10},      {"10", "10", "0", 10, 10, 0},
        {"10", "10", "10", 10, 10, 10}, {"-30", "20", "5", -30, 20, 5}, {"120", "-45", "-15", 120, -45, -15},
    };
    // The angle between the views of images a and b, in degrees.
    const auto separation = [this](int a, int b) {
        const auto direction = [this](int i) {
            const TorxImage& image = *m_Unit->GetProject().images[i];
            const double yaw = image.yaw * M_PI / 180, pitch = image.pitch * M_PI / 180;
            return std::array<double, 3>{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw),
                                         std::sin(pitch)};
        };
        const auto u = direction(a), v = direction(b);
        return std::acos(std::clamp(u[0] * v[0] + u[1] * v[1] + u[2] * v[2], -1.0, 1.0)) * 180 / M_PI;
    };
    for (const Case& c : cases)
    {
        {
            TorxProject& project = m_Unit->GetProject();
            TbqUpdateLocker lock(&project);
            TorxImage& centre = *project.images[0];
            centre.SetDouble(&centre.yaw, 0);
            centre.SetDouble(&centre.pitch, 0);
            centre.SetDouble(&centre.roll, 0);
        }
        const double apart = separation(0, 2);
        Type(kNumericalTransformYawId, c.x);
        Type(kNumericalTransformPitchId, c.y);
        Type(kNumericalTransformRollId, c.z);
        PressOk();
        const TorxImage& centre = *m_Unit->GetProject().images[0];
        EXPECT_NEAR(centre.yaw, c.yaw, 1e-9) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(centre.pitch, c.pitch, 1e-9) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(centre.roll, c.roll, 1e-9) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(separation(0, 2), apart, 1e-9) << c.x << " " << c.y << " " << c.z;
    }
}

// Angles that are not finite would leave every image without an orientation.
TEST_F(NumericalTransformTest, AngleThatIsNotFiniteTurnsNothing)
{
    const std::string before = ProjectText(m_Unit->GetProject());
    const std::pair<int, const char*> cases[] = {
        {kNumericalTransformYawId, "nan"}, {kNumericalTransformPitchId, "inf"}, {kNumericalTransformRollId, "-Infinity"}};
    for (const auto& [id, text] : cases)
    {
        for (int field : {kNumericalTransformYawId, kNumericalTransformPitchId, kNumericalTransformRollId})
            Type(field, field == id ? text : "10");
        const wxString message = ThrownMessage([this] { m_Frame->Apply(); });
        EXPECT_NE(message.Find(text), wxNOT_FOUND) << text << ": " << message;
        EXPECT_EQ(ProjectText(m_Unit->GetProject()), before) << text;
        EXPECT_EQ(LastUndoLabel(m_Unit->GetUndoHandler()), "") << text;
    }
}

// The window opens wide enough for the window manager to draw its title whole beside its
// buttons: openbox showed only "…" in a window as narrow as its three fields.
TEST_F(NumericalTransformTest, TheFirstSizeHoldsTheTitle)
{
    const wxFont bold = m_Frame->GetFont().Bold();
    int title = 0;
    int line = 0;
    m_Frame->GetTextExtent(m_Frame->GetTitle(), &title, &line, nullptr, nullptr, &bold);
    // Four buttons and the icon, each about a line wide.
    EXPECT_GE(m_Frame->GetSize().x, title + 5 * line) << "the title \"" << m_Frame->GetTitle() << "\" is cut";
    EXPECT_GE(m_Frame->GetMinSize().x, title + 5 * line) << "the window can be made narrower than its title";
}

TEST_F(NumericalTransformTest, PlaceRoundTripsAndScreenshot)
{
    m_Frame->Move(60, 70);
    PumpPending();
    const wxPoint saved = m_Frame->GetPosition();
    m_Frame->SaveSettings();
    EXPECT_EQ(m_Unit->GetConfig().GetValue("FormPos/NumericalTransform/Left").AsInt(), saved.x);
    m_Frame->Move(300, 310);
    PumpPending();
    m_Frame->LoadSettings();
    EXPECT_TRUE(PumpUntil([&] { return m_Frame->GetPosition() == saved; }, "the saved place"));
    std::vector<int> reached;
    m_Top->Get()->Bind(wxEVT_MENU, [&reached](wxCommandEvent& event) { reached.push_back(event.GetId()); });
    m_Frame->SetAccelerators({wxAcceleratorEntry(wxACCEL_CTRL, 'Z', 5005)});
    wxCommandEvent undo(wxEVT_MENU, 5005);
    m_Frame->GetEventHandler()->ProcessEvent(undo);
    EXPECT_EQ(reached, (std::vector<int>{5005}));
    TAKE_SCREENSHOT(m_Frame, "numerical_transform");
}

// What stands before the ':' of each line.
std::vector<std::string> LineNames(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        names.push_back(line.substr(0, line.find(':')));
        start = end + 1;
    }
    return names;
}

TEST_F(EditorFixture, MemoryStatisticsAreReadWhenShown)
{
    // The style the main window gives it: caption, close box, system menu, resize border.
    auto* frame = new memorystatsframe(m_Top->Get(), 10625, wxString::FromUTF8("内存状态"), wxDefaultPosition,
                                       wxSize(400, 300), wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    EXPECT_TRUE(frame->GetFiguresText()->GetValue().empty());
    frame->Show(true);
    PumpPending();
    const std::string expected = GetMemoryStatusText().utf8_string();
    const std::string shown = frame->GetFiguresText()->GetValue().utf8_string();
    // The figures move between two readings; the names of the lines stay.
    EXPECT_EQ(LineNames(shown), LineNames(expected));
    EXPECT_GT(LineNames(shown).size(), 4u);
    frame->GetFiguresText()->ChangeValue("");
    frame->Show(false);
    frame->Show(true);
    PumpPending();
    EXPECT_FALSE(frame->GetFiguresText()->GetValue().empty());
    TAKE_SCREENSHOT(frame, "memory_statistics");
    frame->Destroy();
}
}
