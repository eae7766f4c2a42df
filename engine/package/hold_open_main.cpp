// A second process for the tests: holds a file open as Word holds a document, so that others may
// read it but not write, delete or replace it. Opens the file its argument names, creates that name
// with ".held" added to say so, and lets go of the file once that marker has been removed.
#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const int handle = _wsopen(argv[1], _O_RDONLY | _O_BINARY, _SH_DENYWR);
    if (handle < 0) return 1;
    const std::filesystem::path marker = std::wstring(argv[1]) + L".held";
    FILE* file = _wfopen(marker.c_str(), L"w");
    if (file == nullptr) return 1;
    std::fclose(file);
    while (std::filesystem::exists(marker)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    _close(handle);
    return 0;
}
