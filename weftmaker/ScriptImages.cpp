// Image names from the script.
#include "ScriptImages.h"

#include "PathRules.h"
#include "ScriptText.h"
#include "TemporaryFiles.h"
#include "pt_compat.h"

namespace weft
{
namespace
{
std::string ImagePath(const std::string& script, const std::string& name)
{
    // An empty name counts as relative and yields the script's folder with its slash: "work/a.txt"
    // gives "work/".
    return !name.empty() && name[0] == '/' ? name : ReplaceFileName(script, name);
}

bool AddImage(Invocation& invocation, const char* name)
{
    fullPath slot;
    // The joined path has to pass ToSlot before it enters the list, so a refused one ends the run
    // here and not in a later stage.
    if (!ToSlot(slot, ImagePath(invocation.script, name)))
    {
        ShowError("Syntax error: Not a valid pathname");
        return false;
    }
    invocation.images.push_back(slot.name);
    return true;
}

// The parser's list of images; false when it found none.
bool FromParsedScript(Invocation& invocation, char* text, bool& valid)
{
    AlignInfo info = {};
    // On this return valid is still true, which tells ImagesFromScript to try the image lines
    // instead.
    if (ParseScript(text, &info) != 0)
        return false;
    // Stops at the first refused name; AddImage has already shown the message.
    for (int i = 0; i < info.numIm && valid; ++i)
        valid = AddImage(invocation, info.im[i].name);
    DisposeAlignInfo(&info);
    // A refused first name leaves the list empty, so this gives false with valid false as well.
    // The caller has to test valid after either result.
    return !invocation.images.empty();
}

// The image lines one by one, through a temporary copy of the script.
bool FromImageLines(Invocation& invocation, char* text, int lines)
{
    const std::string copy = WriteScriptCopy(invocation.script, text);
    if (copy.empty())
        return false;
    bool valid = true;
    for (int i = 0; i < lines && valid; ++i)
    {
        const AdjustPtr record = ReadAdjust(copy);
        if (!record)
        {
            ShowError("Could not read Scriptfile");
            valid = false;
        }
        else
            valid = AddImage(invocation, record->im.name);
    }
    // Reached after a failed line too, so the copy never outlives the loop.
    DeleteTemporary(copy);
    return valid;
}
}

std::optional<int> ImagesFromScript(Invocation& invocation)
{
    // Images already in the list win, and the script is not even loaded for its names.
    if (!invocation.images.empty())
        return std::nullopt;
    const ScriptTextPtr text = LoadScriptText(invocation.script);
    if (!text)
    {
        ShowError("Could not load script.");
        return kFailureExitCode;
    }
    bool valid = true;
    if (FromParsedScript(invocation, text.get(), valid))
        return valid ? std::nullopt : std::optional<int>(kFailureExitCode);
    // Without this test a refused first name would fall through to the image lines and be tried a
    // second time.
    if (!valid)
        return kFailureExitCode;
    // The count of 'o' lines sets how many records are asked for, so a null record within it is an
    // error and not the end of the list.
    const int lines = numLines(text.get(), 'o');
    if (lines == 0)
    {
        ShowError("No Input Images");
        return kFailureExitCode;
    }
    if (!FromImageLines(invocation, text.get(), lines))
        return kFailureExitCode;
    return std::nullopt;
}
}
