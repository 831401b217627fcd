// The contents of one named section of an ELF file, read as a file from outside.
#include "ElfSection.h"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// A read-only descriptor closed on every path; every read is checked against the size.
// Opened without blocking, so a pipe or device under the name cannot hold the caller; only a
// regular file gets a size to read from.
class ElfFile
{
public:
    explicit ElfFile(const std::string& path) : m_Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
        struct stat status{};
        if (m_Fd >= 0 && ::fstat(m_Fd, &status) == 0 && S_ISREG(status.st_mode))
            m_Size = static_cast<std::uint64_t>(status.st_size);
    }
    ~ElfFile()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    // True only when all count bytes at offset lie inside the file and were read.
    bool Read(std::uint64_t offset, void* buffer, std::size_t count) const
    {
        if (offset > m_Size || count > m_Size - offset)
            return false;
        auto* bytes = static_cast<char*>(buffer);
        std::size_t done = 0;
        while (done < count)
        {
            const ssize_t got = ::pread(m_Fd, bytes + done, count - done, static_cast<off_t>(offset + done));
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int m_Fd;
    std::uint64_t m_Size = 0;
};

bool IsLittleEndianElf64(const Elf64_Ehdr& header)
{
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_shentsize == sizeof(Elf64_Shdr);
}

bool ReadSectionHeader(const ElfFile& file, const Elf64_Ehdr& header, unsigned index, Elf64_Shdr& section)
{
    return file.Read(header.e_shoff + std::uint64_t{index} * sizeof(Elf64_Shdr), &section, sizeof section);
}

// The name must end inside the string table: one byte more than name is read and must be NUL.
bool HasName(const ElfFile& file, const Elf64_Shdr& names, const Elf64_Shdr& section, const std::string& name)
{
    const std::size_t length = name.size() + 1;
    if (section.sh_name > names.sh_size || length > names.sh_size - section.sh_name)
        return false;
    std::string found(length, '\0');
    return file.Read(names.sh_offset + section.sh_name, found.data(), length) && found.back() == '\0' &&
           found.compare(0, name.size(), name) == 0;
}
}

std::optional<std::string> ReadElfSection(const std::string& path, const std::string& name, std::size_t maximumSize)
{
    const ElfFile file(path);
    Elf64_Ehdr header{};
    if (!file.Read(0, &header, sizeof header) || !IsLittleEndianElf64(header) || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    Elf64_Shdr names{};
    if (!ReadSectionHeader(file, header, header.e_shstrndx, names) || names.sh_type != SHT_STRTAB)
        return std::nullopt;
    for (unsigned index = 0; index < header.e_shnum; ++index)
    {
        Elf64_Shdr section{};
        if (!ReadSectionHeader(file, header, index, section))
            return std::nullopt;
        if (!HasName(file, names, section, name))
            continue;
        if (section.sh_type == SHT_NOBITS || section.sh_size > maximumSize)
            return std::nullopt;
        std::string contents(static_cast<std::size_t>(section.sh_size), '\0');
        if (!file.Read(section.sh_offset, contents.data(), contents.size()))
            return std::nullopt;
        return contents;
    }
    return std::nullopt;
}
}
