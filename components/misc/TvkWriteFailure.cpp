/*
 * Reports a failed write as a TvkException; just the lead-in goes through translation here, not
 * the path.
 */
#include "TvkWriteFailure.h"

#include "TvkException.h"
#include "TvkTranslation.h"

void ThrowWriteFailed(const wxString& path, int code)
{
    throw TvkException(TranslateText(wxString::FromUTF8("未能写入到文件:\n")) + path + ": " + GetErrorCodeText(code));
}
