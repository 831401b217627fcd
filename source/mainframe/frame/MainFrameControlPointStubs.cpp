// The control-point page's part of showing a pair, until that page's commands exist.
#include "MainFrame.h"

void MainFrame::DropPendingPoint()
{
    m_PendingPoint.exists = false;
}

void MainFrame::RefreshControlPointTypeChoice() {}

void MainFrame::SelectControlPointType(int) {}
