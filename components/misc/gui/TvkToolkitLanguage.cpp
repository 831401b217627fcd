// wxWidgets' own texts in Simplified Chinese whatever the user's locale.
#include "TvkToolkitLanguage.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>
#include <wx/translation.h>

#include <dlfcn.h>
#include <libintl.h>

#include <map>
#include <set>
#include <string>

namespace
{
// GTK's stock items, reached by name in the toolkit wxWidgets loaded: the program compiles
// against no GTK header. The layout of GtkStockItem, which GTK 3 keeps stable.
struct ToolkitStockItem
{
    char* stockId;
    char* label;
    int modifier;
    unsigned keyval;
    char* translationDomain;
};
using TranslateFunction = char* (*)(const char* label, void* data);
using SetTranslateFunction = void (*)(const char* domain, TranslateFunction function, void* data,
                                      void (*notify)(void*));
using AddStockItems = void (*)(const ToolkitStockItem* items, unsigned count);
using LookUpStockItem = int (*)(const char* stockId, ToolkitStockItem* item);

// The translation domains of GTK 3's own stock items, each with the context under which GTK's
// catalogue "gtk30" files its labels.
struct StockDomain
{
    const char* name;
    const char* context;
};
constexpr StockDomain kStockDomains[] = {{"gtk30", "Stock label"},
                                         {"gtk30-navigation", "Stock label, navigation"},
                                         {"gtk30-media", "Stock label, media"}};

template <typename Function> Function ToolkitFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// The label with its mnemonic marker changed between GTK's '_' ("_OK") and wxWidgets' '&'
// ("&OK"): a single from marks the mnemonic and becomes to, a doubled from is the character
// itself, and a to of the text is doubled.
wxString ChangeMnemonicMarker(const wxString& label, wxUniChar from, wxUniChar to)
{
    wxString converted;
    for (std::size_t i = 0; i < label.length(); ++i)
    {
        if (label[i] == from && i + 1 < label.length() && label[i + 1] == from)
        {
            converted += from;
            ++i;
        }
        else if (label[i] == from)
            converted += to;
        else if (label[i] == to)
            converted << to << to;
        else
            converted += label[i];
    }
    return converted;
}

// The label as GTK itself translates it for the user's locale: its catalogue's entry under the
// context (gettext joins the two with '\004'), the label itself where there is none.
std::string ToolkitOwnLabel(const char* label, const char* context)
{
    const std::string key = std::string(context) + '\004' + label;
    const char* translated = dgettext("gtk30", key.c_str());
    return translated == key.c_str() ? std::string(label) : std::string(translated);
}

// An item wxWidgets knows among GTK's stock items: its id and its label for a button before
// any catalogue translated it.
struct WxWidgetsItem
{
    wxWindowID id;
    wxString untranslated;
};

// wxWidgets' items by GTK's untranslated label of the same item ("_Open" for wxWidgets'
// "&Open..."), made once, on the GUI thread.
std::map<std::string, WxWidgetsItem>& ItemsByToolkitLabel()
{
    static std::map<std::string, WxWidgetsItem> items;
    return items;
}

// The wxWidgets item whose GTK item is looked up while ItemsByToolkitLabel is made: GTK hands
// the translation function its untranslated label, which is recorded instead.
wxWindowID g_ItemBeingRecorded = wxID_NONE;

// wxWidgets' label of the toolkit's item, as its catalogue translates it for a button; empty
// where the item is not one of wxWidgets' or the catalogue does not translate it.
wxString TranslatedWxWidgetsLabel(const char* label)
{
    const auto found = ItemsByToolkitLabel().find(label);
    if (found == ItemsByToolkitLabel().end())
        return wxString();
    const wxString translated = wxGetStockLabel(found->second.id, wxSTOCK_FOR_BUTTON);
    return translated == found->second.untranslated ? wxString() : translated;
}

// GTK's label of a stock item as wxWidgets' catalogue translates it, or wxWidgets' label of the
// same item as it does where the two labels differ, GTK's own where it translates neither (the
// catalogue missing too). GTK keeps the pointer without owning it: every label given out lives
// as long as the program, once. Called on the GUI thread only.
char* TranslateStockLabel(const char* label, void* context)
{
    static std::set<std::string> labels;
    if (g_ItemBeingRecorded != wxID_NONE)
    {
        const wxString untranslated = wxGetStockLabel(g_ItemBeingRecorded, wxSTOCK_FOR_BUTTON);
        ItemsByToolkitLabel().emplace(label, WxWidgetsItem{g_ItemBeingRecorded, untranslated});
        return const_cast<char*>(label);
    }
    const wxString original = ChangeMnemonicMarker(wxString::FromUTF8(label), '_', '&');
    wxString translated = wxGetTranslation(original);
    if (translated == original)
    {
        if (const wxString item = TranslatedWxWidgetsLabel(label); !item.empty())
            translated = item;
    }
    const std::string shown = translated == original ? ToolkitOwnLabel(label, static_cast<const char*>(context))
                                                     : ChangeMnemonicMarker(translated, '&', '_').utf8_string();
    return const_cast<char*>(labels.insert(shown).first->c_str());
}

void TranslateToolkitStockLabels()
{
    const auto add = ToolkitFunction<AddStockItems>("gtk_stock_add");
    const auto setTranslate = ToolkitFunction<SetTranslateFunction>("gtk_stock_set_translate_func");
    if (!add || !setTranslate)
        return;
    // GTK sets its own translations of its domains when it first registers its items, which
    // adding no item brings about; set later, ours stay.
    const ToolkitStockItem none{};
    add(&none, 0);
    for (const StockDomain& domain : kStockDomains)
        setTranslate(domain.name, &TranslateStockLabel, const_cast<char*>(domain.context), nullptr);
}

// Fills ItemsByToolkitLabel once, while no catalogue translates wxWidgets' labels yet.
void RecordWxWidgetsItems()
{
    const auto lookUp = ToolkitFunction<LookUpStockItem>("gtk_stock_lookup");
    if (!lookUp || !ItemsByToolkitLabel().empty())
        return;
    for (wxWindowID id = wxID_LOWEST; id <= wxID_HIGHEST; ++id)
    {
        const char* toolkitId = wxGetStockGtkID(id);
        if (!toolkitId)
            continue;
        ToolkitStockItem item{};
        g_ItemBeingRecorded = id;
        lookUp(toolkitId, &item);
        g_ItemBeingRecorded = wxID_NONE;
    }
}
}

