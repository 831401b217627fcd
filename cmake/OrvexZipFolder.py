# Zips the named files of a folder into one archive whose bytes depend only on the files'
# names and contents: fixed times, modes and order, no extra fields, so a rebuild or a fresh
# checkout writes the same archive. Usage: OrvexZipFolder.py <archive> <folder> <name>...
import os
import sys
import zipfile


def main(archive, folder, names):
    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w") as book:
        for name in sorted(names):
            entry = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3
            entry.external_attr = 0o100644 << 16
            with open(os.path.join(folder, name), "rb") as page:
                book.writestr(entry, page.read(), compresslevel=9)
    os.replace(partial, archive)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: OrvexZipFolder.py <archive> <folder> <name>...")
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
