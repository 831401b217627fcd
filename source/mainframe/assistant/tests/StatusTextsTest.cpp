// The two status texts from the facts they are made of: which paragraphs appear, in which order,
// and the numbers put into them.
#include "StatusTexts.h"
#include "TorxAssistantStatus.h"
#include "TorxExposureStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace statustexts;

TEST(AssistantStatusText, ParagraphsFollowTheFactsInTheirOrder)
{
    struct Case
    {
        TorxAssistantFacts facts;
        std::string expected;
    };
    // {control points, missing, suspicious, optimise}
    const Case cases[] = {
        {{false, false, false, false}, ""},
        {{true, false, false, false}, kPreview},
        {{true, false, false, true}, kOptimise},
        {{false, true, false, false}, kMissing},
        {{true, true, false, false}, kMissing},
        {{true, true, false, true}, kMissing + kGap + kOptimise},
        {{true, false, true, false}, kSuspicious + kGap + kPreview},
        {{true, false, true, true}, kSuspicious + kGap + kOptimise},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(BuildAssistantStatusText(c.facts).utf8_string(), c.expected)
            << c.facts.controlPoints << c.facts.missing << c.facts.suspicious << c.facts.optimise;
    }
}

TEST(ExposureStatusText, SourcesModeAndBracketsChooseTheText)
{
    struct Case
    {
        const char* name;
        TorxExposureFacts facts;
        std::string expected;
    };
    // {images, HDR mode, some linked, HDR source, LDR source, exposure known, levels, bracket set, period}
    const Case cases[] = {
        {"no images", {0, true, false, false, true, true, 3, 3, 3}, ""},
        {"mixed sources", {4, false, false, true, true, true, 2, 0, 0}, kMixedSources},
        {"mixed sources in HDR mode", {4, true, false, true, true, true, 2, 0, 0}, kMixedSources},
        {"HDR sources", {4, false, false, true, false, false, 1, 0, 0}, kHdrSources},
        {"HDR sources in HDR mode", {4, true, false, true, false, false, 1, 0, 0}, ""},
        {"LDR sources", {6, false, false, false, true, true, 3, 3, 3}, ""},
        {"no exposure data", {4, true, false, false, true, false, 1, 0, 0}, kNoExposure},
        {"one exposure", {4, true, false, false, true, true, 1, 0, 0}, kSameExposure},
        {"two sets of three", {6, true, false, false, true, true, 3, 3, 3}, BracketSets(2, 3) + kUnlinked},
        {"two linked sets of three", {6, true, true, false, true, true, 3, 3, 3}, BracketSets(2, 3) + kLinked},
        {"three sets of two", {6, true, false, false, true, true, 2, 2, 2}, BracketSets(3, 2) + kUnlinked},
        {"levels without sets", {4, true, false, false, true, true, 3, 0, 0}, ExposureLevels(3)},
        {"levels that repeat", {4, true, false, false, true, true, 2, 0, 2}, ExposureLevels(2) + kAutoExposure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildExposureStatusText(c.facts).utf8_string(), c.expected) << c.name;
}
} // namespace
