// The licence step: which starts ask, over stores that hold no answer, an older version's
// answer or this version's; what an acceptance and a refusal leave in the options file.
#include "DataUnitTestSupport.h"
#include "OrvexLicenceStep.h"
#include "TbqConfig.h"

#include <optional>
#include <string>

namespace
{
int g_Asked = 0;
bool g_Answer = false;

bool CountedAnswer()
{
    ++g_Asked;
    return g_Answer;
}

struct StartKind
{
    const char* name;
    OrvexMode mode;
    bool windowed;
    bool asksUnlessAccepted;
};

constexpr StartKind kStartKinds[] = {
    {"normal", OrvexMode::Normal, true, true},
    {"help viewer", OrvexMode::HelpViewer, true, true},
    {"batch stitcher window", OrvexMode::BatchStitcher, true, true},
    {"console stitch", OrvexMode::ConsoleStitch, false, false},
    {"batch stitcher console host", OrvexMode::BatchStitcher, false, false},
    {"crash report", OrvexMode::CrashReport, true, false},
};

class LicenceStepTest : public DataUnitFixture
{
protected:
    // The accepted version the options file holds; unset when it holds none.
    std::optional<int> StoredAnswer()
    {
        const TbqConfigValues values = ReadStore();
        const auto found = values.find(kLicenceAcceptedOption);
        if (found == values.end())
            return std::nullopt;
        return found->second.AsInt();
    }
};

TEST_F(LicenceStepTest, AsksOnlyWindowedStartsWithoutThisVersionsAnswer)
{
    const std::optional<int> storedAnswers[] = {std::nullopt, 80302, 80303};
    for (const StartKind& kind : kStartKinds)
    {
        for (const std::optional<int>& stored : storedAnswers)
        {
            for (const bool accept : {true, false})
            {
                SCOPED_TRACE(std::string(kind.name) + ", stored " + (stored ? std::to_string(*stored) : "none") +
                             (accept ? ", accepted" : ", declined"));
                TbqConfigValues options;
                if (stored)
                    options[kLicenceAcceptedOption] = *stored;
                const auto unit = MakeDataUnitOver(options);
                const bool asks = kind.asksUnlessAccepted && stored.value_or(0) < kLicenceVersion;
                EXPECT_EQ(LicenceMustBeAsked(kind.mode, kind.windowed, unit->GetConfig()), asks);
                g_Asked = 0;
                g_Answer = accept;
                const bool goesOn = PassLicenceStep(kind.mode, kind.windowed, unit->GetConfig(), &CountedAnswer);
                EXPECT_EQ(g_Asked, asks ? 1 : 0);
                EXPECT_EQ(goesOn, !asks || accept);
                // Only an acceptance stores, and it is in the file before the start goes on.
                EXPECT_EQ(StoredAnswer(), asks && accept ? std::optional<int>(kLicenceVersion) : stored);
            }
        }
    }
}
}
