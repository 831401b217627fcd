// What a long operation of the foundation reports its progress to.
#pragma once

// The foundation lies below the progress component, so its operations (the process
// runner) report through this interface; the multi-level progress object implements it.
class TvkProgressReceiver
{
public:
    virtual ~TvkProgressReceiver() = default;

    // Opens a nested level; every Push is matched by one Pop, also on error paths.
    virtual void Push() = 0;
    // Closes the innermost level; never throws.
    virtual void Pop() = 0;
    // The work now starting ends at percent of the innermost level; throws TvkAbort
    // when the user cancelled.
    virtual void StepTo(double percent) = 0;
    // Throws TvkAbort when the user cancelled.
    virtual void CheckAbort(bool force = false) = 0;
};
