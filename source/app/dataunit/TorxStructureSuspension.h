// Edits of a project that announce themselves as one rebuild at the end.
#pragma once

#include "TorxProject.h"

// Runs edit between a suspend and a resume of the project's structure notifications, also
// when edit throws.
template <typename Edit>
void WithStructureNotificationsSuspended(TorxProject& project, Edit edit)
{
    project.SuspendStructureNotifications();
    try
    {
        edit();
    }
    catch (...)
    {
        project.ResumeStructureNotifications();
        throw;
    }
    project.ResumeStructureNotifications();
}
