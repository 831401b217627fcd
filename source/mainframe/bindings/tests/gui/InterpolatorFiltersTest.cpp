// The interpolator choice takes the Panorama Tools library's filters as panoinfo lists them,
// keeps its own items without the library, and maps its items to the filters' numbers.
#include "DataUnitTestSupport.h"
#include "FakePano13Loader.h"
#include "GuiTestMain.h"
#include "OutsideProgram.h"
#include "ScopedTopFrame.h"
#include "TbqPano12Library.h"
#include "TbqodChoiceLink.h"
#include "TorxInterpolatorFilters.h"
#include "TorxProject.h"

#include <wx/choice.h>

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <sstream>

namespace
{
// The interpolator choice's own items.
const char* const kOwnItems[] = {"聚合3", "样条16", "样条36", "Sinc256", "样条64", "双线性", "最邻近", "Sinc1024"};

// Takes the tool's printed text apart line by line. A line lacking the key or the colon is passed
// over, so headings and other features do no harm, and text without such lines gives an empty
// list.
std::vector<TorxInterpolatorFilter> FiltersOfPanoinfo(const std::string& output)
{
    // Lines "   FilterName<n>: <name>", in the library's order.
    std::vector<TorxInterpolatorFilter> filters;
    std::istringstream in(output);
    const std::string key = "FilterName";
    for (std::string line; std::getline(in, line);)
    {
        const std::size_t at = line.find(key);
        // If the key was not found, the search starts at npos, which lies past the end, and yields
        // npos too; testing both positions afterwards is therefore enough.
        const std::size_t colon = line.find(": ", at);
        if (at == std::string::npos || colon == std::string::npos)
            continue;
        // For "   FilterName2: Spline36" the key is at 3 and the colon at 14, so the number is the
        // one character from 13 and the name starts at 16. A key followed by something other than
        // a number makes stoi throw, which fails the test.
        filters.push_back({std::stoi(line.substr(at + key.size(), colon - at - key.size())),
                           wxString::FromUTF8(line.substr(colon + 2))});
    }
    return filters;
}

std::vector<wxString> Items(const wxChoice& choice)
{
    const wxArrayString strings = choice.GetStrings();
    return {strings.begin(), strings.end()};
}

std::vector<wxString> Names(const std::vector<TorxInterpolatorFilter>& filters)
{
    std::vector<wxString> names;
    for (const TorxInterpolatorFilter& filter : filters)
        names.push_back(filter.name);
    return names;
}

// Tells whether the library is in this process at the moment, without bringing it in.
bool LibraryLoaded()
{
    // RTLD_NOLOAD yields a handle only for a library that is already resident. Such a handle still
    // counts as a reference, so it is closed again; otherwise the question itself would keep the
    // library loaded.
    void* handle = dlopen(kPano12LibraryName, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

class InterpolatorFiltersTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Top.emplace();
    }
    // Resetting an empty optional does nothing, so this also works when SetUp ended before the
    // frame was made.
    void TearDown() override { m_Top.reset(); }

    // The unit lives only for this call. The filters are returned by value, so they remain usable
    // after the unit is destroyed, and a caller can then check what the unit left loaded.
    std::vector<TorxInterpolatorFilter> ReadWithLibrary(const wxString& libraryFile)
    {
        TorxDataUnitServices services = Services();
        services.pano12Library = libraryFile;
        TorxDataUnit unit(false, services);
        return ReadInterpolatorFilters(unit);
    }

    std::optional<ScopedTopFrame> m_Top;
};

TEST_F(InterpolatorFiltersTest, TheLibraryListsWhatPanoinfoListsAndIsUnloadedAfterwards)
{
    const std::string panoinfo = oracle::FindOnPath("panoinfo");
    if (panoinfo.empty())
        GTEST_SKIP() << "panoinfo (libpano13-bin) is missing: scripts/install-deps.sh installs it";
    const std::optional<std::string> output = oracle::Run(panoinfo, {}, {});
    ASSERT_TRUE(output.has_value());
    const std::vector<TorxInterpolatorFilter> expected = FiltersOfPanoinfo(*output);
    ASSERT_FALSE(expected.empty());

    // The library has to be out of the process beforehand, or the check after the read could not
    // show that the read let go of it.
    ASSERT_FALSE(LibraryLoaded());
    const std::vector<TorxInterpolatorFilter> filters = ReadWithLibrary(kPano12LibraryName);
    EXPECT_FALSE(LibraryLoaded());
    // A fatal check, because the loop below indexes both lists with one counter.
    ASSERT_EQ(filters.size(), expected.size());
    for (std::size_t i = 0; i < filters.size(); ++i)
    {
        EXPECT_EQ(filters[i].index, expected[i].index) << i;
        EXPECT_EQ(filters[i].name, expected[i].name) << i;
    }

    EXPECT_TRUE(ReadWithLibrary("libpano13-missing.so.3").empty());
}

TEST_F(InterpolatorFiltersTest, ALibraryThatNoLongerLoadsGivesNoFilters)
{
    // A copy of the machine's library passes the start-up check, then goes before the bindings.
    const std::filesystem::path machineLibrary = "/usr/lib/x86_64-linux-gnu/libpano13.so.3";
    if (!std::filesystem::exists(machineLibrary))
        GTEST_SKIP() << "libpano13 is missing: scripts/install-deps.sh installs it";
    // The copy sits in the test's own folder, so removing it leaves the installed library alone.
    const std::string copy = m_Folder.Native("libpano13-copy.so.3");
    std::filesystem::copy_file(machineLibrary, copy);
    TorxDataUnitServices services = Services();
    services.pano12Library = wxString::FromUTF8(copy);
    TorxDataUnit unit(false, services);
    // The order matters: the unit must find the copy while it exists, and the file goes only
    // afterwards. Removed earlier, it would test a library that was missing from the start.
    ASSERT_TRUE(unit.IsPano12Available());
    std::filesystem::remove(copy);

    std::vector<TorxInterpolatorFilter> filters;
    // The list is declared outside the macro so that its contents can still be checked after the
    // call.
    EXPECT_NO_THROW(filters = ReadInterpolatorFilters(unit));
    EXPECT_TRUE(filters.empty());
}

TEST_F(InterpolatorFiltersTest, TheFiltersAreTheNamedOnesBelowTheCount)
{
    struct Case
    {
        const char* what;
        const char* count;
        std::vector<std::pair<const char*, const char*>> names;
        std::vector<TorxInterpolatorFilter> expected;
    };
    // The count is an exclusive upper bound on the numbers, not the number of names: with 3, the
    // numbers 0 and 2 count although 1 is missing. The absurd count sets its names in reverse and
    // expects them by ascending number. A number must be written plainly, so "01" and "1x" are
    // dropped while 11, just below 12, stays.
    const std::vector<Case> cases = {
        {"a gap in the numbers", "3", {{"FilterName0", "Poly3"}, {"FilterName2", "Spline36"}},
         {{0, "Poly3"}, {2, "Spline36"}}},
        {"names beyond the count", "1", {{"FilterName0", "Poly3"}, {"FilterName1", "Spline16"}}, {{0, "Poly3"}}},
        {"an absurd count", "2147483647", {{"FilterName1", "Spline16"}, {"FilterName0", "Poly3"}},
         {{0, "Poly3"}, {1, "Spline16"}}},
        {"no filters", "0", {{"FilterName0", "Poly3"}}, {}},
        {"a negative count", "-4", {{"FilterName0", "Poly3"}}, {}},
        {"empty and misnamed names", "12", {{"FilterName0", ""}, {"FilterName01", "Zero"}, {"FilterName1x", "X"},
         {"FilterName11", "Sinc1024"}}, {{11, "Sinc1024"}}},
    };
    // The stand-in names no version.
    WriteStore({{"CheckCompatiblePano12", false}});
    ScopedFakeLibrary fake;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One fake serves all the cases, so the features of the case before must be wiped; a
        // leftover FilterName0 would otherwise turn up in the next result.
        fake->reset();
        fake->setFeature("NumFilter", 1, c.count);
        for (const auto& [name, value] : c.names)
            fake->setFeature(name, 3, value);
        const std::vector<TorxInterpolatorFilter> filters = ReadWithLibrary(wxString::FromUTF8(FAKE_PANO13_PATH));
        ASSERT_EQ(filters.size(), c.expected.size());
        for (std::size_t i = 0; i < filters.size(); ++i)
        {
            EXPECT_EQ(filters[i].index, c.expected[i].index) << i;
            EXPECT_EQ(filters[i].name, c.expected[i].name) << i;
        }
    }
}

