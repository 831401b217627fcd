// The live project's reactions, by which it keeps its derived values consistent.
#include "TorxProject.h"

void TorxProject::ReactToStructureEvent(int, int, int)
{
}

void TorxProject::ReactToFieldChange(const void*)
{
}
