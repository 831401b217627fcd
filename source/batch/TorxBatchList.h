// The batch list file: a batch stitcher queue stored as XML ("orxbatch").
#pragma once

#include "TorxBatchListItem.h"

#include <wx/string.h>

#include <string>
#include <vector>

using TorxBatchJobs = std::vector<TorxBatchQueue::Item>;

// The file's bytes for the queue, as wxXmlDocument saves them with an indentation of 4. A
// file name that XML 1.0 cannot hold throws "不能打开文件 %s 写入" with path.
std::string FormatBatchList(const TorxBatchQueue& queue, const wxString& path);
// Replaces the file atomically; every failure throws "不能打开文件 %s 写入".
void SaveBatchList(const TorxBatchQueue& queue, const wxString& path);

// The jobs a file holds. Anything but a readable batch list of at most 16 MiB without a
// document type throws "文件被破坏:\n" + path.
TorxBatchJobs ReadBatchList(const wxString& path);
// The same for the file's bytes; path only names the file in the message.
TorxBatchJobs ParseBatchList(const std::string& bytes, const wxString& path);
// Replaces the queue's content with the jobs: one removal over the old jobs, when there were
// any, then one insertion.
void ReplaceJobs(TorxBatchQueue& queue, const TorxBatchJobs& jobs);
// ReadBatchList and ReplaceJobs: a bad file leaves the queue as it was.
void LoadBatchList(TorxBatchQueue& queue, const wxString& path);
// One queued job per path at the end, in order.
void AppendProjectFiles(TorxBatchQueue& queue, const std::vector<wxString>& paths);
[[noreturn]] void ThrowCorruptBatchList(const wxString& path);
