// A new file written beside its target and moved over it only once complete, so a failed
// write leaves an existing target as it was.
#include "ml_replacing_file.h"

#include "ml_interrupts.h"

#include "PosixFileIo.h"
#include "ReplacedTarget.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace seamweave
{
namespace
{
// ".png" of "out/a.tif.png", nothing for a name without a dot.
std::string extension_of(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}
}

replacing_file::replacing_file(const std::string& target) : m_target(platform::ReplacedFile(target))
{
    if (!platform::MayReplace(m_target))
        throw std::system_error(EACCES, std::generic_category(), "access");
    const std::string extension = extension_of(m_target);
    std::string folder = platform::FolderOf(m_target);
    m_path = (folder == "/" ? std::string() : folder) + "/.seamweave-XXXXXX" + extension;
    m_descriptor = create_recorded_temporary(m_path, static_cast<int>(extension.size()));
    if (m_descriptor < 0)
    {
        // Read before the throw allocates its exception, which may change errno.
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "mkostemps");
    }
}

replacing_file::~replacing_file()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
    if (!m_committed)
        unlink(m_path.c_str());
    forget_temporary(m_path);
}

int replacing_file::take_descriptor()
{
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

void replacing_file::commit()
{
    if (!platform::TakeOverPermissions(m_path, m_target, 0666))
    {
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "chmod");
    }
    if (m_descriptor >= 0)
        close(take_descriptor());
    platform::CommitReplace(m_path, m_target);
    m_committed = true;
    forget_temporary(m_path);
}

bool write_text_file(const std::string& path, const std::string& text)
{
    try
    {
        replacing_file file(path);
        platform::WriteFully(file.descriptor(), text.data(), text.size());
        file.commit();
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}
}
