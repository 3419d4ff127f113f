#include "SyncCode.h"

#include "Sha256.h"

#include <string>

namespace sw {

namespace {

constexpr std::string_view kAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::size_t kLength = 16;
// Ties the key to this use: the same code hashed for anything else gives another value.
constexpr std::string_view kDomain = "scratchword sync record v1:";

} // namespace

std::optional<SyncCode::Key> SyncCode::KeyFor(std::string_view header) {
    std::string canonical(kDomain);
    std::size_t letters = 0;
    for (char c : header) {
        if (c == '-' || c == ' ' || c == '\t') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (kAlphabet.find(c) == std::string_view::npos || ++letters > kLength) return std::nullopt;
        canonical += c;
    }
    if (letters != kLength) return std::nullopt;
    return Sha256(canonical);
}

} // namespace sw
