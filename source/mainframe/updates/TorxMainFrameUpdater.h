// The main window's full refresh applied to its windows: commands enabled and checked across
// the frame's controls, menus and tool bars, controls and grid rows shown or hidden, pages of
// the notebook shown, and the menu labels that follow the selected images (GUI thread only).
#pragma once

#include "TbqodControlLinkList.h"
#include "TorxMainFrameStates.h"

#include <wx/colour.h>

#include <functional>
#include <vector>

class TorxDataUnit;
class TorxDeferredUpdates;
class wxFrame;
class wxMenu;
class wxToolBar;
class wxWindow;

// The images the frame's pages show; owned by the frame.
struct TorxShownImages
{
    int cropImage = -1;
    int leftImage = -1;
    int rightImage = -1;
};

class TorxMainFrameUpdater
{
public:
    // The notebook is found as the frame's child 10004; controls of pages that are not built
    // are skipped.
    TorxMainFrameUpdater(wxFrame& frame, TorxDataUnit& dataUnit, TorxDeferredUpdates& updates,
                         const TorxShownImages& shown);
    TorxMainFrameUpdater(const TorxMainFrameUpdater&) = delete;
    TorxMainFrameUpdater& operator=(const TorxMainFrameUpdater&) = delete;

    // Decides every state from a snapshot of the project, then changes only what differs;
    // asks for the current page's layout when a visibility changed.
    void UpdateAll();
    // The control of the id, the menu bar's item, the added pop-up menus' items and the tools
    // of every tool bar, each only where it differs; with setEnabled the control's link (when
    // one is registered) shows its value again for the new state.
    void SetCommandState(int id, bool setEnabled, bool enabled, bool setCheck, bool checked);
    void AddPopupMenu(wxMenu* menu);
    // A page's tool bar; the frame's own is found by itself.
    void AddToolBar(wxToolBar* toolBar);
    // The links of the pages' controls, registered by whoever binds them; null for none.
    void SetControlLinks(const TbqodControlLinkList* links);
    // The current page's selected images: rows of grid 10191 on page 10006 and of grid 10119
    // on page 10010, the shown images on page 10011, the crop image on page 10009; indexes
    // outside the project's images are dropped.
    std::vector<int> GetSelectedImages() const;
    // Menu items enabled afresh, the selection's labels and the undo and redo items.
    void RefreshSelectionMenuLabels();
    // Texts and enabled states of the undo and redo items from the undo history.
    void RefreshUndoRedo();
    // Relabels the commands that act on the selected images; empty: nothing.
    void SetGenerateMenuLabelsRoutine(std::function<void(const std::vector<int>&)> routine);
    // The frame's own tool bar first, then the added ones.
    std::vector<wxToolBar*> ToolBars() const;

private:
    TorxMainFrameView ReadView() const;
    std::vector<int> SelectedImagesOf(int currentPage, int imageCount) const;
    void ApplyEnabledStates(const TorxMainFrameStates& states);
    // Whether a visibility changed.
    bool ApplyShownStates(const TorxMainFrameStates& states);
    void ApplyPageStates(const TorxMainFrameStates& states);
    void ApplyOutputNameColour(const TorxMainFrameStates& states);
    void ApplyBlenderLabel(const TorxMainFrameStates& states);
    wxWindow* FindControl(int id) const;

    wxFrame& m_Frame;
    TorxDataUnit& m_DataUnit;
    TorxDeferredUpdates& m_Updates;
    const TorxShownImages& m_Shown;
    std::vector<wxMenu*> m_PopupMenus;
    std::vector<wxToolBar*> m_ToolBars;
    const TbqodControlLinkList* m_Links = nullptr;
    std::function<void(const std::vector<int>&)> m_GenerateMenuLabels;
    // The selection the selection's menu labels were last made for.
    std::vector<int> m_LabelledSelection{-1};
    // The colour of text 10174 before it was first greyed; invalid until the text is seen.
    wxColour m_OutputTextColour;
};
