/*
 * Turns a dialog's table rows into control links, which it owns in table order, then reads back or
 * validates them in that order. AddLinks has to run first, since the other methods see only the
 * links it made.
 */
#include "TbqConfigLinkSet.h"

#include "TbqConfigControlLink.h"

#include <wx/window.h>

TbqConfigLinkSet::TbqConfigLinkSet(TbqConfig& config) : m_Config(config) {}

// Defined here because destroying the links needs the complete TbqConfigControlLink, which the
// header only declares.
TbqConfigLinkSet::~TbqConfigLinkSet() = default;

void TbqConfigLinkSet::AddLinks(const TbqConfigLinkDef* rows, int count, wxWindow* parent)
{
    for (int i = 0; i < count; ++i)
    {
        const TbqConfigLinkDef& row = rows[i];
        wxWindow* control = wxWindow::FindWindowById(row.controlId, parent);
        if (!control)
            continue;
        auto link = std::make_unique<TbqConfigControlLink>(control, wxString::FromUTF8(row.key), this, row.kind);
        TbqValueLimits limits;
        limits.hasMinimum = row.hasLowerLimit;
        limits.minimum = row.lowerLimit;
        limits.minimumInclusive = row.lowerLimitInclusive;
        limits.hasMaximum = row.hasUpperLimit;
        limits.maximum = row.upperLimit;
        limits.maximumInclusive = row.upperLimitInclusive;
        limits.namesRange = row.namesRange;
        link->SetLimits(limits);
        m_Links.push_back(std::move(link));
    }
}

void TbqConfigLinkSet::TransferFromControls()
{
    // A refused entry does not stop the loop: its message is shown, its previous value stored, and
    // the next link follows.
    for (const auto& link : m_Links)
        link->TransferFromControl(true, true, false);
}

TbqConfigControlLink* TbqConfigLinkSet::FindInvalidLink(wxString& error) const
{
    for (const auto& link : m_Links)
        if (!link->IsValid(error))
            return link.get();
    return nullptr;
}
