// The program's version record, "key=value" texts in the ELF section ".orvex_version", which
// Orvex reads before it lets a script ask for colour correction.
namespace
{
[[gnu::used, gnu::section(".orvex_version")]] const char kVersionRecord[] =
    "FileVersion=2.6.b1\0"
    "ProductVersion=2.6.b1\0"
    "FixedFileVersion=1.0.0.1\0"
    "FixedProductVersion=1.0.0.1\0"
    "FileDescription=Weftmaker panorama stitcher\0"
    "InternalName=weftmaker\0"
    "ProductName=Weftmaker";
}
