/*
 * Picks the wording of four menu labels from the number of selected images; the indices themselves
 * matter only when exactly two are selected.
 */
#include "TorxGenerateLabels.h"

#include "TorxTranslateUtf8.h"

TorxGenerateLabels MakeGenerateLabels(const std::vector<int>& selectedImages)
{
    TorxGenerateLabels labels;
    // None or one selected gives the plain wording for the items that work on all images.
    const bool few = selectedImages.size() < 2;
    labels.generateAll = TranslateUtf8(few ? "生成控制点" : "为全部图像生成控制点") + "\tCtrl+Alt+G";
    labels.autopanoAll = TranslateUtf8(few ? "AutoPano" : "在全部图像上运行 Autopano");
    if (selectedImages.size() == 2)
    {
        // Both indices are printed unchanged and in the order of the selection.
        const int a = selectedImages[0];
        const int b = selectedImages[1];
        // The accelerator goes last: wx reads everything after the tab as one.
        labels.generateSelected =
            wxString::Format(TranslateUtf8("为图像 %d 和 %d%s 生成控制点"), a, b, "") + "\tCtrl+Shift+G";
        labels.autopanoSelected = wxString::Format(TranslateUtf8("Autopano 图像 %d 和 %d"), a, b);
    }
    else
    {
        labels.generateSelected = TranslateUtf8("为选择的图像生成控制点") + "\tCtrl+Shift+G";
        labels.autopanoSelected = TranslateUtf8("Autopano 选择的图像");
    }
    return labels;
}
