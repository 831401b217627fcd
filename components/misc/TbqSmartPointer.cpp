// The process-wide lock of shared-pointer counts.
#include "TbqSmartPointer.h"

TbqSpinWord& SmartPointerLock()
{
    static TbqSpinWord word{0};
    return word;
}
