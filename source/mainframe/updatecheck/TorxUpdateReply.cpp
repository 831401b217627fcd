// What the update server's reply says, and when an automatic check is due.
#include "TorxUpdateReply.h"

#include "TbqWebEncoding.h"
#include "TbqWindowUtilities.h"

#include <map>

namespace
{
constexpr int kHttpOk = 200;
constexpr int kDaysBetweenChecks = 7;

// A missing key reads as empty text, which is no number.
bool ReadNumber(const std::map<wxString, wxString>& pairs, const char* key, int& value)
{
    const auto found = pairs.find(key);
    return found != pairs.end() && ParseWholeInteger(found->second, value);
}
} // namespace

TorxUpdateReply EvaluateUpdateReply(int status, const wxString& body)
{
    TorxUpdateReply reply;
    if (status != kHttpOk)
        return reply;
    std::map<wxString, wxString> pairs;
    ParseQueryString(body, pairs);
    int hasUpdate = 0;
    if (pairs["action"] != "checkversionresponse" || !ReadNumber(pairs, "hasupdate", hasUpdate))
        return reply;
    if (hasUpdate == 0)
    {
        reply.state = UpdateStateCurrent;
        return reply;
    }
    int time = 0;
    if (!ReadNumber(pairs, "versionnum", reply.versionNumber) || !ReadNumber(pairs, "time", time))
    {
        reply.versionNumber = 0;
        return reply;
    }
    reply.versionText = pairs["versiontxt"];
    reply.state = UpdateStateAvailable;
    return reply;
}

TorxAutomaticCheck DecideAutomaticCheck(bool allowed, int today, int previousDay)
{
    if (!allowed)
        return {};
    // Subtracting in 64 bits: a stored day far out of range must not wrap into "due".
    const long long days = static_cast<long long>(today) - previousDay;
    if (days >= kDaysBetweenChecks)
        return {true, true};
    if (days < 0)
        return {false, true};
    return {};
}
