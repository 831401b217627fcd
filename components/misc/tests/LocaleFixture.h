// Runs a test under each of the C locale and a locale whose decimal separator is ','.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

// Switches the whole process to the locale named by the test parameter and puts the earlier one
// back afterwards.
class LocaleTest : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The returned pointer refers to storage that a later setlocale call may overwrite, so the
        // name is copied before the switch.
        m_Previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << "locale " << GetParam() << " is not installed (scripts/install-deps.sh adds it)";
    }
    // Runs after a skipped SetUp as well.
    void TearDown() override { std::setlocale(LC_ALL, m_Previous.c_str()); }

private:
    std::string m_Previous;
};

#define INSTANTIATE_LOCALE_TEST(Fixture)                                                             \
    INSTANTIATE_TEST_SUITE_P(Locales, Fixture, testing::Values("C", "de_DE.UTF-8"), [](const auto& info) { \
        return std::string(info.param[0] == 'C' ? "C" : "de_DE");                                    \
    })
