// MainFrame's commands on source images, the lens and the crop: the Images menu, the image
// grids' menus and keys, the lens buttons, the crop page with its rectangle, the rotation tools
// and the zoom commands.
#include "MainFrame.h"

#include "TbqUndoHandler.h"
#include "TorxCropPageViewer.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"

void MainFrame::OnRectangleChanged(TvkBitmapScrollBox* viewer)
{
    if (viewer->GetId() != kCropViewerId)
        return;
    TorxProject& project = m_DataUnit->GetProject();
    TbqUpdateLocker lock(&project);
    if (project.IsImageIndex(m_Shown.cropImage))
    {
        const wxRect rectangle = viewer->GetRectangle();
        project.images[m_Shown.cropImage]->SetCropPixelRect(
            TvkRect{rectangle.x, rectangle.y, rectangle.width, rectangle.height});
    }
}

void MainFrame::OnRectangleDragged(TvkBitmapScrollBox*)
{
    m_DataUnit->GetUndoHandler().Add(TranslateUtf8("编辑裁切范围"), 0, false);
}
