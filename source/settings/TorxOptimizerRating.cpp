// The optimiser result's levels, words and colours.
#include "TorxOptimizerRating.h"

#include "TorxProject.h"
#include "TorxTranslateUtf8.h"

#include <array>

namespace
{
// Turns the control points' distances into one mean value, that value into a level, word and
// colour, and the rating into HTML text. The table runs from best to worst, and the search depends
// on its thresholds rising.
struct Level
{
    double below;
    const char* word;
    const char* colour;
};

// The last entry's 0 is never compared: the search stops on reaching it.
constexpr std::array<Level, 7> kLevels{{{0.4, "棒极了！", "#008000"},
                                        {2, "很好", "#008000"},
                                        {6, "好的", "#008000"},
                                        {10, "不差", "#c04000"},
                                        {20, "不好", "#c04000"},
                                        {100, "差的", "#c00000"},
                                        {0, "差极了！", "#c00000"}}};
}

TorxOptimizerRating RateOptimizerResult(double value)
{
    // For 6, the tests against 0.4, 2 and 6 fail and 6 < 10 holds, which gives level 3.
    int level = 0;
    // A NaN is below no threshold and so falls to the last level.
    while (level + 1 < static_cast<int>(kLevels.size()) && !(value < kLevels[level].below))
        ++level;
    return {level, TranslateUtf8(kLevels[level].word), kLevels[level].colour};
}

wxString FormatOptimizerRating(const TorxOptimizerRating& rating)
{
    return wxString::Format("<font color=\"%s\">%s</font>", rating.colour, rating.word);
}

double MeasureOptimizerResult(TorxProject& project)
{
    TbqReadLocker lock(&project);
    double sum = 0;
    int count = 0;
    for (const auto& point : project.controlPoints)
    {
        // A negative distance stands for an unknown one and would pull the mean down.
        if (!point->active || point->distance < 0)
            continue;
        sum += point->distance;
        ++count;
    }
    // The test on count avoids dividing by zero when no point qualified.
    return count ? sum / count : 0;
}
