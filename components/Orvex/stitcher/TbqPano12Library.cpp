/*
 * Loads the Panorama Tools library at run time, asks it for its features and version, and runs its
 * optimiser and its image correction. Calls into it look up an export with GetFunction and cast it
 * to the type from the library's headers, or to a local type where those lack it. One process-wide
 * lock is held from lookup to the end of the call, so that Unload on another thread cannot remove
 * the code in between. Images travel as TbqPano12Image records, and pixels the library allocates
 * go back to it through FreeLibraryData.
 */
#include "TbqPano12Library.h"

#include "TbqFileVersionInfo.h"
#include "TbqLocalText.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkTranslation.h"

#include <wx/log.h>

#include <cstring>
#include <string>

#include <signal.h>

namespace
{
// The library's exports that its headers do not declare.
using SetWindowOwnerFunction = void(void*);

// mode bits of a transformation: run with the supplied preferences, the library may resize the
// destination, and (correction) only pixels with alpha count.
constexpr int kRunWithData = _usedata;
constexpr int kRunWithStoredSettings = _useprefs;
constexpr int kHostCanResize = _hostCanResize;
constexpr int kHonourAlpha = _honor_valid;

constexpr int kCorrectionMagic = 20;
constexpr int kAdjustMagic = 50;
constexpr int kStitchingMagic = 70;
constexpr int kRunScript = _runOptimizer | _useScript;

bool LoadQuietly(wxDynamicLibrary& library, const wxString& file)
{
    wxLogNull noLog;
    // wxDL_NOW resolves the library's symbols at once, so an unresolved one fails here and not in
    // a later call; wxDL_VERBATIM takes the file name as given, without adding an extension.
    return library.Load(file, wxDL_NOW | wxDL_VERBATIM | wxDL_QUIET);
}

// The optimiser points the interrupt signal at a handler inside the library and leaves it
// there: once the library is unloaded, an interrupt would jump into code that is gone. The
// disposition found before the call is put back after it.
class InterruptSignalKeeper
{
public:
    // With a null new action, sigaction only reads the current disposition.
    InterruptSignalKeeper() : m_Saved(::sigaction(SIGINT, nullptr, &m_Previous) == 0) {}
    ~InterruptSignalKeeper()
    {
        if (m_Saved)
            ::sigaction(SIGINT, &m_Previous, nullptr);
    }
    InterruptSignalKeeper(const InterruptSignalKeeper&) = delete;
    InterruptSignalKeeper& operator=(const InterruptSignalKeeper&) = delete;

private:
    // Must stay declared before m_Saved: members are initialised in this order, and the
    // initialiser of m_Saved fills this one. The other way round, the empty braces would wipe the
    // saved disposition.
    struct sigaction m_Previous = {};
    const bool m_Saved;
};

// The version as the messages show it: "a.b.c.d" with one trailing ".0" removed.
wxString FormatShortVersion(std::uint64_t version)
{
    wxString text = FormatVersion(version);
    if (text.EndsWith(wxT(".0")))
        text.RemoveLast(2);
    return text;
}
} // namespace

std::recursive_mutex& GetPano12Lock()
{
    // Recursive because methods that hold the lock call others that take it again, such as
    // QueryFeatureString calling HasFeatureQueries and GetFunction.
    static std::recursive_mutex lock;
    return lock;
}

bool IsPano12Available(const wxString& libraryFile)
{
    std::lock_guard lock(GetPano12Lock());
    // Declared after the lock, so the trial load is also undone while the lock is held.
    wxDynamicLibrary library;
    return LoadQuietly(library, libraryFile);
}

