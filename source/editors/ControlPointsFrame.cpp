/*
 * Shows a project's control points in a window with two pages, a table and an assistant with
 * links. The constructor builds the controls, connects the table to a model over the project and
 * to the data unit's selection, and registers for structure events, which refill the assistant.
 * That selection decides whether the go-to and delete tools are enabled; go-to and link clicks are
 * passed to the observer, while deletion goes straight to the data unit. The destructor undoes the
 * registration and the table's connection, since the data unit outlives the window.
 */
#include "ControlPointsFrame.h"

#include "MControlPointsFrameObserver.h"
#include "TbqConfig.h"
#include "TbqEmbeddedPictures.h"
#include "TbqWindowControls.h"
#include "TorxControlPointList.h"
#include "TorxControlPointListModel.h"
#include "TorxCPAssistantHTMLStaticText.h"
#include "TorxDataUnit.h"
#include "TorxHelpTexts.h"
#include "TorxProject.h"
#include "TvkTranslation.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/thread.h>
#include <wx/toolbar.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(ControlPointsFrame, wxFrame);

namespace
{
// These numbers must match the order of the AddPage calls in CreateControls.
constexpr int kTablePage = 0;
constexpr int kAssistantPage = 1;

wxBitmap ToolPicture(const char* name)
{
    wxBitmap bitmap;
    if (!LoadEmbeddedPNG(name, bitmap))
        bitmap = wxBitmap(16, 16);
    return bitmap;
}

wxString Text(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}

// The pair an assistant link names: "image:a" (a with the rest of its group) or
// "pair:a:b"; false for any other link.
bool ParseImageLink(const wxString& href, int& a, int& b)
{
    long first = -1;
    long second = -1;
    wxString rest;
    // "image:7" gives a = 7 and b = -1, the mark by which OnLink knows to look up the group. When
    // no form matches, a and b keep the caller's values.
    if (href.StartsWith("image:", &rest) && rest.ToLong(&first))
    {
        a = static_cast<int>(first);
        b = -1;
        return true;
    }
    // "pair:3:5" gives 3 and 5. Everything after the second colon must be one number, so
    // "pair:3:5:6" is refused.
    if (href.StartsWith("pair:", &rest) && rest.BeforeFirst(':').ToLong(&first) &&
        rest.AfterFirst(':').ToLong(&second))
    {
        a = static_cast<int>(first);
        b = static_cast<int>(second);
        return true;
    }
    return false;
}
}

ControlPointsFrame::ControlPointsFrame(TorxDataUnit* dataUnit, wxWindow* parent, wxWindowID id,
                                       const wxString& title, const wxPoint& position, const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style), m_DataUnit(dataUnit)
{
    CreateControls();
    m_Model = std::make_unique<TorxControlPointListModel>(&m_DataUnit->GetProject());
    m_Model->SetFilter(-1, -1, -1);
    m_List->SetFilter(-1);
    m_List->SetProject(m_Model.get(), &m_DataUnit->GetControlPointSelection());
    m_DataUnit->GetProject().AddStructureListener(this, &ControlPointsFrame::OnProjectStructure);
    // The listener only hears of later changes, so the first filling is done by hand.
    UpdateAssistant();
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "ControlPointsFrame", true, true);
    ApplyToolTipMode();
}

ControlPointsFrame::~ControlPointsFrame()
{
    // A window made by the default constructor has no data unit and no list, so there is nothing
    // to undo.
    if (!m_DataUnit)
        return;
    m_DataUnit->GetProject().RemoveStructureListener(this, &ControlPointsFrame::OnProjectStructure);
    // The list is a child window that the base class destroys after this class's members, m_Model
    // among them. Disconnecting it here keeps it from holding a model that is already gone.
    m_List->SetProject(nullptr, nullptr);
}

void ControlPointsFrame::CreateControls()
{
    m_ToolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
    m_ToolBar->AddTool(kCpFrameGoToPointId, wxString(), ToolPicture("gotocontrolpoint.png"));
    m_ToolBar->AddTool(kCpFrameDeleteId, wxString(), ToolPicture("deletecontrolpoint.png"));
    m_ToolBar->AddSeparator();
    m_ToolBar->AddCheckTool(kCpFrameOnTopId, wxString(), ToolPicture("alwaysontop.png"));
    m_ToolBar->Realize();
    // The range 10001 to 10004 also takes in 10002, which no tool here uses; OnTool's default case
    // ignores it.
    Bind(wxEVT_TOOL, &ControlPointsFrame::OnTool, this, kCpFrameGoToPointId, kCpFrameOnTopId);
    // This range ends before kCpFrameOnTopId, so that tool stays enabled without a selection.
    Bind(wxEVT_UPDATE_UI, &ControlPointsFrame::OnUpdateTool, this, kCpFrameGoToPointId, kCpFrameDeleteId);
    m_Accelerators.Attach(this, {kCpFrameGoToPointId, kCpFrameDeleteId, kCpFrameOnTopId});

    m_Notebook = new wxNotebook(this, wxID_ANY);
    auto* tablePage = new wxPanel(m_Notebook);
    m_List = new TorxControlPointList(tablePage, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_HRULES);
    auto* tableSizer = new wxBoxSizer(wxVERTICAL);
    tableSizer->Add(m_List, 1, wxEXPAND);
    tablePage->SetSizer(tableSizer);
    m_Notebook->AddPage(tablePage, Text("控制点表格"));

    auto* assistantPage = new wxPanel(m_Notebook);
    m_Assistant = new TorxCPAssistantHTMLStaticText(assistantPage, wxID_ANY);
    auto* assistantSizer = new wxBoxSizer(wxVERTICAL);
    assistantSizer->Add(m_Assistant, 1, wxEXPAND | wxALL, 5);
    assistantPage->SetSizer(assistantSizer);
    m_Notebook->AddPage(assistantPage, Text("控制点助手"));
    m_Assistant->Bind(vkEVT_STATIC_HTML_LINK_CLICKED, &ControlPointsFrame::OnLink, this);
    StartBookPagesAtTheirBooksRoom(this);
}

