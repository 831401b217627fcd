// The help texts of the controls, menu items and tools of the main window, the panorama
// editor, the control-point window and the batch stitcher window, for ApplyHelpTexts.
#pragma once

#include "TbqMenuUtilities.h"

// Each table ends with the row of id 0; the texts are untranslated UTF-8, translated where
// they are applied. Built on first use and unchanged afterwards.
const TbqHelpTextRow* GetMainWindowHelpTexts();
const TbqHelpTextRow* GetPanoramaEditorHelpTexts();
const TbqHelpTextRow* GetControlPointWindowHelpTexts();
const TbqHelpTextRow* GetBatchStitcherHelpTexts();
