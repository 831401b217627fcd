// A translation catalogue built in memory from pairs of texts and installed while it lives,
// for tests of what a translation may change.
#pragma once

#include <wx/arrstr.h>
#include <wx/translation.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Builds a binary message catalogue from pairs of texts and makes it the program's global
// translations until the object is destroyed. The constructor passes the bytes to a loader, and
// adding the catalogue makes wxWidgets ask that loader for them. The global translations object
// owns the loader, which in turn owns the bytes. Destruction sets the global translations to null
// instead of restoring those set before, so instances should not overlap.
class TestCatalogue
{
public:
    // Pairs of UTF-8 original and translation.
    explicit TestCatalogue(const std::map<std::string, std::string>& texts)
    {
        auto* translations = new wxTranslations;
        translations->SetLoader(new Loader(BuildMoFile(texts)));
        // The loader and the language must be in place before AddCatalog, which uses both. The
        // language has to match the one that GetAvailableTranslations lists.
        translations->SetLanguage("zz");
        // Set takes ownership, as SetLoader did of the loader, so nothing is deleted by hand.
        wxTranslations::Set(translations);
        translations->AddCatalog("orvex");
    }
    ~TestCatalogue() { wxTranslations::Set(nullptr); }
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

private:
    class Loader : public wxTranslationsLoader
    {
    public:
        explicit Loader(std::string bytes) : m_Bytes(std::move(bytes)) {}
        wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
        {
            // The buffer refers to m_Bytes without copying, so the loader's string must stay
            // unchanged while the buffer is in use.
            return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(m_Bytes.data(), m_Bytes.size()),
                                                domain);
        }
        wxArrayString GetAvailableTranslations(const wxString&) const override
        {
            wxArrayString languages;
            languages.Add("zz");
            return languages;
        }

    private:
        std::string m_Bytes;
    };

    // The GNU message-catalogue layout: a header, the tables of originals and translations
    // (length, offset), then the zero-terminated texts.
    static std::string BuildMoFile(std::map<std::string, std::string> texts)
    {
        // The entry with the empty original carries the catalogue's header, here the charset. It
        // must be added before the count is taken, and it sorts first in the map.
        texts[""] = "Content-Type: text/plain; charset=UTF-8\n";
        const uint32_t count = static_cast<uint32_t>(texts.size());
        // The header is seven words of 4 bytes, hence 28; each table row takes 8. With one pair
        // plus the header entry, count is 2, the tables start at 28 and 44 and the texts at 60.
        const uint32_t originals = 28, translated = originals + 8 * count;
        uint32_t offset = translated + 8 * count;
        // The two words after the table offsets describe the optional hash table: size 0 means
        // there is none.
        std::vector<uint32_t> words = {0x950412de, 0, count, originals, translated, 0, offset};
        std::vector<uint32_t> originalTable, translatedTable;
        std::string strings;
        for (const auto& [original, translation] : texts)
        {
            // The length leaves out the terminating zero, while the offset steps over it. The
            // map's sorted order matters, as the format requires sorted originals.
            originalTable.insert(originalTable.end(), {static_cast<uint32_t>(original.size()), offset});
            offset += static_cast<uint32_t>(original.size()) + 1;
            strings += original + '\0';
        }
        // The same iteration order puts each translation in the row of its original; offset runs
        // on, so these texts follow all the originals.
        for (const auto& [original, translation] : texts)
        {
            translatedTable.insert(translatedTable.end(), {static_cast<uint32_t>(translation.size()), offset});
            offset += static_cast<uint32_t>(translation.size()) + 1;
            strings += translation + '\0';
        }
        words.insert(words.end(), originalTable.begin(), originalTable.end());
        words.insert(words.end(), translatedTable.begin(), translatedTable.end());
        std::string bytes;
        for (uint32_t word : words)
        {
            // Lowest byte first whatever the machine's own byte order, so the file is always
            // little-endian.
            for (int shift = 0; shift < 32; shift += 8)
                bytes += static_cast<char>((word >> shift) & 0xFF);
        }
        return bytes + strings;
    }
};
