// Records the web pages the program would open instead of starting a browser.
#pragma once

#include "TbqWebPageOpener.h"

#include <vector>

class WebPageRecorder
{
public:
    WebPageRecorder()
        : m_Previous(SetWebPageOpener([this](const wxString& address) { m_Opened.push_back(address); }))
    {
    }
    ~WebPageRecorder() { SetWebPageOpener(m_Previous); }
    WebPageRecorder(const WebPageRecorder&) = delete;
    WebPageRecorder& operator=(const WebPageRecorder&) = delete;

    const std::vector<wxString>& Opened() const { return m_Opened; }

private:
    std::vector<wxString> m_Opened;
    TbqWebPageOpener m_Previous;
};