bool IsAcceptedPano12Version(std::uint64_t version)
{
    const std::uint64_t ab = version >> 32;
    const std::uint64_t cd = version & 0xFFFFFFFFu;
    const std::uint64_t v27 = std::uint64_t{2} << 16 | 7;
    bool accepted = ab > v27 || (ab == v27 && cd >= (std::uint64_t{9} << 16)) ||
                    (version >> 16 == (v27 << 16) && (version & 0xFFFF) >= 9);
    // 2.8.0.1 to 2.8.4.x broke what Orvex relies on.
    const std::uint64_t firstBroken = ParseVersionString(wxT("2.8.0.1"));
    const std::uint64_t firstMended = ParseVersionString(wxT("2.8.5.0"));
    if (version >= firstBroken && version < firstMended)
        accepted = false;
    return accepted;
}

TbqPano12Library::TbqPano12Library(const wxString& libraryFile) : m_LibraryFile(libraryFile)
{
    Load();
}

TbqPano12Library::~TbqPano12Library()
{
    Unload();
}

void TbqPano12Library::Load()
{
    std::lock_guard lock(GetPano12Lock());
    // A repeated call keeps the loaded library; after Unload, a call loads it again.
    if (m_Library.IsLoaded())
        return;
    if (!LoadQuietly(m_Library, m_LibraryFile))
        throw TvkException(wxString::Format(TranslateText(wxT("未能加载全景图工具程序库(%s)"
                                                              "。\n\n或许全景图工具未被安装(正确地)。")),
                                            m_LibraryFile) +
                           TranslateText(wxT("\n\n请从 https://panotools.sourceforge.net/ "
                                             "下载并安装全景图工具。")));
}

void TbqPano12Library::Unload()
{
    std::lock_guard lock(GetPano12Lock());
    m_Library.Unload();
}

// Does not return null: a missing library or export throws. The pointer is valid only until
// Unload, so callers take the lock themselves before asking for it and keep it during the call.
void* TbqPano12Library::GetFunction(const char* name)
{
    std::lock_guard lock(GetPano12Lock());
    if (!m_Library.IsLoaded())
        throw TvkException(TranslateText(wxT("全景图工具程序库未被加载")));
    void* function = nullptr;
    {
        wxLogNull noLog;
        function = m_Library.GetSymbol(wxString::FromUTF8(name));
    }
    if (!function)
        throw TvkException(wxString::Format(TranslateText(wxT("在全景图工具程序库(%s)里未能找到 %s "
                                                              "程序。确认你已安装兼容 Orvex 的版本。")),
                                            m_LibraryFile, wxString::FromUTF8(name)));
    return function;
}

bool TbqPano12Library::HasFeatureQueries()
{
    std::lock_guard lock(GetPano12Lock());
    wxLogNull noLog;
    // This one export stands for the whole family of feature queries.
    return m_Library.IsLoaded() && m_Library.HasSymbol(wxT("queryFeatureCount"));
}

wxString TbqPano12Library::QueryFeatureString(const wxString& name)
{
    std::lock_guard lock(GetPano12Lock());
    if (!HasFeatureQueries())
        return {};
    auto* query = reinterpret_cast<decltype(queryFeatureString)*>(GetFunction("queryFeatureString"));
    const std::string key = StringToLocalText(name);
    // The first call, without a buffer, only asks for the length. A length of 8 leads to a buffer
    // of 9 bytes, with room for the terminator, and the text is then cut at its first zero byte.
    // An empty result can mean a library without queries, an unknown feature or an empty value.
    const int length = query(key.c_str(), nullptr, 0);
    if (length <= 0)
        return {};
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    query(key.c_str(), value.data(), length + 1);
    value.resize(std::strlen(value.c_str()));
    return LocalTextToString(value);
}

bool TbqPano12Library::QueryFeatureDouble(const wxString& name, double& value)
{
    return QueryFeatureNumber<decltype(queryFeatureDouble)>("queryFeatureDouble", name, value);
}

bool TbqPano12Library::QueryFeatureInt(const wxString& name, int& value)
{
    return QueryFeatureNumber<decltype(queryFeatureInt)>("queryFeatureInt", name, value);
}

