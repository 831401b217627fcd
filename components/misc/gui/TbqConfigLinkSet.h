// The option-key links of one settings dialog, built from a table of rows.
#pragma once

#include <memory>
#include <vector>

class TbqConfig;
class TbqConfigControlLink;
class wxString;
class wxWindow;

// One row of a dialog's table.
struct TbqConfigLinkDef
{
    int controlId;
    const char* key; // UTF-8
    int kind;        // TbqConfigLinkKind
    double lowerLimit = 0;
    bool hasLowerLimit = false;
    bool lowerLimitInclusive = false;
    double upperLimit = 0;
    bool hasUpperLimit = false;
    bool upperLimitInclusive = false;
    // A refusal names the whole range too (both limits inclusive).
    bool namesRange = false;
};

class TbqConfigLinkSet
{
public:
    explicit TbqConfigLinkSet(TbqConfig& config);
    ~TbqConfigLinkSet();
    TbqConfigLinkSet(const TbqConfigLinkSet&) = delete;
    TbqConfigLinkSet& operator=(const TbqConfigLinkSet&) = delete;

    // A row whose control is not among the parent's descendants is skipped.
    void AddLinks(const TbqConfigLinkDef* rows, int count, wxWindow* parent);
    // When the dialog is accepted: every value read, with messages, and stored.
    void TransferFromControls();
    // The first link, in table order, whose control holds no valid value, with its message;
    // null when all are valid. Nothing is shown or recorded.
    TbqConfigControlLink* FindInvalidLink(wxString& error) const;

    TbqConfig& GetConfig() const { return m_Config; }
    const std::vector<std::unique_ptr<TbqConfigControlLink>>& GetLinks() const { return m_Links; }

private:
    TbqConfig& m_Config;
    std::vector<std::unique_ptr<TbqConfigControlLink>> m_Links;
};
