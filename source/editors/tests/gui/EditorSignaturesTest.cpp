// Every operation and constructor of the tool windows with the argument lists their callers use:
// a changed signature stops this file from building.
#include "CPGenTestDialog.h"
#include "MPanoramaEditorObserver.h"
#include "NumericalTransformFrame.h"
#include "TPanoramaEditor.h"
#include "TbqViewerApps.h"
#include "TorxPanoramaInViewer.h"
#include "TvkMemBitmap.h"
#include "memorystatsframe.h"

#include <wx/accel.h>

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

// Pins the interfaces of the tool windows at compile time: constructors by whether they accept the
// listed arguments, member functions and one free function by their exact pointer type. Only
// pointers to the data unit are named, so a declaration of it is enough. The one test that runs
// looks the class names up in the wxWidgets class registry and creates no window.
class TorxDataUnit;

namespace
{
using Accelerators = const std::vector<wxAcceleratorEntry>&;

// Looser than the checks below: it also holds when an argument converts to the parameter or
// further parameters have defaults.
static_assert(std::is_constructible_v<TPanoramaEditor, wxFrame*, TorxDataUnit*, int>);
// The pointer type fixes the class, result, parameters and constness. An added overload breaks the
// build too, as the address is then ambiguous; a new default argument goes unnoticed.
static_assert(std::is_same_v<decltype(&TPanoramaEditor::SetObserver), void (TPanoramaEditor::*)(MPanoramaEditorObserver*)>);
static_assert(std::is_same_v<decltype(&TPanoramaEditor::SaveSettings), void (TPanoramaEditor::*)()>);
static_assert(std::is_same_v<decltype(&TPanoramaEditor::LoadSettings), void (TPanoramaEditor::*)()>);
static_assert(std::is_same_v<decltype(&TPanoramaEditor::SetActive), void (TPanoramaEditor::*)(bool)>);
static_assert(std::is_same_v<decltype(&TPanoramaEditor::ShowHelpBalloon), void (TPanoramaEditor::*)(bool)>);
static_assert(std::is_same_v<decltype(&TPanoramaEditor::ApplyDisplaySettings), void (TPanoramaEditor::*)()>);
static_assert(std::is_same_v<decltype(&TPanoramaEditor::SetAccelerators), void (TPanoramaEditor::*)(Accelerators)>);

// Taking a member's address needs no object, so this works even if the observer is abstract.
static_assert(std::is_same_v<decltype(&MPanoramaEditorObserver::OnNumericalTransformRequested),
                             void (MPanoramaEditorObserver::*)(TPanoramaEditor*)>);
static_assert(std::is_same_v<decltype(&MPanoramaEditorObserver::OnCommandStateChanged),
                             void (MPanoramaEditorObserver::*)(TPanoramaEditor*)>);
static_assert(
    std::is_same_v<decltype(&MPanoramaEditorObserver::OnActivated), void (MPanoramaEditorObserver::*)(TPanoramaEditor*)>);

static_assert(std::is_constructible_v<NumericalTransformFrame, wxFrame*, TorxDataUnit*>);
static_assert(std::is_same_v<decltype(&NumericalTransformFrame::SaveSettings), void (NumericalTransformFrame::*)()>);
static_assert(std::is_same_v<decltype(&NumericalTransformFrame::LoadSettings), void (NumericalTransformFrame::*)()>);
static_assert(std::is_same_v<decltype(&NumericalTransformFrame::SetAccelerators),
                             void (NumericalTransformFrame::*)(Accelerators)>);

static_assert(std::is_constructible_v<memorystatsframe, wxWindow*, wxWindowID, const wxString&, const wxPoint&,
                                      const wxSize&, long>);

// Creation by class name uses the default constructor.
static_assert(std::is_default_constructible_v<CPGenTestDialog>);
static_assert(std::is_same_v<decltype(&CPGenTestDialog::RunTest), void (CPGenTestDialog::*)(TvkMultiLevelProgress*)>);

// The bitmap is a non-const reference, so a caller cannot pass a temporary.
static_assert(std::is_same_v<decltype(&ShowPanoramaInViewer),
                             void (*)(const TbqViewerApps&, TvkMemBitmap&, int, double, TvkMultiLevelProgress*)>);

// Every class that is made by its name is registered under it.
TEST(EditorClassNames, EveryWindowIsRegisteredUnderItsName)
{
    for (const char* name : {"TPanoramaEditor", "NumericalTransformFrame", "memorystatsframe", "CPGenTestDialog"})
    {
        const wxClassInfo* info = wxClassInfo::FindClass(name);
        // FindClass returns null for an unknown name, so the test stops here before info is used.
        ASSERT_NE(info, nullptr) << name;
        // A class can be registered and still lack a creation function; wxCreateDynamicObject
        // would then return null.
        EXPECT_TRUE(info->IsDynamic()) << name;
    }
}
}
