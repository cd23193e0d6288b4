/*
 * Converts text between byte strings and UTF-16, and words Win32 error codes. Each conversion
 * calls the system twice, first for the length and then to fill a string of that size. Both UTF-8
 * functions share one helper and differ only in the flag that decides whether a lone surrogate is
 * replaced or refused.
 */
#include "platform/windows/WideNames.h"

#include <windows.h>

std::wstring WideName(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    for (UINT codePage : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        // The strict flag makes invalid UTF-8 fail with 0, which moves the loop on to the ANSI
        // code page; without it bad bytes would be replaced and the second pass never reached.
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int n = MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), nullptr, 0);
        if (n <= 0) continue;
        std::wstring wide(size_t(n), L'\0');
        MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), &wide[0], n);
        return wide;
    }
    return std::wstring();
}

namespace {

bool ToUtf8(const std::wstring& wide, DWORD flags, std::string& bytes) {
    bytes.clear();
    // The system call returns 0 for an empty input, which would look like a failure below.
    if (wide.empty()) return true;
    const int n = WideCharToMultiByte(CP_UTF8, flags, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    bytes.assign(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, flags, wide.data(), int(wide.size()), &bytes[0], n, nullptr, nullptr);
    return true;
}

}  // namespace

std::string Utf8Name(const std::wstring& wide) {
    std::string bytes;
    ToUtf8(wide, 0, bytes);
    return bytes;
}

bool ExactUtf8Name(const std::wstring& wide, std::string& bytes) {
    return ToUtf8(wide, WC_ERR_INVALID_CHARS, bytes);
}

std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    // Inserts such as %1 stay as they are, since no arguments are passed for them. The system
    // allocates the text, hence the LocalFree.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(error);
    if (text) LocalFree(text);
    // Lets callers go on with the line: "Access is denied." and its line break become "Access is
    // denied".
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                             wide.back() == L'.'))
        wide.pop_back();
    for (wchar_t& c : wide)
        if (c == L'\r' || c == L'\n') c = L' ';
    return Utf8Name(wide);
}
