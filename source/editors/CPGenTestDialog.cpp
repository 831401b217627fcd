// The control-point generator test dialog: the generator's settings typed in and a run over a copy of the project.
#include "CPGenTestDialog.h"

#include "TacpGenerator.h"
#include "TbqNumberText.h"
#include "TorxDataUnit.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TvkMultiLevelProgress.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CPGenTestDialog, wxDialog);

wxBEGIN_EVENT_TABLE(CPGenTestDialog, wxDialog)
    EVT_BUTTON(kCPGenTestButtonId, CPGenTestDialog::OnTest)
wxEND_EVENT_TABLE()

namespace
{
constexpr int kTestLimit = 1000000;

// Adapts the member RunTest to a free function. The context is the dialog pointer OnTest hands
// over, and the cast back from void* is valid only for that exact type.
void CPGenTestJob(void* context, TvkMultiLevelProgress* progress)
{
    static_cast<CPGenTestDialog*>(context)->RunTest(progress);
}

// One typed setting: its name in the generator, which names the field, and where it goes.
struct Setting
{
    const char* name;
    // Exactly one of real and integer is set in each row. Both loops test real and use integer
    // when it is null, so a row with neither would go through a null member pointer.
    double TacpGenerator::*real;
    int TacpGenerator::*integer;
};

// The row number is also the index into m_Settings: 0 to 9 are real numbers, 10 and 11 integers.
// Fewer rows than kSettingCount would still compile and leave empty ones at the end.
constexpr Setting kSettings[CPGenTestDialog::kSettingCount] = {
    {"m_MaxStripAngle", &TacpGenerator::m_MaxStripAngle, nullptr},
    {"m_CornerThreshold", &TacpGenerator::m_CornerThreshold, nullptr},
    {"m_MinResponse", &TacpGenerator::m_MinResponse, nullptr},
    {"m_MaximaRadius", &TacpGenerator::m_MaximaRadius, nullptr},
    {"m_MaximaRadiusMany", &TacpGenerator::m_MaximaRadiusMany, nullptr},
    {"m_DescriptorRadius", &TacpGenerator::m_DescriptorRadius, nullptr},
    {"m_MatchDistance", &TacpGenerator::m_MatchDistance, nullptr},
    {"m_AmbiguityDistance", &TacpGenerator::m_AmbiguityDistance, nullptr},
    {"m_MinContrast", &TacpGenerator::m_MinContrast, nullptr},
    {"m_CandidateFactor", &TacpGenerator::m_CandidateFactor, nullptr},
    {"m_NumCPsPerImagePair", nullptr, &TacpGenerator::m_NumCPsPerImagePair},
    {"m_MaxCornersPerImage", nullptr, &TacpGenerator::m_MaxCornersPerImage},
};
}

CPGenTestDialog::CPGenTestDialog() = default;

CPGenTestDialog::CPGenTestDialog(wxWindow* parent, TorxDataUnit* dataUnit)
{
    Create(parent, dataUnit);
}

CPGenTestDialog::~CPGenTestDialog() = default;

bool CPGenTestDialog::Create(wxWindow* parent, TorxDataUnit* dataUnit)
{
    if (!wxDialog::Create(parent, wxID_ANY, "CPGenTestDialog", wxDefaultPosition, wxDefaultSize,
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "CPGenTestDialog"))
        return false;
    // Runs write to this copy, so the data unit's project gets no test points.
    m_Project = std::make_unique<TorxProject>(true);
    *m_Project = dataUnit->GetProject();
    // The collection is borrowed, not copied: images that RunTest loads are loaded in the data
    // unit's own collection.
    m_Sources = &dataUnit->GetBitmaps();
    CreateControls();
    return true;
}

void CPGenTestDialog::CreateControls()
{
    const TacpGenerator defaults;
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    for (int i = 0; i < kSettingCount; ++i)
    {
        const Setting& setting = kSettings[i];
        // Sixteen significant digits keep a default such as 0.1 readable as 0.1, where seventeen
        // would show 0.10000000000000001.
        const wxString value = setting.real ? wxString::Format("%.16g", defaults.*setting.real)
                                            : wxString::Format("%d", defaults.*setting.integer);
        grid->Add(new wxStaticText(this, wxID_STATIC, setting.name), 0, wxALIGN_CENTER_VERTICAL);
        m_Settings[i] = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxSize(100, -1));
        m_Settings[i]->SetName(setting.name);
        grid->Add(m_Settings[i]);
    }
    grid->Add(new wxStaticText(this, wxID_STATIC, "consensus"), 0, wxALIGN_CENTER_VERTICAL);
    const wxString flags[] = {"false", "true"};
    m_Consensus = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, flags);
    m_Consensus->SetSelection(1);
    grid->Add(m_Consensus);
    m_FineTune = new wxCheckBox(this, wxID_ANY, "fineTune");
    m_FineTune->SetValue(true);
    grid->Add(m_FineTune);
    // The check box carries its own text and takes one cell, so the spacer fills the second: 24
    // cells of settings, 2 for consensus and these 2 make 14 full rows.
    grid->AddSpacer(0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 8);
    m_Result = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 60),
                              wxTE_MULTILINE | wxTE_READONLY);
    top->Add(m_Result, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(new wxButton(this, kCPGenTestButtonId, "RunTest"), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
}

void CPGenTestDialog::OnTest(wxCommandEvent&)
{
    RunWithProgressWindow1(this, this, CPGenTestJob, 1, false, false);
}

// m_Project is not copied afresh between runs, so each run starts from the project the previous
// one left.
void CPGenTestDialog::RunTest(TvkMultiLevelProgress* progress)
{
    // Owned here, so that every way out frees it.
    auto generator = std::make_unique<TacpGenerator>();
    generator->m_Progress = progress;
    generator->m_NumCPsPerImagePair = kTestLimit;
    // No row of kSettings holds this limit, so the value set here survives the loop, whereas
    // m_NumCPsPerImagePair takes the typed number.
    generator->m_NumCPsPerProject = kTestLimit;
    // Conversion comes before loading and generating, so a bad text in any row ends the run with
    // the project untouched and the old result still shown.
    for (int i = 0; i < kSettingCount; ++i)
    {
        const Setting& setting = kSettings[i];
        const wxString text = m_Settings[i]->GetValue();
        if (setting.real)
            (*generator).*setting.real = StringToDouble(text);
        else
            (*generator).*setting.integer = StringToInt(text);
    }
    const bool consensus = m_Consensus->GetSelection() == 1;
    const bool fineTune = m_FineTune->GetValue();
    if (m_Sources->CountImagesNotLoaded() > 0)
        m_Sources->LoadAllSourceImages(progress);
    generator->GenerateForAllImages(*m_Project, *m_Sources, consensus, false, fineTune);
    generator.reset();
    // Counting reads the project's container, so the read lock is held until the text is set.
    TbqReadLocker lock(m_Project.get());
    m_Result->ChangeValue(wxString::Format("%d", static_cast<int>(m_Project->controlPoints.size())));
}
