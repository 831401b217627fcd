// The project assistant's status text: what the project still lacks, read from the project and
// its statistics, and the HTML that says it with its links.
#pragma once

#include <wx/string.h>

class TorxProject;
class TorxProjectStats;

struct TorxAssistantFacts
{
    // At least one control point.
    bool controlPoints = false;
    // Generation ran, yet of two or more images some are joined to the rest by no point.
    bool missing = false;
    // Not missing, but some point lies more than 20 pixels from where the optimiser puts it.
    bool suspicious = false;
    // Points exist and the project was not optimised since they changed.
    bool optimise = false;

    bool operator==(const TorxAssistantFacts&) const = default;
};

// Under the project's read lock; the statistics are asked through their own lock.
TorxAssistantFacts ReadAssistantFacts(TorxProject& project, TorxProjectStats& stats);
// Empty when there is nothing to say; the paragraphs are translated and apart by a blank line.
wxString BuildAssistantStatusText(const TorxAssistantFacts& facts);
