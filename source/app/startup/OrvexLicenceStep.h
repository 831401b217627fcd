// The licence step of start-up: which starts ask for the licence and what an answer stores.
#pragma once

#include "OrvexCommandLine.h"
#include "TorxOptionDefaults.h"

class TbqConfig;

// The licence is accepted per program version: an accepted lower version asks again.
inline constexpr int kLicenceVersion = kProgramVersionNumber;
// The option that keeps the version the user accepted (Int, 0 until accepted).
inline constexpr char kLicenceAcceptedOption[] = "LicenseAcceptedVersion";

// Whether a start in this mode asks: only one with windows (normal, help viewer, the batch
// stitcher's window) whose user has not accepted this version yet. The console stitch, the
// batch stitcher's console host and the crash report never ask.
bool LicenceMustBeAsked(OrvexMode mode, bool windowed, TbqConfig& config);

// Runs the step after start-up stage 11: asks through ask where LicenceMustBeAsked says so.
// Acceptance is stored at once; false when the user declined (nothing stored, start-up ends).
bool PassLicenceStep(OrvexMode mode, bool windowed, TbqConfig& config, bool (*ask)());
