// The fill-yaw dialog: a start angle and a step, the step preset to a full turn shared out.
#include "FillYawDialog.h"

#include "TbqDialogPlacement.h"
#include "TbqodControlLink.h"
#include "TorxTranslateUtf8.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(FillYawDialog, wxDialog);

FillYawDialog::FillYawDialog() = default;

FillYawDialog::FillYawDialog(wxWindow* parent, int imageCount)
    : wxDialog(parent, wxID_ANY, TranslateUtf8("填充水平偏转"), wxDefaultPosition, wxDefaultSize),
      m_Values(std::make_unique<TorxFillYawValues>())
{
    // A count below 1 would divide by zero; the caller never asks with an empty list.
    m_Values->step = 360.0 / std::max(imageCount, 1);
    CreateControls();
}

FillYawDialog::~FillYawDialog()
{
    DeleteControlLinks(m_Links);
}

void FillYawDialog::CreateControls()
{
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(new wxStaticText(this, wxID_STATIC, TranslateUtf8("初始值:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(this, kFillYawStartId, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER));
    grid->Add(new wxStaticText(this, wxID_STATIC, TranslateUtf8("步长:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(this, kFillYawStepId, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, TranslateUtf8("确定")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, TranslateUtf8("取消(&C)")), 0, wxALL, 5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(sizer);
    SizeAndCentreOnParent(*this, wxSize(400, 300));

    // Angles of one turn either way: the yaws wrap, and a larger one means the same as a
    // smaller one.
    const TbqodControlTableEntry table[] = {
        {kFillYawStartId, &m_Values->start, bqodDouble, -360, true, true, 360, true, true},
        {kFillYawStepId, &m_Values->step, bqodDouble, -360, true, true, 360, true, true},
    };
    CreateControlLinks(m_Links, table, std::size(table), this, m_Values.get(), nullptr);
}

bool ShowFillYawDialog(wxWindow* parent, int imageCount, double& start, double& step)
{
    FillYawDialog dialog(parent, imageCount);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    start = dialog.GetValues().start;
    step = dialog.GetValues().step;
    return true;
}
