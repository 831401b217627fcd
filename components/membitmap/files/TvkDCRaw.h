// Raw camera files, read by running the outside program dcraw: which files are raw, the
// decoded image, the embedded preview and the shooting information.
#pragma once

#include <wx/string.h>

class TvkMemBitmap;
class TvkMultiLevelProgress;
struct TvkRawFileInfo;

// The program the application ships with, set once at start-up before any file is read. A
// name without '/' is looked up on PATH when it runs.
void SetDCRawPath(const wxString& path);
// "未能找到 dcraw 应用程序，需要 RAW 文件支持" when no program is set, the same followed by
// ":\n" and the path when it cannot be found. Every run checks it first.
void CheckDCRawPath();

wxString GetRawFileExtensions();
// By the extension of the path, in any case.
bool IsRawFile(const wxString& path);

// The progress object may be null in every call.
// Decodes the file into a 3-channel RGB bitmap of 16-bit samples (linear, sRGB primaries,
// the camera's white balance), or 8-bit ones with to8Bit.
void LoadRawFile(TvkMultiLevelProgress* progress, const wxString& path, TvkMemBitmap& bitmap, bool to8Bit);
// The preview the camera embedded: the thumbnail in its EXIF data when there is one, else the
// whole preview image. A preview cut at the 10,000,000-byte limit is never decoded.
void ExtractRawThumbnail(TvkMultiLevelProgress* progress, const wxString& path, TvkMemBitmap& bitmap);
// Clears the record, then fills what dcraw reports.
void GetRawFileInfo(const wxString& path, TvkRawFileInfo& info);
