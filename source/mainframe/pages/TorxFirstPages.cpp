// The main window's notebook pages 1 to 6, in the order of their tabs.
#include "TorxFirstPages.h"

#include "TorxAssistantPage.h"
#include "TorxImagePages.h"
#include "TorxSettingsPages.h"

TorxPageSizers CreateFirstPages(TvkExtNotebook& notebook)
{
    TorxPageSizers sizers;
    CreateAssistantPage(notebook, sizers);
    CreateSourceImagesPage(notebook);
    CreateLensPage(notebook, sizers);
    CreatePanoramaSettingsPage(notebook, sizers);
    CreateCropPage(notebook);
    CreateImageParametersPage(notebook);
    return sizers;
}
