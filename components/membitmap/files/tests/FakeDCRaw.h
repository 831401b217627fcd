// A stand-in dcraw for the tests: a shell script in a private folder, installed with
// SetDCRawPath for the test's scope, and a progress object that cancels at a chosen wait.
#pragma once

#include "FileTestSupport.h"
#include "TvkDCRaw.h"
#include "TvkMultiLevelProgress.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>

class FakeDCRaw
{
public:
    // body runs under /bin/sh with the arguments dcraw would get; the folder is its current one too.
    explicit FakeDCRaw(const std::string& body)
    {
        Rewrite(body);
        SetDCRawPath(folder.Path("dcraw"));
    }
    ~FakeDCRaw() { SetDCRawPath(wxString()); }
    FakeDCRaw(const FakeDCRaw&) = delete;
    FakeDCRaw& operator=(const FakeDCRaw&) = delete;

    void Rewrite(const std::string& body)
    {
        WriteBytes(folder.Native("dcraw"), "#!/bin/sh\ncd '" + folder.Native() + "'\n" + body + "\n");
        chmod(folder.Native("dcraw").c_str(), 0755);
    }

    TemporaryFolder folder;
};

// A progress object that cancels at its k-th abort check (a StepTo checks too), counting
// only once started says so.
class CancelAtCheck : public TvkMultiLevelProgress
{
public:
    CancelAtCheck(int check, std::function<bool()> started) : m_Remaining(check), m_Started(std::move(started))
    {
        SetPumpMessages(false);
    }

    void CheckAbort(bool force) override
    {
        if (m_Started() && --m_Remaining == 0)
            throw TvkAbort();
        TvkMultiLevelProgress::CheckAbort(force);
    }
    int ChecksLeft() const { return m_Remaining; }

private:
    int m_Remaining;
    std::function<bool()> m_Started;
};
