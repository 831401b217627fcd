// Every difference between the Panorama Tools library Weftmaker was written for and
// libpano13: the functions it declares but leaves to the program, the slot size, the
// program's own folder and the message and progress hooks.
#pragma once

#include "PanoLibrary.h"

#include <string>

namespace weft
{
// The longest path a slot holds, its terminating zero not counted.
constexpr std::size_t kMaxPathLength = sizeof(fullPath::name) - 1;

// Fills the slot; false when the text is empty, holds a zero byte or does not fit.
bool ToSlot(fullPath& slot, const std::string& path);

// The format word at the start of a panorama name text and the viewer options behind it.
// libpano13's nextWord steps over one character before the word, so the text gets a lead.
void SplitFormatText(const std::string& text, std::string& word, std::string& options);

// The folder of the running program with its closing '/', from /proc/self/exe; empty when unknown.
std::string ProgramFolder();

// Shows one of Weftmaker's own failures through the library's error hook; the text is never
// used as a format.
void ShowError(const std::string& message);

// Installs the message and progress hooks: one bounded line each on standard error, progress
// lines left out when quiet.
void InstallHooks(bool quiet);
// True once ShowError reported a failure. The library's own messages go through the same hook
// but do not count: it also speaks when all is well ("Feathering is ignored. Use PTmasker" for
// a script with a feather width), and every failure of a library call that matters is
// reported by Weftmaker itself.
bool FailureShown();
// Tests see every progress call after the display; a result of 0 answers "cancel".
using ProgressObserver = int (*)(int command, const char* argument);
void SetProgressObserver(ProgressObserver observer);
void ResetFailureShown();
}

extern "C" {
// Declared by the library but defined by the program.
int readImage(Image* image, fullPath* file);
int writeImage(Image* image, fullPath* file);
int makeTempPath(fullPath* path);
}
