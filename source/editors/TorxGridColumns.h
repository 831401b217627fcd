// The column lists of the project grid tables: captions, widths and the image fields shown.
#pragma once

#include "TorxProjectGrid.h"

#include <vector>

// "图像" (thumbnail), "扭曲", "链接", orientation, lens, shift, shear, the camera's exposure
// data, the photometric values, the blend priority and the viewpoint: 30 columns.
std::vector<TorxGridColumn> ImageParamsColumns();
// "图像" (thumbnail), "文件", "宽度", "高度", all read-only.
std::vector<TorxGridColumn> SourceImagesColumns();
// The twelve optimise flags, 50 pixels each but "视点" 70.
std::vector<TorxGridColumn> OptimizerColumns();
// The image's own lens, shift, shear and crop.
std::vector<TorxGridColumn> IndividualParamsColumns();
// One check-box column of the flag.
std::vector<TorxGridColumn> SingleCheckboxColumns(bool TorxImage::*flag, const wxString& caption);
