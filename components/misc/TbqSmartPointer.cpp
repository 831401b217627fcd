// The process-wide lock of shared-pointer counts.
#include "TbqSmartPointer.h"

#include "TvkException.h"

#include <cstdio>
#include <cstdlib>

TbqSpinWord& SmartPointerLock()
{
    static TbqSpinWord word{0};
    return word;
}

void AbortOnBrokenCount(const char* expression, const char* header, int line)
{
    const wxString message = FormatAssertionFailure(expression, header, line);
    std::fprintf(stderr, "%s\n", message.utf8_str().data());
    std::abort();
}
