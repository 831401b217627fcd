// A command line the program cannot run: the process ends with exit status 2.
#pragma once

#include "TvkException.h"

class OrvexUsageError : public TvkException
{
public:
    using TvkException::TvkException;
};
