// The batch list file: a batch stitcher queue stored as XML ("orxbatch").
#include "TorxBatchList.h"

#include "TbqConfigFile.h"
#include "TbqTextFiles.h"
#include "Tvk64BitStream.h"
#include "TvkException.h"
#include "TvkReplacingFile.h"
#include "TvkTranslation.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <algorithm>

namespace
{
constexpr std::size_t kMaxFileBytes = 16u << 20;
// Elements under the root are skipped whatever they hold; this bounds their nesting.
constexpr int kMaxElementDepth = 64;

const char kRoot[] = "OrvexBatchList";
const char kJob[] = "方案";
const char kFileName[] = "FileName";
const char kEnabled[] = "启用";
const char kDeleteWhenDone[] = "DeleteWhenDone";

// The literals are UTF-8, whereas wxString's plain conversion from char* goes by the current
// locale and could garble the Chinese names.
wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

[[noreturn]] void ThrowCannotWrite(const wxString& path)
{
    throw TvkException(wxString::Format(TranslateText(Utf8("不能打开文件 %s 写入")), path));
}

// The characters of XML 1.0; the writer would put any other into the file as it is.
bool IsXmlChar(wxUniChar ch)
{
    // Leaves out the control characters other than tab, line feed and carriage return, the
    // surrogates D800 to DFFF, and FFFE and FFFF.
    const auto c = ch.GetValue();
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

const char* Flag(bool on)
{
    return on ? "true" : "false";
}
}

std::string FormatBatchList(const TorxBatchQueue& queue, const wxString& path)
{
    // The document owns the root from SetRoot on, and the root owns the elements inserted below,
    // so a throw further down frees them all.
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, kRoot);
    wxXmlDocument document;
    document.SetRoot(root);
    document.SetFileEncoding("utf-8");
    // Each element goes after the last one, without walking the children again.
    wxXmlNode* last = nullptr;
    for (int i = 0; i < queue.NumElements(); ++i)
    {
        const TorxBatchListItem& job = *queue.Get(i);
        // One name that cannot be stored refuses the whole list; no list is written with a job
        // missing.
        if (!std::all_of(job.fileName.begin(), job.fileName.end(), IsXmlChar))
            ThrowCannotWrite(path);
        auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, Utf8(kJob));
        element->AddAttribute(kFileName, job.fileName);
        // Only Done is written as false. A Failed job is stored like a Queued one and is queued
        // again when the list is loaded.
        element->AddAttribute(Utf8(kEnabled), Flag(job.state != TorxBatchListItem::Done));
        element->AddAttribute(kDeleteWhenDone, Flag(job.deleteWhenDone));
        // last is null for the first job, which puts the element at the front of the root's
        // children.
        root->InsertChildAfter(element, last);
        last = element;
    }
    wxMemoryOutputStream output;
    if (!document.Save(output, 4))
        ThrowCannotWrite(path);
    std::string bytes(output.GetSize(), '\0');
    output.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void SaveBatchList(const TorxBatchQueue& queue, const wxString& path)
{
    // The bytes are complete before the file is touched, so a name that is refused here leaves an
    // existing list as it was.
    const std::string bytes = FormatBatchList(queue, path);
    try
    {
        WriteReplacingFile(path, [&](Tvk64BitStream& stream) {
            if (stream.Write(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
                ThrowCannotWrite(path);
        });
    }
    catch (const TvkException&)
    {
        // Replaces whatever the writing reported, the short write above included, by the one
        // message that names the list file.
        ThrowCannotWrite(path);
    }
}

TorxBatchJobs ReadBatchList(const wxString& path)
{
    std::string bytes;
    try
    {
        bytes = ReadTextFileBytes(path);
    }
    catch (const TvkException&)
    {
        // A file that cannot be read gets the same message as one with bad content, so callers
        // have a single failure to handle.
        ThrowCorruptBatchList(path);
    }
    return ParseBatchList(bytes, path);
}

TorxBatchJobs ParseBatchList(const std::string& bytes, const wxString& path)
{
    // Both limits are checked on the raw bytes, before the parser builds a tree from them.
    if (bytes.size() > kMaxFileBytes || !XmlMarkupIsBounded(bytes, kMaxElementDepth))
        ThrowCorruptBatchList(path);
    wxXmlDocument document;
    {
        // A parse failure is the corrupt file below; wx's own log line would only repeat it.
        wxLogNull quiet;
        wxMemoryInputStream input(bytes.data(), bytes.size());
        if (!document.Load(input, "UTF-8") || !document.GetRoot() || document.GetRoot()->GetName() != kRoot)
            ThrowCorruptBatchList(path);
    }
    TorxBatchJobs jobs;
    for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext())
    {
        // Text, comments and elements of other names are passed over without an error.
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != Utf8(kJob))
            continue;
        TorxBatchQueue::Item job(new TorxBatchListItem);
        // A job without a file could never run: its start would fail the controller's checks.
        if (!child->GetAttribute(kFileName, &job->fileName) || job->fileName.empty())
            ThrowCorruptBatchList(path);
        // A missing attribute counts as "true", so the job is queued. The comparison is exact:
        // "True" or "1" makes the job Done.
        job->state = child->GetAttribute(Utf8(kEnabled), "true") == "true" ? TorxBatchListItem::Queued
                                                                          : TorxBatchListItem::Done;
        // Here a missing attribute counts as off, so a project file is deleted only when the list
        // says exactly "true".
        job->deleteWhenDone = child->GetAttribute(kDeleteWhenDone, wxString()) == "true";
        jobs.push_back(job);
    }
    return jobs;
}

void ReplaceJobs(TorxBatchQueue& queue, const TorxBatchJobs& jobs)
{
    if (queue.NumElements() > 0)
        queue.Remove(0, queue.NumElements());
    queue.InsertRange(0, jobs);
}

void LoadBatchList(TorxBatchQueue& queue, const wxString& path)
{
    // The argument is evaluated first: when reading or parsing throws, ReplaceJobs has not begun
    // to empty the queue.
    ReplaceJobs(queue, ReadBatchList(path));
}

void AppendProjectFiles(TorxBatchQueue& queue, const std::vector<wxString>& paths)
{
    TorxBatchJobs jobs;
    for (const wxString& path : paths)
    {
        TorxBatchQueue::Item job(new TorxBatchListItem);
        job->fileName = path;
        jobs.push_back(job);
    }
    // The jobs are collected first and inserted together, so the queue changes once however many
    // paths there are.
    queue.InsertRange(queue.NumElements(), jobs);
}

void ThrowCorruptBatchList(const wxString& path)
{
    throw TvkException(Utf8("文件被破坏:\n") + path);
}
