// The notebook page 方案设置: what aligning the images does, the HDR and batch defaults, the file
// names of new projects and the loading options.
#pragma once

class TvkExtNotebook;
class wxStaticBoxSizer;

inline constexpr int kProjectSettingsPageId = 10637;

// Adds the page to the notebook, unselected; returns the sizer of the group "文件命名", in which the
// note 10735 is shown or hidden.
wxStaticBoxSizer* CreateProjectSettingsPage(TvkExtNotebook& notebook);
