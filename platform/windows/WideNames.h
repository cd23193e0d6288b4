#pragma once
// File names on Windows: the settings file and the dialog hold bytes; the
// system wants UTF-16. Bytes that are valid UTF-8 are read as UTF-8 (what
// the dialog writes); anything else as the ANSI code page, which is what an
// older editor would have saved.
#include <string>

std::wstring WideName(const std::string& bytes);
// Lossy: what has no UTF-8 form (a lone surrogate) becomes U+FFFD.
std::string Utf8Name(const std::wstring& wide);
// Exact: false, and bytes empty, for text that has no UTF-8 form.
bool ExactUtf8Name(const std::wstring& wide, std::string& bytes);
// The system's own words for a Win32 error code, on one line.
std::string SystemMessage(unsigned long error);
