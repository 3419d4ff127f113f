#include "platform/SecureRandom.h"

#include <algorithm>
#include <unistd.h>

namespace sw {

bool SecureRandomBytes(std::span<std::uint8_t> out) {
    // getentropy gives at most 256 bytes a call.
    for (std::size_t done = 0; done < out.size();) {
        const std::size_t n = std::min<std::size_t>(256, out.size() - done);
        if (getentropy(out.data() + done, n) != 0) return false;
        done += n;
    }
    return true;
}

} // namespace sw
