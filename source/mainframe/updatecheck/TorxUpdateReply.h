// What the update server's reply says, and when an automatic check is due.
#pragma once

#include <wx/string.h>

// The update check's state as the frame keeps it.
enum TorxUpdateState : int
{
    UpdateStateNone = 0,
    UpdateStateRunning,
    UpdateStateCurrent,
    UpdateStateAvailable,
    UpdateStateFailed,
};

struct TorxUpdateReply
{
    TorxUpdateState state = UpdateStateFailed;
    // Only with UpdateStateAvailable.
    int versionNumber = 0;
    wxString versionText;
};

// The reply's status and body: only status 200 with "action=checkversionresponse" and a whole
// "hasupdate" is an answer; an update also needs whole "versionnum" and "time". Anything else
// is a failed check.
TorxUpdateReply EvaluateUpdateReply(int status, const wxString& body);

struct TorxAutomaticCheck
{
    bool check = false;
    // The day is stored as the last automatic check.
    bool storeToday = false;
};

// At most one automatic check in seven days: due when allowed and at least seven days passed
// since previousDay; a clock that went back only restarts the count.
TorxAutomaticCheck DecideAutomaticCheck(bool allowed, int today, int previousDay);
