// Pages 7 to 9, built one function per page in tab order.
#include "TorxMiddlePages.h"

#include "TorxControlPointsPage.h"
#include "TorxExposurePage.h"
#include "TorxOptimizerPage.h"

void CreateMiddlePages(TvkExtNotebook& notebook)
{
    CreateControlPointsPage(notebook);
    CreateOptimizerPage(notebook);
    CreateExposurePage(notebook);
}
