// The PhiloSphere dialog: the images' size and JPEG quality, then a panorama rendered into two
// printable sheets and saved where the user says.
#pragma once

#include "TbqFormPos.h"
#include "TbqodControlLinkList.h"
#include "TorxPhiloSphere.h"

#include <wx/dialog.h>

#include <memory>

class TorxDataUnit;
class TvkMemBitmap;

enum
{
    kPhiloSphereId = 10362,
    kPhiloSphereIntroId = 10363,
    kPhiloSphereWidthId = 10000,
    kPhiloSphereHeightId = 10001,
    kPhiloSphereQualityId = 10005,
};

class PhiloSphereDialog : public wxDialog
{
public:
    PhiloSphereDialog(wxWindow* parent, TorxDataUnit* dataUnit);
    ~PhiloSphereDialog() override;

    void LoadSettings();
    // Both keys, then the window position.
    void SaveSettings();
    // Start: choose, check, render, save both parts; a cancel or failure leaves the dialog open.
    void OnStart();
    static wxString GetPartFileName(const wxString& path, int part);
    // Asks where part n goes (TvkAbort unless OK) and writes it there at the quality.
    static void SavePart(int part, const wxString& suggestedPath, TvkMemBitmap& bitmap, int quality);

    TorxPhiloSphereSettings& GetSettings() { return m_Settings; }

private:
    void CreateControls();
    void CreateLinks();
    void OnStartButton(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    static void GetHeight(void* dialog, int, TbqLockableObservable*, int& value);
    static bool SetHeight(void* dialog, int, TbqLockableObservable*, int value, wxString& error);

    TorxDataUnit* m_DataUnit;
    TorxPhiloSphereSettings m_Settings;
    TbqodControlLinkList m_Links;
    wxString m_PanoramaPath;
    std::unique_ptr<TvkMemBitmap> m_Image1;
    std::unique_ptr<TvkMemBitmap> m_Image2;
    TbqFormPos m_FormPos;
};

// Runs the dialog modally; the settings and the position are stored however it ends.
void ShowPhiloSphereDialog(wxWindow* parent, TorxDataUnit* dataUnit);