TEST_F(InterpolatorFiltersTest, TheChoiceShowsTheFiltersAndStoresTheirNumbers)
{
    struct Case
    {
        const char* what;
        std::vector<TorxInterpolatorFilter> filters;
        std::vector<wxString> items;
        // The stored value shown, the item picked and the value that picking stores.
        int stored;
        int shownItem;
        int pickedItem;
        int pickedValue;
    };
    std::vector<wxString> ownItems;
    for (const char* item : kOwnItems)
        ownItems.push_back(wxString::FromUTF8(item));
    std::vector<TorxInterpolatorFilter> ownNames;
    // Number and position agree here, 0 to 7, so the third case offers names equal to the choice's
    // own items and expects nothing to change.
    for (int i = 0; i < 8; ++i)
        ownNames.push_back({i, ownItems[i]});
    // The gaps make position and number differ. A stored 5 must show item 2, since Bilinear is
    // third in the list, and picking item 1 must store 2, the number of Spline36.
    const std::vector<TorxInterpolatorFilter> gapped = {{0, "Poly3"}, {2, "Spline36"}, {5, "Bilinear"}};
    const std::vector<Case> cases = {
        {"no library: the eight items stay", {}, ownItems, 6, 6, 2, 2},
        {"the library's names", gapped, Names(gapped), 5, 2, 1, 2},
        {"the same names keep the items", ownNames, ownItems, 7, 7, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TorxProject project(false);
        // A reference into the project, the same field the link gets by pointer, so the checks see
        // what the link wrote.
        int& field = project.outputSettings.panoramaToolsInterpolator;
        field = c.stored;
        wxArrayString own;
        for (const wxString& item : ownItems)
            own.push_back(item);
        auto* choice = new wxChoice(m_Top->Get(), 10155, wxDefaultPosition, wxDefaultSize, own);
        {
            // The inner block ends the link while the choice, the project and the field it was
            // given still exist.
            TbqodChoiceLink link(choice, &project, &field);
            ApplyInterpolatorFilters(*choice, link, c.filters);
            EXPECT_EQ(Items(*choice), c.items);
            EXPECT_EQ(choice->GetSelection(), c.shownItem);

            // SetSelection sends no event, so the user's pick is imitated by hand: the selection
            // is moved first, then a matching event is processed at once, before the field is
            // read.
            choice->SetSelection(c.pickedItem);
            wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
            picked.SetEventObject(choice);
            picked.SetInt(c.pickedItem);
            choice->GetEventHandler()->ProcessEvent(picked);
            EXPECT_EQ(field, c.pickedValue);
        }
        // The frame is the parent and would keep the choice until it goes itself; destroying it
        // here leaves no earlier case's control with the same id.
        choice->Destroy();
    }
}
}
