// The one place that reads the program's own path to the source tree (see TestPaths.h).
#include "TestPaths.h"

const char testpaths::kToSource[] = ORVEX_TEST_TO_SOURCE;