void ControlPointsFrame::OnProjectStructure(void* frame, int event, int /*a*/, int /*b*/)
{
    // Field changes (event 4), also those workers make, leave the groups as they are.
    if (event == 4)
        return;
    auto* self = static_cast<ControlPointsFrame*>(frame);
    // Controls may be touched only on the main thread. From a worker the call is queued, so the
    // assistant shows the project as it is when the queue is handled.
    if (wxIsMainThread())
        self->UpdateAssistant();
    else
        self->CallAfter(&ControlPointsFrame::UpdateAssistant);
}

void ControlPointsFrame::UpdateAssistant()
{
    m_Assistant->UpdateFromProject(m_DataUnit->GetProject());
}

void ControlPointsFrame::ShowTab(int page)
{
    // Any number other than 1 shows the table, so a page of 5 selects page 0.
    m_Notebook->SetSelection(page == kAssistantPage ? kAssistantPage : kTablePage);
    Show(true);
    Raise();
}

void ControlPointsFrame::SaveSettings()
{
    m_FormPos.Save();
}

void ControlPointsFrame::LoadSettings()
{
    m_FormPos.Restore();
}

void ControlPointsFrame::ApplyToolTipMode()
{
    const int level = m_DataUnit->GetConfig().GetValue("ToolTipMode").AsInt();
    ApplyHelpTexts(this, {m_ToolBar}, GetControlPointWindowHelpTexts(), level);
}

void ControlPointsFrame::SetAccelerators(const std::vector<wxAcceleratorEntry>& entries)
{
    m_Accelerators.Set(entries);
}

int ControlPointsFrame::FirstSelectedPoint() const
{
    const std::set<int>& selected = m_DataUnit->GetControlPointSelection().selectedControlPoints;
    // The set is ordered, so this is the lowest selected index: 4 for a selection of 9 and 4.
    return selected.empty() ? -1 : *selected.begin();
}

void ControlPointsFrame::OnUpdateTool(wxUpdateUIEvent& event)
{
    event.Enable(FirstSelectedPoint() >= 0);
}

void ControlPointsFrame::OnTool(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case kCpFrameGoToPointId:
        // The selection is tested again because tools are enabled and disabled by update events,
        // which can lag behind it.
        if (m_Observer && FirstSelectedPoint() >= 0)
            m_Observer->OnGoToControlPoint(FirstSelectedPoint());
        break;
    case kCpFrameDeleteId:
        if (FirstSelectedPoint() >= 0)
            m_DataUnit->DeleteSelectedControlPoints();
        break;
    case kCpFrameOnTopId:
        // Only the stay-on-top bit is set or cleared; the frame's other style bits are kept.
        SetWindowStyleFlag(m_ToolBar->GetToolState(kCpFrameOnTopId) ? GetWindowStyleFlag() | wxSTAY_ON_TOP
                                                                     : GetWindowStyleFlag() & ~wxSTAY_ON_TOP);
        break;
    default:
        break;
    }
}

void ControlPointsFrame::OnLink(wxCommandEvent& event)
{
    if (!m_Observer)
        return;
    const wxString href = event.GetString();
    int a = -1;
    int b = -1;
    if (!ParseImageLink(href, a, b))
    {
        m_Observer->OnLinkClicked(href);
        return;
    }
    std::vector<int> group;
    if (b < 0)
    {
        // The other images of a's group, where a may be shown beside one of them.
        std::vector<std::vector<int>> groups;
        {
            // The lock covers only the copying of the groups and is released before the observer
            // is called.
            TbqReadLocker read(&m_DataUnit->GetProject());
            m_DataUnit->GetProject().GetConnectedImageGroups(groups);
        }
        // With groups {0, 1, 2} and {3, 4}, a = 1 gives 0 and 2. An image in no group, or alone in
        // one, leaves the list empty, and the observer is still called.
        for (const std::vector<int>& candidates : groups)
            if (std::find(candidates.begin(), candidates.end(), a) != candidates.end())
                for (int image : candidates)
                    if (image != a)
                        group.push_back(image);
    }
    m_Observer->OnShowImagePair(a, b, group);
}
