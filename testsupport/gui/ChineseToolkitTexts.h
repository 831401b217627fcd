// wxWidgets' own texts in Chinese for a test, as the program's windowed start makes them
// (UseChineseToolkitTexts). Header-only.
#pragma once

#include "TvkToolkitLanguage.h"

#include <wx/translation.h>

#include <gtest/gtest.h>

#include <optional>

// Why a test that needs wxWidgets' Chinese catalogue skips.
constexpr char kChineseCatalogueMissing[] =
    "wxWidgets' Chinese catalogue is missing (Debian package wx3.2-i18n; scripts/install-deps.sh --run installs it)";

// Whether wxWidgets' Chinese catalogue can be loaded here, asked without touching the
// program's translations.
inline bool ChineseCatalogueInstalled()
{
    wxTranslations probe;
    probe.SetLanguage(wxLANGUAGE_CHINESE_SIMPLIFIED);
    return probe.AddStdCatalog();
}

// While it lives, translations of the Chinese catalogue and the toolkit's stock buttons read from
// them; afterwards the test program has no translations again, as it started.
class ScopedChineseToolkitTexts
{
public:
    ScopedChineseToolkitTexts()
    {
        wxTranslations::Set(new wxTranslations);
        m_Loaded = UseChineseToolkitTexts();
    }
    ~ScopedChineseToolkitTexts() { wxTranslations::Set(nullptr); }
    ScopedChineseToolkitTexts(const ScopedChineseToolkitTexts&) = delete;
    ScopedChineseToolkitTexts& operator=(const ScopedChineseToolkitTexts&) = delete;

    // Whether the catalogue was found.
    bool Loaded() const { return m_Loaded; }

private:
    bool m_Loaded = false;
};

// Makes wxWidgets' texts Chinese for the rest of the test, held by the optional scope given, or
// skips the test where the catalogue is missing.
#define USE_CHINESE_TOOLKIT_TEXTS(scope)              \
    do                                                \
    {                                                 \
        (scope).emplace();                            \
        if (!(scope)->Loaded())                       \
            GTEST_SKIP() << kChineseCatalogueMissing; \
    } while (false)
