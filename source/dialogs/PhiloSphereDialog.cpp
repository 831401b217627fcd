// The PhiloSphere dialog's controls, settings and Start.
#include "PhiloSphereDialog.h"

#include "TbqConfig.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TbqProgressWindow.h"
#include "TbqodTextCtrlLink.h"
#include "TorxDataUnit.h"
#include "TorxHelpPageRequest.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"
#include "TvkwxStaticHtml.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

namespace
{
// Turns a panorama file into two printable images and saves each as a JPEG, at a size and quality
// set in the dialog. Only the width is stored: the height box is computed from it with this ratio,
// and an entered height is converted back to a width. OnStart runs the whole sequence of choosing
// the file, checking its proportions, rendering, saving both parts and closing.
// ShowPhiloSphereDialog loads the settings before the modal loop and saves them afterwards,
// however the loop ends.
constexpr double kHeightRatio = 0.62;

const char* const kIntroduction =
    "<p>PhiloSphere 把全景图投影到一个接近球体的多面体上, 适合打印成纸模型。</p>"
    "<p>按 \"开始\" 后请选择一张 360x180° 的等距圆柱全景图。</p>"
    "<p>Orvex 会生成两张图像: 打印出来, 剪下, 折叠并粘合, 就成为一个可以拿在手里的全景球。</p>";

// The two key functions are shared by LoadSettings and SaveSettings, so both use the same
// configuration entries.
wxString WidthKey()
{
    return "PhiloSphereWidth";
}

wxString QualityKey()
{
    return "PhiloSphereJPEGQuality";
}

wxStaticText* Label(wxWindow* parent, const char* text)
{
    return new wxStaticText(parent, wxID_STATIC, TranslateUtf8(text));
}
}

PhiloSphereDialog::PhiloSphereDialog(wxWindow* parent, TorxDataUnit* dataUnit) : m_DataUnit(dataUnit)
{
    Create(parent, kPhiloSphereId, TranslateUtf8("创建 PhiloSphere"), wxDefaultPosition, wxSize(500, 300),
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog");
    CreateControls();
    Centre(wxBOTH);
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "PhiloSphere", true, true);
    m_FormPos.Restore();
    // Needs the controls, because the height link looks its text box up by id. LoadSettings runs
    // after the constructor, so the loaded values reach the boxes through these links.
    CreateLinks();
    GetSizer()->Fit(this);
}

PhiloSphereDialog::~PhiloSphereDialog()
{
    // The links refer to the text boxes and to m_Settings, both of which still exist at this
    // point.
    DeleteControlLinks(m_Links);
}

void PhiloSphereDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* intro = new TvkwxStaticHtml(this, kPhiloSphereIntroId, wxDefaultPosition, wxSize(460, 120));
    intro->SetPage(wxString::FromUTF8(kIntroduction));
    top->Add(intro, 1, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 4, 4);
    grid->Add(Label(this, "输出尺寸:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* size = new wxBoxSizer(wxHORIZONTAL);
    size->Add(new wxTextCtrl(this, kPhiloSphereWidthId, "", wxDefaultPosition, wxSize(70, -1), wxTE_PROCESS_ENTER));
    size->Add(Label(this, "x"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    size->Add(new wxTextCtrl(this, kPhiloSphereHeightId, "", wxDefaultPosition, wxSize(70, -1), wxTE_PROCESS_ENTER));
    size->Add(Label(this, "像素"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    grid->Add(size);
    grid->Add(Label(this, "JPEG 品质:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* quality = new wxBoxSizer(wxHORIZONTAL);
    quality->Add(new wxTextCtrl(this, kPhiloSphereQualityId, "", wxDefaultPosition, wxSize(70, -1), wxTE_PROCESS_ENTER));
    quality->Add(Label(this, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    grid->Add(quality);
    top->Add(grid, 0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_HELP, TranslateUtf8("帮助")), 0, wxALL, 5);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, TranslateUtf8("开始")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, TranslateUtf8("取消(&C)")), 0, wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);
    // This handler does not skip the event, so the default closing on wxID_OK does not happen; the
    // dialog stays open until OnStart ends it.
    Bind(wxEVT_BUTTON, &PhiloSphereDialog::OnStartButton, this, wxID_OK);
    Bind(wxEVT_BUTTON, &PhiloSphereDialog::OnHelp, this, wxID_HELP);
}

void PhiloSphereDialog::CreateLinks()
{
    // The width may run from 100 to 25000 pixels and the quality from 0 to 100.
    const TbqodControlTableEntry table[] = {
        {kPhiloSphereWidthId, &m_Settings.outputWidth, bqodInt, 100, true, true, 25000, true, false},
        {kPhiloSphereQualityId, &m_Settings.jpegQuality, bqodInt, 0, true, true, 100, true, true},
    };
    CreateControlLinks(m_Links, table, std::size(table), this, &m_Settings, nullptr);
    // No field holds the height, so this link works through a getter and a setter. Watching
    // outputWidth refreshes the box when the width changes. The limits are those of the width
    // times the ratio: 62 and 15500.
    auto* height = new TbqodTextCtrlLink(static_cast<wxTextCtrl*>(FindWindow(kPhiloSphereHeightId)), &m_Settings,
                                         &PhiloSphereDialog::GetHeight, &PhiloSphereDialog::SetHeight, this, 0);
    height->AddWatchedField(&m_Settings.outputWidth);
    height->SetMinimum(100 * kHeightRatio, true);
    height->SetMaximum(25000 * kHeightRatio, false);
    // The height stands for a width, which rounds: stored once its entry ends, a refused height
    // leaves the width as it was.
    height->SetTransferWhileTyping(false);
    AddControlLink(m_Links, height);
    // Fills the box at once from the initial width, without waiting for a change.
    height->UpdateControl();
}

void PhiloSphereDialog::GetHeight(void* dialog, int, TbqLockableObservable*, int& value)
{
    // Adding 0.5 before the cast rounds to the nearest pixel: a width of 1001 gives 620.62 and so
    // a height of 621.
    value = static_cast<int>(static_cast<PhiloSphereDialog*>(dialog)->m_Settings.outputWidth * kHeightRatio + 0.5);
}

bool PhiloSphereDialog::SetHeight(void* dialog, int, TbqLockableObservable*, int value, wxString&)
{
    TorxPhiloSphereSettings& settings = static_cast<PhiloSphereDialog*>(dialog)->m_Settings;
    // A height of 621 gives 1001.6 and so a width of 1002, which GetHeight turns back into 621. An
    // entered height therefore survives the rounding, though the width may shift by a pixel.
    // SetInt is used instead of a plain assignment so that the linked boxes learn of the change.
    settings.SetInt(&settings.outputWidth, static_cast<int>(value / kHeightRatio + 0.5));
    return true;
}

void PhiloSphereDialog::LoadSettings()
{
    TbqConfig& config = m_DataUnit->GetConfig();
    m_Settings.SetInt(&m_Settings.outputWidth, config.GetValue(WidthKey()).AsInt());
    m_Settings.SetInt(&m_Settings.jpegQuality, config.GetValue(QualityKey()).AsInt());
}

void PhiloSphereDialog::SaveSettings()
{
    TbqConfig& config = m_DataUnit->GetConfig();
    config.SetValue(WidthKey(), m_Settings.outputWidth);
    config.SetValue(QualityKey(), m_Settings.jpegQuality);
    // The window position is stored with the settings, so one call after the modal loop saves
    // both.
    m_FormPos.Save();
}

void PhiloSphereDialog::OnStart()
{
    wxString path;
    m_DataUnit->ChooseStitchedPanorama(path);
    int width = 0, height = 0;
    GetImageFileInfo(path, &width, &height, nullptr, false, nullptr);
    // One pixel of deviation is accepted for odd widths: 8001x4000 passes, while 8002x4000 brings
    // up the question.
    if (std::abs(2 * height - width) > 1)
        AskOkCancelOrAbort(TranslateUtf8("创建 PhiloSphere，360x180°等距圆柱图像是需要的。\n该图像有2:1的宽度/高度比例。\n"
                                         "选择的图像有不同的纵横比；\n大多数可能的结果将不是你所预期的。\n\n无论如何继续?"));
    m_PanoramaPath = path;
    // The bitmaps are members filled by the job below, and they have to exist before it
    // dereferences them.
    m_Image1 = std::make_unique<TvkMemBitmap>();
    m_Image2 = std::make_unique<TvkMemBitmap>();
    try
    {
        RunWithProgressWindow(
            this,
            [this](TvkMultiLevelProgress* progress) {
                RenderPhiloSphere(progress, m_PanoramaPath, *m_Image1, *m_Image2, m_Settings);
            },
            1, false, false);
        // The parts are saved in turn, so cancelling the second save leaves the first file on
        // disk.
        SavePart(1, GetPartFileName(m_PanoramaPath, 1), *m_Image1, m_Settings.jpegQuality);
        SavePart(2, GetPartFileName(m_PanoramaPath, 2), *m_Image2, m_Settings.jpegQuality);
    }
    catch (...)
    {
        // Frees both images on failure or cancellation too; as members they would otherwise stay
        // in memory as long as the dialog.
        m_Image1.reset();
        m_Image2.reset();
        throw;
    }
    m_Image1.reset();
    m_Image2.reset();
    // Reached only after both parts are saved. The caller ignores the value.
    EndModal(0);
}

wxString PhiloSphereDialog::GetPartFileName(const wxString& path, int part)
{
    return GetPhiloSpherePartFileName(path, part);
}

void PhiloSphereDialog::SavePart(int part, const wxString& suggestedPath, TvkMemBitmap& bitmap, int quality)
{
    TbqFileDialogRequest request;
    request.title = wxString::Format(TranslateUtf8("保存 Philosphere (part %d)"), part);
    request.folder = ExtractFilePath(suggestedPath);
    request.fileName = ExtractFileName(suggestedPath);
    request.filter = TranslateUtf8("JPEG 文件 (*.jpg, *.jpeg)|*.jpg;*.jpeg");
    request.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    TbqFileDialogAnswer answer;
    // Cancelling throws instead of returning, so OnStart skips the remaining steps and goes to its
    // cleanup.
    if (!PresentFileDialog(request, answer))
        throw TvkAbort();
    // Set on the bitmap's record before saving, since SaveToFile is not given the quality itself.
    bitmap.GetRecord().m_JpegQuality = quality;
    bitmap.SaveToFile(answer.paths.front(), nullptr);
}

void PhiloSphereDialog::OnStartButton(wxCommandEvent&)
{
    OnStart();
}

void PhiloSphereDialog::OnHelp(wxCommandEvent&)
{
    RequestHelpPage("philosphere.htm");
}

void ShowPhiloSphereDialog(wxWindow* parent, TorxDataUnit* dataUnit)
{
    PhiloSphereDialog dialog(parent, dataUnit);
    dialog.LoadSettings();
    try
    {
        dialog.ShowModal();
    }
    catch (...)
    {
        // Settings edited before an exception left the modal loop are kept as well, and the
        // exception then goes on to the caller. Cancel also saves them, because the result of
        // ShowModal is not examined.
        dialog.SaveSettings();
        throw;
    }
    dialog.SaveSettings();
}
