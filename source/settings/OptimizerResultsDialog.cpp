// The optimiser results dialog.
#include "OptimizerResultsDialog.h"

#include "TorxDialogButtons.h"
#include "TorxOptimizerRating.h"
#include "TorxTranslateUtf8.h"
#include "TvkwxStaticHtml.h"

#include <wx/app.h>
#include <wx/sizer.h>

// Measures the project's optimiser result once, while the dialog is being built, and shows the
// number with its rating in words. Nothing is written to the project here, and the panorama tools
// flag is ignored.
wxIMPLEMENT_DYNAMIC_CLASS(OptimizerResultsDialog, wxDialog);

OptimizerResultsDialog::OptimizerResultsDialog(wxWindow* parent, TorxProject& project, bool /*usePanoTools*/)
    : wxDialog(parent, wxID_ANY, TranslateUtf8("优化器"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "OptimizerResultsDialog")
{
    const double value = MeasureOptimizerResult(project);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* rating = new TvkwxStaticHtml(this, wxID_ANY, wxDefaultPosition, wxSize(300, 60), 0, "rating");
    // The rating uses the unrounded value: 1.234 is displayed as 1.23 but rated as 1.234.
    rating->SetPage(wxString::Format("<p>%.2f</p><p><b>", value) + FormatOptimizerRating(RateOptimizerResult(value)) +
                    "</b></p>");
    top->Add(rating, 1, wxEXPAND | wxALL, 10);
    AddOkCancelRow(this, top);
    SetSizerAndFit(top);
    CentreOnParent();
}
