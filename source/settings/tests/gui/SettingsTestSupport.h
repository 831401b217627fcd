// What the settings dialogs' window tests share: the settings presenter installed with its
// message boxes answered and recorded, a data unit over a copy of the rowA example, and
// finding a dialog's controls by name.
#pragma once

#include "DialogTestSupport.h"
#include "RowAExampleCopy.h"
#include "Screenshot.h"
#include "TorxProject.h"
#include "TorxSettingsPresenter.h"
#include "TvkMemBitmap.h"

#include <wx/textctrl.h>

#include <filesystem>
#include <optional>
#include <string>

// The settings dialogs are real; every message box is recorded and answered from the queue,
// OK once it is empty.
class AnsweringSettingsPresenter : public AnsweringPresenterOver<TorxSettingsPresenter>
{
public:
    AnsweringSettingsPresenter() : AnsweringPresenterOver(wxID_OK) {}
};

// A shown top frame over the dialog fixture, and the rowA example to open.
class SettingsWindowFixture : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (IsSkipped())
            return;
        m_Top.emplace();
    }

    void TearDown() override
    {
        m_Top.reset();
        DialogFixture::TearDown();
    }

    // Opens a copy of rowA.orp and its shots; returns the project file's path.
    wxString OpenRowA()
    {
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        oracle::CopyRowAExample(m_Folder.Native("rowA"));
        const wxString project = m_Folder.Path("rowA/rowA.orp");
        m_Unit->OpenProject(project, false);
        return project;
    }

    // One of rowA's shots as a bitmap.
    static TvkMemBitmap RowAShot(const char* name)
    {
        TvkMemBitmap bitmap;
        bitmap.LoadFromFile(wxString::FromUTF8(oracle::SourcePath(std::string("examples/rowA/") + name)), true);
        return bitmap;
    }

    TorxProject& Project() { return m_Unit->GetProject(); }

    std::optional<ScopedTopFrame> m_Top;
};

// With the settings presenter installed, its message boxes answered and recorded.
class SettingsFixture : public SettingsWindowFixture
{
protected:
    AnsweringSettingsPresenter m_Settings;
};

// With the rowA example open from the start.
class RowASettingsFixture : public SettingsWindowFixture
{
protected:
    void SetUp() override
    {
        SettingsWindowFixture::SetUp();
        if (IsSkipped())
            return;
        OpenRowA();
    }
};

// The child of that name, failing the test when there is none.
template <class Control = wxWindow>
Control* Named(wxWindow* parent, const char* name)
{
    auto* control = dynamic_cast<Control*>(parent->FindWindow(wxString(name)));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

inline void Type(wxWindow* parent, const char* name, const char* text)
{
    if (auto* box = Named<wxTextCtrl>(parent, name))
    {
        box->SetValue(wxString::FromUTF8(text));
        box->MarkDirty();
    }
}
