// What the panorama editor tells its owner, the main window.
#pragma once

class TPanoramaEditor;

// Slots in this order: the main window's table of observers lists them so.
class MPanoramaEditorObserver
{
public:
    // The editor's numerical transform tool was pressed.
    virtual void OnNumericalTransformRequested(TPanoramaEditor* editor) = 0;
    // The editor's tools changed their enabled or checked state.
    virtual void OnCommandStateChanged(TPanoramaEditor* editor) = 0;
    // The editor became the active window.
    virtual void OnActivated(TPanoramaEditor* editor) = 0;

protected:
    ~MPanoramaEditorObserver() = default;
};
