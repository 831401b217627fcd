// The last three notebook pages of the main window, in their tab order.
#include "TorxLastPages.h"

#include "TorxCreatePanoramaPage.h"
#include "TorxPreviewPage.h"
#include "TorxProjectSettingsPage.h"

TorxLastPageSizers CreateLastPages(TvkExtNotebook& notebook)
{
    TorxLastPageSizers sizers;
    sizers.fileNaming = CreateProjectSettingsPage(notebook);
    CreatePreviewPage(notebook);
    sizers.outputGrid = CreateCreatePanoramaPage(notebook);
    return sizers;
}
