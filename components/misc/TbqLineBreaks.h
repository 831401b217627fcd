// Where a line of text may break besides at white space. Chinese (and Japanese and Korean)
// writing has no spaces between words: a line may break between two of its characters and
// next to them, while a run of Latin letters, digits and their punctuation stays whole.
#pragma once

#include <wx/string.h>

// Whether a line may end after before and the next begin with after, neither of them white
// space: one of the two is a CJK character, before is no opening bracket or quote and after
// no closing bracket, quote or punctuation that must not begin a line ("，", "。", ")", ...),
// neither is a no-break space or joiner, and after is no combining mark.
bool MayBreakBetween(wxUniChar before, wxUniChar after);
