// wxWidgets' own texts in Chinese whatever the test's locale: its stock labels, the labels GTK
// draws on stock buttons and those of the toolkit's message boxes.
#include "ChineseToolkitTexts.h"
#include "GuiTestMain.h"

#include <wx/testing.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>
#include <wx/translation.h>

#include <gtest/gtest.h>

#include <libintl.h>
#include <locale.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A button whose label is wxWidgets' stock label is drawn by GTK with the label of its own stock
// item, which must read as wxWidgets' catalogue does (mnemonic marked with '_'), not in the
// language of the user's locale.
TEST(ToolkitLanguageTest, StockButtonsReadAsTheCatalogue)
{
    SKIP_WITHOUT_DISPLAY();
    std::optional<ScopedChineseToolkitTexts> chinese;
    USE_CHINESE_TOOLKIT_TEXTS(chinese);
    struct Stock
    {
        int id;
        const char* toolkitItem;
        const char* label;
        const char* drawn;
    };
    const Stock stocks[] = {
        {wxID_OK, "gtk-ok", "确认(&O)", "确认(_O)"},     {wxID_CANCEL, "gtk-cancel", "取消(&C)", "取消(_C)"},
        {wxID_YES, "gtk-yes", "是(&Y)", "是(_Y)"},       {wxID_NO, "gtk-no", "否(&N)", "否(_N)"},
        {wxID_SAVE, "gtk-save", "保存(&S)", "保存(_S)"}, {wxID_HELP, "gtk-help", "帮助(&H)", "帮助(_H)"},
        {wxID_CLOSE, "gtk-close", "关闭(&C)", "关闭(_C)"},
        // GTK's labels of these differ from wxWidgets' ("_Open" and "&Open...", "_Add" and
        // "Add"): they read as wxWidgets' label of the same item does.
        {wxID_OPEN, "gtk-open", "打开(&O)", "打开(_O)"}, {wxID_SAVEAS, "gtk-save-as", "另存为(&A)", "另存为(_A)"},
        {wxID_ADD, "gtk-add", "添加", "添加"},           {wxID_REMOVE, "gtk-remove", "移除", "移除"},
        {wxID_PRINT, "gtk-print", "打印(&P)", "打印(_P)"}, {wxID_REFRESH, "gtk-refresh", "刷新", "刷新"},
    };
    for (const Stock& stock : stocks)
    {
        SCOPED_TRACE(stock.toolkitItem);
        EXPECT_EQ(wxGetStockLabel(stock.id, wxSTOCK_FOR_BUTTON).utf8_string(), stock.label);
        EXPECT_EQ(wxGetStockGtkID(stock.id), std::string(stock.toolkitItem));
        EXPECT_EQ(ToolkitStockLabel(stock.toolkitItem).utf8_string(), stock.drawn);
    }
    EXPECT_EQ(ToolkitStockLabel("no-such-item"), wxString());
}
// Finds no catalogue, as where wxWidgets' translations are not installed.
class NoCatalogues : public wxTranslationsLoader
{
public:
    wxMsgCatalog* LoadCatalog(const wxString&, const wxString&) override { return nullptr; }
    wxArrayString GetAvailableTranslations(const wxString&) const override { return {}; }
};

// The language of the C library's messages on this thread, and so of GTK's catalogue for the
// labels it looks up here, while it lives; the other threads keep theirs.
class ScopedMessagesLocale
{
public:
    explicit ScopedMessagesLocale(const char* name) : m_Locale(newlocale(LC_MESSAGES_MASK, name, locale_t{}))
    {
        if (m_Locale)
            m_Previous = uselocale(m_Locale);
    }
    ~ScopedMessagesLocale()
    {
        if (!m_Locale)
            return;
        uselocale(m_Previous);
        freelocale(m_Locale);
    }
    ScopedMessagesLocale(const ScopedMessagesLocale&) = delete;
    ScopedMessagesLocale& operator=(const ScopedMessagesLocale&) = delete;
    bool Set() const { return m_Locale != locale_t{}; }

private:
    locale_t m_Locale;
    locale_t m_Previous{};
};

