// The spin lock of reference counts.
#include "TbqSpinLock.h"

#include <thread>

void AcquireSpinLock(TbqSpinWord& word)
{
    while (word.exchange(1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void ReleaseSpinLock(TbqSpinWord& word)
{
    word.exchange(0, std::memory_order_release);
}
