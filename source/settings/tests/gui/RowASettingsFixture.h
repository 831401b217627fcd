// The settings dialogs' window tests: the rowA example opened in a data unit of a private
// configuration, over a shown top frame.
#pragma once

#include "DialogTestSupport.h"
#include "RowAExampleCopy.h"
#include "Screenshot.h"

#include <optional>

class RowASettingsFixture : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (IsSkipped())
            return;
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        oracle::CopyRowAExample(m_Folder.Native("rowA"));
        m_Unit->OpenProject(m_Folder.Path("rowA/rowA.orp"), false);
        m_Top.emplace();
    }

    void TearDown() override
    {
        m_Top.reset();
        DialogFixture::TearDown();
    }

    TorxProject& Project() { return m_Unit->GetProject(); }

    std::optional<ScopedTopFrame> m_Top;
};
