// libpano13 keeps blocks of its planar TIFF reader, of the PNG writer and of the JPEG reader
// after a failed read for good (the last two are reported in libpng's and libjpeg's frames);
// the leak checker of sanitizer builds asks here what to leave out. Unused in other builds.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpano13.so\nleak:png_create_info_struct\nleak:jinit_memory_mgr\n";
}
