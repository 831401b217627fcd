// The context menus of the image list, the output-size button and the batch lists: each call
// builds a new menu of fixed command ids, which the caller owns and whose states it sets
// before popping it up.
#pragma once

class wxMenu;

// Remove, replace, open the containing folder, a separator, move up and move down.
wxMenu* CreateImageListPopupMenu();
// The three optimum sizes: largest without losing detail, for print and for the web.
wxMenu* CreateOutputSizePopupMenu();
// The batch builder's project list.
wxMenu* CreateRemoveProjectPopupMenu();
// The batch stitcher's job list; its last item, deleting a project when done, is a check item.
wxMenu* CreateBatchJobPopupMenu();