bool UseChineseToolkitTexts()
{
    wxTranslations* translations = wxTranslations::Get();
    if (!translations)
    {
        translations = new wxTranslations;
        wxTranslations::Set(translations);
    }
    translations->SetLanguage(wxLANGUAGE_CHINESE_SIMPLIFIED);
    TranslateToolkitStockLabels();
    RecordWxWidgetsItems();
    return translations->AddStdCatalog();
}

wxString ToolkitStockLabel(const char* stockId)
{
    const auto lookUp = ToolkitFunction<LookUpStockItem>("gtk_stock_lookup");
    ToolkitStockItem item{};
    if (!lookUp || !lookUp(stockId, &item) || !item.label)
        return wxString();
    return wxString::FromUTF8(item.label);
}

int ShowToolkitMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    wxMessageDialog box(parent, message, caption, style);
    // Labels given as stock ids make the box add its buttons itself, as stock items.
    box.SetYesNoCancelLabels(wxID_YES, wxID_NO, wxID_CANCEL);
    box.SetOKLabel(wxID_OK);
    box.SetHelpLabel(wxID_HELP);
    switch (box.ShowModal())
    {
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_HELP:
        return wxHELP;
    case wxID_OK:
        return wxOK;
    default:
        return wxCANCEL;
    }
}
