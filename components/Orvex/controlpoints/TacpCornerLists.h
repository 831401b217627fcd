// Thinning of corner lists: corners alike to another of the same image, and random surplus.
#pragma once

#include "TacpCorner.h"
#include "TbqRandom.h"

#include <memory>
#include <vector>

using TacpCornerList = std::vector<std::unique_ptr<TacpCorner>>;

// Removes both members of every near-identical pair (descriptor distance below distance x
// 32767), taking pairs in list order; a third corner alike to both survives when its partners
// went first. The others keep their order. The pairs are compared on the calling thread and
// threads - 1 of the shared row-band workers; the result does not depend on threads.
void RemoveSelfAmbiguousCorners(TacpCornerList& corners, float distance, int threads = 1);

// Removes elements drawn with RandomInt until at most n remain; later ones shift down.
// Owned corners are deleted with their slot.
template <class T>
void RemoveRandomElements(std::vector<T>& list, int n)
{
    while (static_cast<int>(list.size()) > n)
        list.erase(list.begin() + RandomInt(static_cast<int>(list.size())));
}
