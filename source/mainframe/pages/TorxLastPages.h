// The last three notebook pages of the main window: 方案设置, 预览 and 创建全景图.
#pragma once

class TvkExtNotebook;
class wxFlexGridSizer;
class wxStaticBoxSizer;

// The sizers of these pages whose items the page refresh shows and hides; they belong to their pages.
struct TorxLastPageSizers
{
    wxStaticBoxSizer* fileNaming = nullptr;
    wxFlexGridSizer* outputGrid = nullptr;
};

// Adds pages 10 to 12 to the notebook in order, none selected.
TorxLastPageSizers CreateLastPages(TvkExtNotebook& notebook);
