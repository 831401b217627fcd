// The system information dialog of the Help menu.
#include "TorxSystemInfoDialog.h"

#include "TbqMultiLineTextDialog.h"
#include "TorxSystemInformation.h"
#include "TvkTranslation.h"

void ShowSystemInfo(wxWindow* parent, TorxDataUnit& dataUnit)
{
    ShowMultiLineTextDialog(parent, TranslateText(wxString::FromUTF8("系统信息")),
                            TranslateText(wxString::FromUTF8("计算机信息:")), GetSystemInfoText(dataUnit));
}
