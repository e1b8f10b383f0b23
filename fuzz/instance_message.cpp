// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance hand-over decoder: any data a peer may send.
#include "host/InstanceMessage.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = quorandel::instanceText(bytes);
    if (text.size() * 2 > size)
        std::abort();
    quorandel::decodeInstanceCommand(bytes);
    // What we send decodes back to the same text.
    if (quorandel::instanceText(quorandel::encodeInstanceData(text)) != text)
        std::abort();
    return 0;
}