double TbqPano12Library::GetMaxFFOV()
{
    // Stays the answer when the query supplies no number.
    double value = -1.0;
    QueryFeatureDouble(wxT("MaxFFOV"), value);
    return value;
}

bool TbqPano12Library::HasPatch200309a()
{
    // Only the presence of a text counts, not what it says.
    return !QueryFeatureString(wxT("Patch200309a")).empty();
}

bool TbqPano12Library::CanCropOutside()
{
    int value = 0;
    return QueryFeatureInt(wxT("CanCropOutside"), value) && value != 0;
}

bool TbqPano12Library::GetFeatureList(std::vector<wxString>& names)
{
    std::lock_guard lock(GetPano12Lock());
    if (!HasFeatureQueries())
        return false;
    auto* count = reinterpret_cast<decltype(queryFeatureCount)*>(GetFunction("queryFeatureCount"));
    auto* features = reinterpret_cast<decltype(queryFeatures)*>(GetFunction("queryFeatures"));
    const int n = count();
    for (int i = 0; i < n; ++i)
    {
        char* name = nullptr;
        Tp12FeatureType type = p12FeatureUnknown;
        features(i, &name, &type);
        // Names are appended to what the caller's list already holds. A nameless feature still
        // gets an empty entry, which keeps the new entries in step with the library's indices.
        names.push_back(name ? LocalTextToString(name) : wxString());
    }
    return true;
}

std::uint64_t TbqPano12Library::GetLibraryVersion()
{
    const wxString text = QueryFeatureString(wxT("FileVersion"));
    return ParseVersionString(text.empty() ? wxString(wxT("2.7.0.5")) : text);
}

void TbqPano12Library::CheckVersion()
{
    const std::uint64_t version = GetLibraryVersion();
    if (IsAcceptedPano12Version(version))
        return;
    throw TvkException(wxString::Format(TranslateText(wxT("全景图工具程序库(%s)的安装版本不兼容这个版本的 "
                                                          "Orvex。\n\nOrvex 兼容 %s "
                                                          "版本 2.7.9 至 2.8.0，当前安装版本是 %s。")),
                                        m_LibraryFile, m_LibraryFile, FormatShortVersion(version)) +
                       TranslateText(wxT("\n\n请从 https://panotools.sourceforge.net/ 下载兼容的版本。")));
}

void TbqPano12Library::SetWindowOwner(void* nativeWindow)
{
    std::lock_guard lock(GetPano12Lock());
    reinterpret_cast<SetWindowOwnerFunction*>(GetFunction("SetWindowOwner"))(nativeWindow);
}

// Stores only pointers to the two records and the preferences, so all three must stay alive until
// the library call has returned.
void TbqPano12Library::FillTransformation(TrformStr& transformation, TbqPano12Image& source,
                                          TbqPano12Image& destination, int tool, int mode, void* preferences) const
{
    std::memset(&transformation, 0, sizeof transformation);
    transformation.src = &source.m_Record;
    transformation.dest = &destination.m_Record;
    transformation.success = 0;
    transformation.tool = tool;
    transformation.mode = mode;
    transformation.data = preferences;
    transformation.interpolator = m_Interpolator;
    transformation.gamma = m_Gamma;
}

