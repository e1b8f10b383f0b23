/*
 * Turns a Windows error code into the system's own message text.
 */
#include "app/windows/SystemTextRunner.h"

#include "platform/win32/SystemMessage.h"

namespace quorandel {

std::string SystemTextRunner::errorText(int code) {
    return platform_win32::systemMessage(static_cast<unsigned long>(code));
}

} // namespace quorandel