// Without wxWidgets' Chinese catalogue a stock button keeps the label GTK gives it in the user's
// language (its catalogue's entry under the stock labels' context), not GTK's untranslated one.
TEST(ToolkitLanguageTest, WithoutTheCatalogueStockButtonsKeepTheToolkitsOwnLabels)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedMessagesLocale german("de_DE.UTF-8");
    if (!german.Set())
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    // A context and the text it files, as gettext joins them; Open is labelled otherwise by
    // wxWidgets ("&Open...").
    const char* const keys[][2] = {{"gtk-cancel", "Stock label\004_Cancel"}, {"gtk-open", "Stock label\004_Open"}};
    for (const auto& [item, key] : keys)
    {
        if (dgettext("gtk30", key) == std::string(key))
            GTEST_SKIP() << "GTK's catalogue has no German stock labels here";
    }
    wxTranslations::Set(new wxTranslations);
    wxTranslations::Get()->SetLoader(new NoCatalogues);
    EXPECT_FALSE(UseChineseToolkitTexts());
    for (const auto& [item, key] : keys)
        EXPECT_EQ(ToolkitStockLabel(item).utf8_string(), dgettext("gtk30", key)) << item;
    wxTranslations::Set(nullptr);
}

// A message box of the toolkit, answered at once, and the labels GTK draws on its buttons: its
// stock items' where the box names them, else its own, which follow the user's locale.
class RecordDrawnButtons : public wxModalExpectation
{
public:
    explicit RecordDrawnButtons(std::vector<std::string>& into) : m_Into(&into) {}
    int Invoke(wxDialog* dialog) const override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        const long style = box->GetMessageDialogStyle();
        auto drawn = [box](const wxString& label) {
            return box->HasCustomLabels() ? ToolkitStockLabel(label.utf8_str()).utf8_string() : "GTK's own label";
        };
        if (style & wxYES_NO)
        {
            m_Into->push_back(drawn(box->GetYesLabel()));
            m_Into->push_back(drawn(box->GetNoLabel()));
        }
        else
            m_Into->push_back(drawn(box->GetOKLabel()));
        if (style & wxCANCEL)
            m_Into->push_back(drawn(box->GetCancelLabel()));
        return style & wxYES_NO ? wxID_YES : wxID_OK;
    }

protected:
    wxString GetDefaultDescription() const override { return "a message box"; }

private:
    std::vector<std::string>* m_Into;
};

TEST(ToolkitLanguageTest, MessageBoxesDrawTheirButtonsAsTheCatalogue)
{
    SKIP_WITHOUT_DISPLAY();
    std::optional<ScopedChineseToolkitTexts> chinese;
    USE_CHINESE_TOOLKIT_TEXTS(chinese);
    struct Box
    {
        const char* name;
        std::function<void()> show;
        std::vector<std::string> drawn;
    };
    const wxString message = wxString::FromUTF8("12x 是无效的数字");
    const Box boxes[] = {
        {"OK", [&] { ShowToolkitMessageBox(message, "Orvex", wxOK | wxICON_ERROR); }, {"确认(_O)"}},
        {"OK and Cancel", [&] { ShowToolkitMessageBox(message, "Orvex", wxOK | wxCANCEL); }, {"确认(_O)", "取消(_C)"}},
        {"Yes and No", [&] { ShowToolkitMessageBox(message, "Orvex", wxYES_NO); }, {"是(_Y)", "否(_N)"}},
        {"Yes, No and Cancel",
         [&] { ShowToolkitMessageBox(message, "Orvex", wxYES_NO | wxCANCEL); },
         {"是(_Y)", "否(_N)", "取消(_C)"}},
    };
    for (const Box& box : boxes)
    {
        SCOPED_TRACE(box.name);
        std::vector<std::string> drawn;
        wxTEST_DIALOG(box.show(), RecordDrawnButtons(drawn));
        EXPECT_EQ(drawn, box.drawn);
    }
}

TEST(ToolkitLanguageTest, MessageBoxesAnswerAsWxMessageBoxDoes)
{
    SKIP_WITHOUT_DISPLAY();
    struct Answer
    {
        long style;
        int button;
        int answer;
    };
    const Answer answers[] = {{wxOK, wxID_OK, wxOK},
                              {wxOK | wxCANCEL, wxID_CANCEL, wxCANCEL},
                              {wxYES_NO, wxID_YES, wxYES},
                              {wxYES_NO | wxCANCEL, wxID_NO, wxNO},
                              {wxOK | wxHELP, wxID_HELP, wxHELP}};
    for (const Answer& a : answers)
    {
        SCOPED_TRACE(a.button);
        int answer = 0;
        wxTEST_DIALOG(answer = ShowToolkitMessageBox("text", "caption", a.style), wxExpectModal<wxMessageDialog>(a.button));
        EXPECT_EQ(answer, a.answer);
    }
}
}