void TbqPano12Library::RunFilterMain(const wxString& scriptFile)
{
    aPrefs adjust;
    std::memset(&adjust, 0, sizeof adjust);
    const std::string path = StringToLocalText(scriptFile);
    // A cut path would name another file: refused rather than cut.
    if (path.size() >= sizeof adjust.scriptFile.name || path.find('\0') != std::string::npos)
        throw TvkException(
            wxString::Format(TranslateText(wxT("脚本文件的路径太长，全景图工具程序库无法使用: %s")), scriptFile));
    TbqPano12Image source, destination;
    for (TbqPano12Image* image : {&source, &destination})
    {
        // A fresh record has size 0, for which AllocData makes no memory; 1 x 1 at 32 bits gives
        // each image 4 bytes of real data.
        image->m_Record.width = image->m_Record.height = 1;
        image->AllocData();
    }
    adjust.magic = kAdjustMagic;
    adjust.mode = kRunScript;
    std::memcpy(adjust.scriptFile.name, path.c_str(), path.size() + 1);
    TrformStr transformation;
    FillTransformation(transformation, source, destination, _adjust, kHostCanResize | kRunWithData, &adjust);
    sPrefs stitching;
    std::memset(&stitching, 0, sizeof stitching);
    stitching.magic = kStitchingMagic;
    std::lock_guard lock(GetPano12Lock());
    // Declared after the lock and thus destroyed first: the signal disposition is put back before
    // another thread can enter the library.
    const InterruptSignalKeeper interruptSignal;
    reinterpret_cast<decltype(filter_main)*>(GetFunction("filter_main"))(&transformation, &stitching);
    SetWindowOwner(nullptr);
}

void TbqPano12Library::RunCorrection(TbqPano12Image& source, TbqPano12Image& destination, bool askSettings)
{
    if (askSettings)
        throw TvkException(TranslateText(wxT("全景图工具程序库在此系统上没有校正设置对话框")));
    cPrefs correction;
    std::memset(&correction, 0, sizeof correction);
    correction.magic = kCorrectionMagic;
    sPrefs stitching;
    std::memset(&stitching, 0, sizeof stitching);
    stitching.magic = kStitchingMagic;
    std::lock_guard lock(GetPano12Lock());
    reinterpret_cast<decltype(SetImageDefaults)*>(GetFunction("SetImageDefaults"))(&destination.m_Record);
    // The destination arrives without pixels, so the library must be allowed to size it. Alpha is
    // honoured only for 32-bit sources; a 24-bit record has none.
    const int mode = kHostCanResize | (source.m_Record.bitsPerPixel == 32 ? kHonourAlpha : 0) | kRunWithStoredSettings;
    TrformStr transformation;
    FillTransformation(transformation, source, destination, _correct, mode, &correction);
    reinterpret_cast<decltype(filter_main)*>(GetFunction("filter_main"))(&transformation, &stitching);
    // FillTransformation set success to 0, so it counts as failed unless the library has changed
    // it.
    if (transformation.success == 0)
        throw TvkException(TranslateText(wxT("全景图工具程序库未能校正图像")));
}

void TbqPano12Library::FreeLibraryData(TbqPano12Image& image)
{
    // Blocks made by AllocData belong to the C heap and are left to FreeData; a record without
    // data needs nothing.
    if (image.HasOwnData() || !image.m_Record.data)
        return;
    std::lock_guard lock(GetPano12Lock());
    reinterpret_cast<decltype(myfree)*>(GetFunction("myfree"))(reinterpret_cast<void**>(image.m_Record.data));
    // Makes a second call harmless and keeps the record from pointing at freed memory.
    image.m_Record.data = nullptr;
}

void TbqPano12Library::CorrectImage(TvkMemBitmap* source, TvkMemBitmap& destination, bool askSettings)
{
    TbqPano12Image sourceImage, destinationImage;
    if (source)
        sourceImage.FromBitmap(source, 0, 0, 0, 0, source->GetPixelFormat().NumChannels(),
                               source->GetPixelFormat().DataType());
    else
        sourceImage.FromBitmap(nullptr, 0, 0, 0, 0, 4, vkpf8BitInt);
    try
    {
        RunCorrection(sourceImage, destinationImage, askSettings);
        destinationImage.ToBitmap(destination);
    }
    catch (...)
    {
        // The record's destructor frees only the program's own data, so the corrected pixels must
        // be given back here as well as after success, also when ToBitmap is what failed.
        FreeLibraryData(destinationImage);
        throw;
    }
    FreeLibraryData(destinationImage);
}
