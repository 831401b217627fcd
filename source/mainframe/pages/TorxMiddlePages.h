// Pages 7 to 9 of the main window's notebook: control points, optimizer, exposure and HDR.
#pragma once

class TvkExtNotebook;

// Adds the three pages, unselected, in this order after page 6.
void CreateMiddlePages(TvkExtNotebook& notebook);
