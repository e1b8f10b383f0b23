// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/UnderWine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorandel::testing {

bool underWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports wine_get_version and the one in Windows does not, so finding that
    // export tells them apart.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace quorandel::testing
